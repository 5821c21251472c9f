/*
 * Runs one bundled page script inside a page through the object's remote side, to read the element
 * under a point, end a drag, flash an element and watch for the next click. Every call passes the
 * action name, a per-process state key, the point and a drag flag. The script's text answer is
 * either compared with an expected word or parsed as JSON into an ElementReading, field by field.
 * The plain calls wait for the answer; runLater, and pickLater and endDragLater built on it, hand
 * the answer or the failure to a callback from the event loop.
 */
#include "app/page_marks.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <cctype>
#include <cmath>

#include "automation/automation_value.h"
#include "automation/random_name.h"
#include "automation/resource_text.h"

namespace app::marks {
namespace {

using automation::AutomationObject;
using automation::Failure;
using automation::Result;

// Read once, trimmed and kept; an empty text makes every call fail with NotBound before reaching
// the page.
const std::string& marksSource() {
    static const std::string source =
        automation::resourceText(QStringLiteral(":/app/resources/page_marks.js"))
            .trimmed()
            .toStdString();
    return source;
}

// The name of the marks' state in each window: random, fixed for the life
// of the process.
const std::string& stateKey() {
    // Sent with every call, so a later call in the same window, such as flashClicked after
    // watchClicks, meets the state an earlier one left.
    static const std::string key = automation::randomName(QStringLiteral("__m")).toStdString();
    return key;
}

automation::Arguments argumentsOf(const char* action, std::int32_t x, std::int32_t y,
                                  bool dragging) {
    // The page function gets five arguments in this order: action, state key, x, y, and the drag
    // flag as 1 or 0.
    return {std::string(action), stateKey(), x, y, std::int32_t(dragging ? 1 : 0)};
}

// A failure passes through unchanged; a successful reply that is not a string becomes BadReply.
Result<std::string> textOf(const automation::Result<automation::AutomationValue>& answer) {
    if (const auto failure = answer.failure()) return *failure;
    const auto* text =
        std::get_if<std::string>(&std::get<automation::AutomationValue>(answer).storage());
    if (text == nullptr) return Failure::BadReply;
    return *text;
}

Result<std::string> run(const AutomationObject& object, const char* action, std::int32_t x = 0,
                        std::int32_t y = 0, bool dragging = false) {
    if (object.isEmpty()) return Failure::EmptyObject;
    if (marksSource().empty()) return Failure::NotBound;
    return textOf(object.remote()->runFunction(marksSource(), argumentsOf(action, x, y, dragging),
                                               automation::ResultKind::Text));
}

// `run` without waiting; `done` gets the text from the event loop.
void runLater(const AutomationObject& object, const char* action, std::int32_t x, std::int32_t y,
              bool dragging, std::function<void(Result<std::string>)> done) {
    // Even an immediate failure reaches done through a zero-delay timer, so done never runs before
    // runLater returns.
    if (object.isEmpty() || marksSource().empty()) {
        const Failure failure = object.isEmpty() ? Failure::EmptyObject : Failure::NotBound;
        QTimer::singleShot(0, [done = std::move(done), failure] { done(failure); });
        return;
    }
    object.remote()->runFunctionLater(
        marksSource(), argumentsOf(action, x, y, dragging), automation::ResultKind::Text,
        [done = std::move(done)](automation::Result<automation::AutomationValue> answer) {
            done(textOf(answer));
        });
}

// True only when the call succeeded and the page answered with exactly the expected word.
bool ran(const Result<std::string>& answer, const char* expected) {
    const auto* text = std::get_if<std::string>(&answer);
    return text != nullptr && *text == expected;
}

std::optional<std::string> textField(const QJsonObject& object, const char* name) {
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isString()) return std::nullopt;
    return value.toString().toStdString();
}

std::optional<int> countField(const QJsonObject& object, const char* name) {
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    // Only whole numbers from -1 to 1e9 pass: 3 gives 3, while 2.5 and -2 give nothing.
    if (number < -1 || number > 1e9 || number != double(int(number))) return std::nullopt;
    return int(number);
}

// The page's answer, checked field by field: anything out of shape is no
// answer at all.
std::optional<ElementReading> parseReading(const std::string& json) {
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json));
    if (!document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    if (!object.value("found").isBool()) return std::nullopt;
    ElementReading reading;
    // A reading with found false is complete as it is; none of the other fields is checked.
    if (!object.value("found").toBool()) return reading;
    reading.found = true;
    const auto id = textField(object, "id");
    const auto name = textField(object, "name");
    const auto inner = textField(object, "innerText");
    const auto outer = textField(object, "outerHTML");
    const auto tag = textField(object, "tag");
    const auto control = textField(object, "control");
    const auto depth = countField(object, "frameDepth");
    const QJsonValue crossOrigin = object.value("crossOriginFrame");
    const QJsonObject counts = object.value("counts").toObject();
    const auto byId = countField(counts, "id");
    const auto byName = countField(counts, "name");
    const auto byTitle = countField(counts, "title");
    const auto byAddress = countField(counts, "address");
    // Any missing or mistyped field, or a frame depth below zero, drops the whole answer; a count
    // may be -1, the depth may not.
    if (!id || !name || !inner || !outer || !tag || !control || !depth || *depth < 0 ||
        !crossOrigin.isBool() || !byId || !byName || !byTitle || !byAddress) {
        return std::nullopt;
    }
    reading.id = *id;
    reading.name = *name;
    reading.innerText = *inner;
    reading.outerHtml = *outer;
    reading.tag = *tag;
    // Any control word other than these two, an empty one included, becomes Other.
    reading.control = *control == "link"     ? Control::Link
                      : *control == "button" ? Control::Button
                                             : Control::Other;
    reading.frameDepth = *depth;
    reading.crossOriginFrame = crossOrigin.toBool();
    reading.counts = {*byId, *byName, *byTitle, *byAddress};
    const QJsonObject box = object.value("box").toObject();
    const auto number = [&box](const char* name) -> std::optional<double> {
        const QJsonValue value = box.value(QLatin1String(name));
        if (!value.isDouble() || !std::isfinite(value.toDouble())) return std::nullopt;
        return value.toDouble();
    };
    const auto left = number("left");
    const auto top = number("top");
    const auto width = number("width");
    const auto height = number("height");
    // The box is optional: a missing or non-finite side, or a negative width or height, leaves it
    // empty without rejecting the reading.
    if (left && top && width && height && *width >= 0 && *height >= 0)
        reading.box = Box{*left, *top, *width, *height};
    return reading;
}

}  // namespace

