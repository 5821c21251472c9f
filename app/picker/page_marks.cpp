/*
 * Builds the page scripts from the app's resources, runs them in a document through the automation
 * library, and turns their text answers into ElementReading values. Answers pass through a chain:
 * textOf keeps the call's failure or requires a string, readingOf parses it, and parseReading
 * checks every field. pickAt waits for the answer, while pickLater runs the same script and hands
 * the result to a callback. readPlainly is the fallback that reads a few texts with one late-bound
 * call each. flash, watchClicks and flashClicked run flash.js with an action and a per-process
 * state key, and succeed only on one expected reply word.
 */
#include "app/picker/page_marks.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <cmath>

#include "automation/automation_value.h"
#include "automation/binder.h"
#include "automation/late_bound.h"
#include "automation/random_name.h"
#include "automation/resource_text.h"
#include "page/lookup_rules.h"

namespace app::marks {
namespace {

using automation::AutomationObject;
using automation::Failure;
using automation::Result;

}  // namespace

// The two shared scripts are loaded once per process. Each placeholder comment is replaced with
// the shared script's text from its first "function" onward, so anything before that word is
// dropped. The requested resource is trimmed before the replacements.
std::string scriptSource(const char* resource) {
    static const QString frameOrigin =
        automation::resourceText(QStringLiteral(":/app/picker/frame_origin.js"));
    static const QString elementPath =
        automation::resourceText(QStringLiteral(":/app/picker/element_path.js"));
    QString source = automation::resourceText(QString::fromLatin1(resource)).trimmed();
    source.replace(QStringLiteral("/* frame_origin.js */"),
                   frameOrigin.mid(frameOrigin.indexOf(QStringLiteral("function"))));
    source.replace(QStringLiteral("/* element_path.js */"),
                   elementPath.mid(elementPath.indexOf(QStringLiteral("function"))));
    return source.toStdString();
}

namespace {

// The source is built once and reused for every pick. If it comes out empty, pickAt reports
// NotBound, and elementAt and pickLater give nothing without calling the page.
const std::string& pickSource() {
    static const std::string source = scriptSource(":/app/picker/pick.js");
    return source;
}

const std::string& flashSource() {
    static const std::string source = scriptSource(":/app/picker/flash.js");
    return source;
}

// The name of the flash's state in each window: random, fixed for the life
// of the process.
const std::string& stateKey() {
    static const std::string key = automation::randomName(QStringLiteral("__m")).toStdString();
    return key;
}

// A failed call keeps its own failure. A reply that is not a string becomes BadReply, which
// readingOf also uses for unparseable text.
Result<std::string> textOf(const Result<automation::AutomationValue>& answer) {
    if (const auto failure = answer.failure()) return *failure;
    const auto* text =
        std::get_if<std::string>(&std::get<automation::AutomationValue>(answer).storage());
    if (text == nullptr) return Failure::BadReply;
    return *text;
}

// The pick's arguments: the point, and the key under which the library's
// binder lives in the page, through which the pick reads every member.
automation::Arguments pickArguments(std::int32_t x, std::int32_t y) {
    // The order is x, y, then the binder key. elementAt appends "element" as a fourth argument to
    // get the element object instead of its description.
    return {x, y, automation::binder::key().toStdString()};
}

// An empty object or empty script fails without a call to the page. Any failure or other reply
// text counts as false; for example, "watchClicks" must answer exactly "watching".
bool flashRan(const AutomationObject& object, const char* action, const char* expected) {
    if (object.isEmpty() || flashSource().empty()) return false;
    const auto answer = textOf(object.remote()->runFunction(
        flashSource(), {std::string(action), stateKey()}, automation::ResultKind::Text));
    const auto* text = std::get_if<std::string>(&answer);
    return text != nullptr && *text == expected;
}

std::optional<std::string> textField(const QJsonObject& object, const char* name) {
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isString()) return std::nullopt;
    return value.toString().toStdString();
}

std::optional<int> depthField(const QJsonObject& object, const char* name) {
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    if (number < 0 || number > 1e9 || number != double(int(number))) return std::nullopt;
    return int(number);
}

// The page's answer, checked field by field: anything out of shape is no
// answer at all.
std::optional<ElementReading> parseReading(const std::string& json) {
    // Text that is not a JSON object, or that lacks a boolean "found", is rejected.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json));
    if (!document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    if (!object.value("found").isBool()) return std::nullopt;
    ElementReading reading;
    // When nothing was found, the other fields are not checked and keep their defaults.
    if (!object.value("found").toBool()) return reading;
    reading.found = true;
    const auto id = textField(object, "id");
    const auto name = textField(object, "name");
    const auto inner = textField(object, "innerText");
    const auto outer = textField(object, "outerHTML");
    const auto tag = textField(object, "tag");
    const auto type = textField(object, "type");
    const auto role = textField(object, "role");
    const auto value = textField(object, "value");
    const auto path = textField(object, "path");
    const QJsonValue editable = object.value("editable");
    const auto depth = depthField(object, "frameDepth");
    const QJsonValue crossOrigin = object.value("crossOriginFrame");
    // Every text field must be present as a string, even an empty one. A single missing or
    // mistyped field rejects the whole answer rather than leaving that field blank.
    if (!id || !name || !inner || !outer || !tag || !type || !role || !depth || !path || !value ||
        !crossOrigin.isBool() || !editable.isBool()) {
        return std::nullopt;
    }
    reading.id = *id;
    reading.name = *name;
    reading.innerText = *inner;
    reading.outerHtml = *outer;
    reading.tag = *tag;
    reading.type = *type;
    reading.role = *role;
    reading.value = *value;
    reading.path = *path;
    reading.editable = editable.toBool();
    reading.frameDepth = *depth;
    reading.crossOriginFrame = crossOrigin.toBool();
    // The box is optional. A missing box, a non-finite number or a negative size leaves
    // reading.box empty but keeps the reading; for example, width -1 gives no box.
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
    if (left && top && width && height && *width >= 0 && *height >= 0)
        reading.box = PageBox{*left, *top, *width, *height};
    return reading;
}

Result<ElementReading> readingOf(const Result<std::string>& answer) {
    if (const auto failure = answer.failure()) return *failure;
    if (auto reading = parseReading(std::get<std::string>(answer))) return *std::move(reading);
    return Failure::BadReply;
}

}  // namespace

// An empty document is checked first, so it reports EmptyObject even when the script is also
// missing.
Result<ElementReading> pickAt(const AutomationObject& document, std::int32_t x, std::int32_t y) {
    if (document.isEmpty()) return Failure::EmptyObject;
    if (pickSource().empty()) return Failure::NotBound;
    return readingOf(textOf(document.remote()->runFunction(pickSource(), pickArguments(x, y),
                                                           automation::ResultKind::Text)));
}

// Any failure, or a reply that is not an object, gives an empty object. Otherwise the duplicate of
// the returned object is handed back.
AutomationObject elementAt(const AutomationObject& document, std::int32_t x, std::int32_t y) {
    if (document.isEmpty() || pickSource().empty()) return {};
    automation::Arguments arguments = pickArguments(x, y);
    arguments.emplace_back(std::string("element"));
    auto answer =
        document.remote()->runFunction(pickSource(), arguments, automation::ResultKind::Object);
    if (answer.failure()) return {};
    const auto* value =
        std::get_if<AutomationObject>(&std::get<automation::AutomationValue>(answer).storage());
    return value != nullptr ? value->duplicate() : AutomationObject();
}

void pickLater(const AutomationObject& document, std::int32_t x, std::int32_t y, PickAnswer done) {
    // Early failures go through a zero-delay timer, so done runs from the event loop and never
    // before pickLater returns, just as on the path through the page.
    if (document.isEmpty() || pickSource().empty()) {
        const Failure failure = document.isEmpty() ? Failure::EmptyObject : Failure::NotBound;
        QTimer::singleShot(0, [done = std::move(done), failure] { done(failure); });
        return;
    }
    document.remote()->runFunctionLater(
        pickSource(), pickArguments(x, y), automation::ResultKind::Text,
        [done = std::move(done)](Result<automation::AutomationValue> answer) {
            done(readingOf(textOf(answer)));
        });
}

// ElementPicker reads these three failures as a document that went away and picks again. Every
// other failure, such as BadReply or NotBound, sends the pick to readPlainly.
bool pageDidNotAnswer(Failure failure) {
    return failure == Failure::TimedOut || failure == Failure::Reentered ||
           failure == Failure::Disconnected;
}

// found reflects only whether elementFromPoint returned an object. Tag, box, path and frame depth
// stay at their defaults.
ElementReading readPlainly(const AutomationObject& document, std::int32_t x, std::int32_t y) {
    ElementReading reading;
    AutomationObject element = automation::callForObject(document, "elementFromPoint", {x, y});
    reading.found = !element.isEmpty();
    reading.name = automation::readText(element, "Name");
    reading.id = automation::readText(element, "ID");
    reading.innerText = automation::readText(element, "innerText");
    reading.outerHtml = automation::readText(element, "outerHTML");
    return reading;
}

// The expected reply words differ by action: "flashed" for the two flashes, "watching" for
// watchClicks.
bool flash(const AutomationObject& element) { return flashRan(element, "flash", "flashed"); }

bool watchClicks(const AutomationObject& document) {
    return flashRan(document, "watchClicks", "watching");
}

bool flashClicked(const AutomationObject& document) {
    return flashRan(document, "flashClicked", "flashed");
}

// Forwards to the rulebook so the picker and the lookups judge ids the same way.
bool looksGenerated(std::string_view id) { return page::lookup::looksGenerated(id); }

}  // namespace app::marks