automation::Result<ElementReading> pickAt(const AutomationObject& document, std::int32_t x,
                                          std::int32_t y, bool dragging) {
    const auto answer = run(document, "pick", x, y, dragging);
    if (const auto failure = answer.failure()) return *failure;
    // Text that does not parse into a reading is reported as BadReply, as a non-text reply is.
    if (auto reading = parseReading(std::get<std::string>(answer))) return *std::move(reading);
    return Failure::BadReply;
}

void pickLater(const AutomationObject& document, std::int32_t x, std::int32_t y, bool dragging,
               PickAnswer done) {
    runLater(document, "pick", x, y, dragging,
             [done = std::move(done)](Result<std::string> answer) {
                 // The same three outcomes as pickAt, delivered from the event loop.
                 if (const auto failure = answer.failure()) return done(*failure);
                 if (auto reading = parseReading(std::get<std::string>(answer)))
                     return done(*std::move(reading));
                 done(Failure::BadReply);
             });
}

void endDragLater(const AutomationObject& document) {
    // Ends a drag in the page and ignores the answer, a failure included.
    runLater(document, "clear", 0, 0, false, [](const Result<std::string>&) {});
}

bool flash(const AutomationObject& element) { return ran(run(element, "flash"), "flashed"); }

bool watchClicks(const AutomationObject& document) {
    return ran(run(document, "watchClicks"), "watching");
}

bool flashClicked(const AutomationObject& document) {
    return ran(run(document, "flashClicked"), "flashed");
}

bool looksGenerated(std::string_view id) {
    // digits counts the current run of decimal digits; hex and its two parts count the current run
    // of hexadecimal characters, and a character outside the run resets it.
    std::size_t digits = 0, hex = 0, hexDigits = 0, hexLetters = 0;
    for (const char c : id) {
        const auto u = static_cast<unsigned char>(c);
        digits = std::isdigit(u) ? digits + 1 : 0;
        if (std::isxdigit(u)) {
            ++hex;
            (std::isdigit(u) ? hexDigits : hexLetters) += 1;
        } else {
            hex = hexDigits = hexLetters = 0;
        }
        // Worked: "x12345" completes a five-digit run at '5' and gives true; "a1b2c3d4" is an
        // eight-long hex run with digits and letters, true; "deadbeef" has no digit and "12ab" is
        // too short, so both give false.
        if (digits >= 5) return true;
        if (hex >= 8 && hexDigits > 0 && hexLetters > 0) return true;
    }
    return false;
}

}  // namespace app::marks
