#include "app/recorder/recorder.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <cmath>

#include "app/picker/code_proposal.h"
#include "app/picker/page_marks.h"
#include "app/window/app_logging.h"
#include "app/window/browser_view.h"
#include "app/window/form_controls.h"
#include "app/window/form_service.h"
#include "automation/automation_value.h"
#include "automation/nested_wait.h"
#include "automation/random_name.h"
#include "embedded/view_binding.h"
#include "script/script_format.h"

namespace app {
namespace {

using automation::AutomationObject;
using std::chrono::milliseconds;

// How long a take may wait for the page when the window must have it now
// (before a held-back navigation goes on), and how long the document may
// take to be found.
constexpr int kTakeTimeoutMs = 1000;
constexpr int kDocumentTimeoutMs = 500;
// A poll that got no answer for this long is given up on.
constexpr milliseconds kUnansweredPoll{2000};

const QString kRecordingTitle = QStringLiteral("    ● 录制中（F9 停止）");

const std::string& recordSource() {
    static const std::string source = marks::scriptSource(":/app/recorder/record.js");
    return source;
}

// The name of the recorder's state in the page's application world: random,
// fixed for the life of the process.
const std::string& stateKey() {
    static const std::string key = automation::randomName(QStringLiteral("__r")).toStdString();
    return key;
}

// The listener put into every document as it is created, while recording:
// a document's actions are then noted from its start, not from the window's
// first take of it (the user may act before that). A frame's listening goes
// to its top document's state, where the takes look; a frame whose top is of
// another origin is not listened to, as a take would not reach it either.
QWebEngineScript creationListener() {
    QWebEngineScript script;
    script.setName(QStringLiteral("recorder listener"));
    script.setSourceCode(
        QStringLiteral(
            "(function () { let d; try { d = window.top.document; } catch (e) { return; }"
            " (%1).call(d, %2, \"listen\", 0); })();")
            .arg(QString::fromStdString(recordSource()),
                 QString::fromUtf8(QJsonDocument(QJsonArray{QString::fromStdString(stateKey())})
                                       .toJson(QJsonDocument::Compact))
                     .mid(1)
                     .chopped(1)));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(true);
    return script;
}

std::string text(const QJsonObject& object, const char* name) {
    return object.value(QLatin1String(name)).toString().toStdString();
}

milliseconds now() {
    return std::chrono::duration_cast<milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
}

}  // namespace

int recordedSeconds(milliseconds pause) {
    if (pause.count() <= 1000) return 1;
    return int((pause.count() + 999) / 1000);
}

Recorder::Recorder(FormService& window) : QObject(&window.formWidget()), window_(window) {
    action_ = new QAction(QStringLiteral("开始录制（F9）"), &window.formWidget());
    action_->setShortcut(QKeySequence(Qt::Key_F9));
    action_->setShortcutContext(Qt::WindowShortcut);
    window.formWidget().addAction(action_);
    connect(action_, &QAction::triggered, this, &Recorder::toggle);
    if (auto* picture = qobject_cast<QLabel*>(window.control(controls::kPickerPicture))) {
        picture->setContextMenuPolicy(Qt::ActionsContextMenu);
        picture->addAction(action_);
        picture->setToolTip(QStringLiteral(
            "按住左键把十字拖到网页的输入框、链接或按钮上放开：取得能找到它的代码。\n"
            "F9 或右键菜单“开始录制”：在网页上的操作随做随写进脚本，再按 F9 停止。"));
    }
    timer_.setInterval(kPollInterval);
    connect(&timer_, &QTimer::timeout, this, &Recorder::poll);
    view_ = window.browser();
    QPointer<Recorder> self(this);
    setNavigationGate(window.browser(),
                      [self](const QUrl& url, QWebEnginePage::NavigationType type, bool main) {
                          return !self || self->gate(url, int(type), main);
                      });
    // The listener says on the console when it noted an action: take it at
    // once rather than at the next poll (from the event loop, since this is
    // told inside the engine's callback).
    setConsoleWake(window.browser(), QString::fromStdString(stateKey()), [self] {
        QTimer::singleShot(0, self, [self] {
            if (self) self->wake();
        });
    });
    // A new document has a table of its own: the old document's handle is
    // of no use any more.
    connect(window.browser(), &QWebEngineView::loadStarted, this, [this] { stale_ = true; });
}

Recorder::~Recorder() {
    // The gate holds only a guarded pointer to the recorder; a view that is
    // still there gets rid of it all the same.
    if (view_) {
        setNavigationGate(view_, {});
        setConsoleWake(view_, {}, {});
        listenFromCreation(false);
    }
}

void Recorder::listenFromCreation(bool on) {
    if (!view_) return;
    QWebEngineScriptCollection& scripts = view_->page()->scripts();
    static const QWebEngineScript listener = creationListener();
    for (const QWebEngineScript& old : scripts.find(listener.name())) scripts.remove(old);
    if (on) scripts.insert(listener);
}

void Recorder::toggle() { recording_ ? stop() : start(); }

void Recorder::start() {
    if (recording_) return;
    recording_ = true;
    lastLine_.clear();
    lastLineHead_.clear();
    lastTime_.reset();
    submission_.reset();
    // A new script: what was known of the lines of an old one goes.
    if (window_.controlText(controls::kScriptBox).empty()) notes_.clear();
    ensureAddressLine();
    listenFromCreation(true);
    window_.formWidget().setWindowTitle(window_.formWidget().windowTitle() + kRecordingTitle);
    action_->setText(QStringLiteral("停止录制（F9）"));
    // Listening starts with the first take, at once.
    if (!automation::isWaiting()) takeNow();
    timer_.start();
    emit recordingChanged(true);
}

void Recorder::stop() {
    if (!recording_) return;
    if (!automation::isWaiting()) takeNow();
    recording_ = false;
    timer_.stop();
    listenFromCreation(false);
    if (document()) {
        const automation::WaitBudget budget{milliseconds(kTakeTimeoutMs)};
        (void)document_.remote()->runFunction(recordSource(), {stateKey(), std::string("stop"), 0},
                                              automation::ResultKind::None);
    }
    QString title = window_.formWidget().windowTitle();
    if (title.endsWith(kRecordingTitle)) title.chop(kRecordingTitle.size());
    window_.formWidget().setWindowTitle(title);
    action_->setText(QStringLiteral("开始录制（F9）"));
    emit recordingChanged(false);
}

bool Recorder::document() {
    if (!document_.isEmpty()) return true;
    QWebEngineView* view = window_.browser();
    if (view == nullptr || view->url().isEmpty()) return false;
    document_ = embedded::ViewBinding::of(view->page())->document(kDocumentTimeoutMs);
    return !document_.isEmpty();
}

void Recorder::poll() {
    if (!recording_ || automation::isWaiting()) return;
    if (draining_) return;
    if (polling_) {
        if (std::chrono::steady_clock::now() - pollSent_ < kUnansweredPoll) return;
        qCInfo(recorderLog) << "the page did not answer the recorder's take: asked again";
        polling_ = false;
        stale_ = true;
    }
    dropStaleDocument();
    if (!document()) return;
    polling_ = true;
    pollSent_ = std::chrono::steady_clock::now();
    QPointer<Recorder> self(this);
    document_.remote()->runFunctionLater(
        recordSource(), {stateKey(), std::string("take"), 0}, automation::ResultKind::Text,
        [self](automation::Result<automation::AutomationValue> answer) {
            if (!self) return;
            std::optional<std::string> json;
            if (!answer.failure()) {
                if (const auto* value = std::get_if<std::string>(
                        &std::get<automation::AutomationValue>(answer).storage()))
                    json = *value;
            }
            // The answer comes inside the engine's callback: what it leads to
            // (lookups in the page) runs from the event loop.
            QTimer::singleShot(0, self, [self, json] {
                if (!self) return;
                self->polling_ = false;
                if (json) {
                    self->pending_.push_back(*json);
                } else {
                    self->stale_ = true;
                }
                self->drain();
                if (self->wakeAgain_) {
                    self->wakeAgain_ = false;
                    self->poll();
                }
            });
        });
}

void Recorder::wake() {
    if (!recording_) return;
    // A take already on its way may have left before the action was noted:
    // another follows its answer.
    if (polling_ || draining_) {
        wakeAgain_ = true;
        return;
    }
    poll();
}

void Recorder::dropStaleDocument() {
    if (!stale_) return;
    stale_ = false;
    document_.release();
}

void Recorder::drain() {
    // Actions are handled in the order they were taken, one batch at a time,
    // never inside another wait for the page (where a handle in use could
    // be let go under it).
    if (draining_) return;
    if (automation::isWaiting()) {
        QTimer::singleShot(5, this, &Recorder::drain);
        return;
    }
    draining_ = true;
    while (!pending_.empty()) {
        const std::string json = std::move(pending_.front());
        pending_.pop_front();
        handle(json);
    }
    draining_ = false;
}

void Recorder::takeNow() {
    drain();
    dropStaleDocument();
    if (!document()) return;
    automation::Result<automation::AutomationValue> answer = [&] {
        const automation::WaitBudget budget{milliseconds(kTakeTimeoutMs)};
        return document_.remote()->runFunction(recordSource(), {stateKey(), std::string("take"), 0},
                                               automation::ResultKind::Text);
    }();
    if (answer.failure()) {
        stale_ = true;
        return;
    }
    if (const auto* value =
            std::get_if<std::string>(&std::get<automation::AutomationValue>(answer).storage())) {
        pending_.push_back(*value);
        drain();
    }
}

void Recorder::handle(const std::string& json) {
    const QJsonDocument parsed = QJsonDocument::fromJson(QByteArray::fromStdString(json));
    if (!parsed.isObject()) return;
    const QJsonObject answer = parsed.object();
    const QJsonObject submission = answer.value("submission").toObject();
    if (!submission.isEmpty()) {
        submission_ = Submission{text(submission, "method"), text(submission, "enctype"),
                                 submission.value("body").toString().toUtf8()};
    }
    for (const QJsonValue action : answer.value("actions").toArray()) {
        if (!recording_) break;
        if (action.isObject()) record(action.toObject());
    }
}

void Recorder::record(const QJsonObject& action) {
    const std::string type = text(action, "type");
    const milliseconds time(std::int64_t(action.value("time").toDouble()));
    marks::ElementReading reading;
    reading.found = true;
    reading.tag = text(action, "tag");
    reading.type = text(action, "elementType");
    reading.role = text(action, "role");
    reading.id = text(action, "elementId");
    reading.name = text(action, "name");
    reading.innerText = text(action, "text");
    reading.value = text(action, "value");
    reading.editable = action.value("editable").toBool();
    reading.frameDepth = action.value("frameDepth").toInt();
    reading.path = text(action, "path");
    const bool password = action.value("password").toBool();
    const std::string runScript(script::kRunScript);

    if (type == "choose") {
        appendLine(runScript, scriptFor(ElementRole::Select, reading.path, reading.value), "0",
                   time, Note{});
    } else if (type == "check") {
        appendLine(
            runScript,
            scriptFor(ElementRole::Check, reading.path, {}, action.value("checked").toBool()), "0",
            time, Note{});
    } else if (type == "submit") {
        appendLine(runScript,
                   "var f = " + reading.path +
                       "; if (f.requestSubmit) f.requestSubmit(); else f.submit();",
                   "0", time, Note{});
    } else if (type == "fill" || type == "click") {
        AutomationObject element;
        if (document()) {
            auto answer = document_.remote()->runFunction(
                recordSource(), {stateKey(), std::string("element"), action.value("id").toInt()},
                automation::ResultKind::Object);
            if (!answer.failure()) {
                if (const auto* found = std::get_if<AutomationObject>(
                        &std::get<automation::AutomationValue>(answer).storage()))
                    element = found->duplicate();
            }
        }
        if (element.isEmpty())
            qCInfo(recorderLog) << "the element of a recorded action could not be taken";
        CodeProposal proposal = proposeCode(document_, element, reading);
        if (proposal.candidates.empty())
            qCInfo(recorderLog).noquote() << "no code finds the element of a recorded action:"
                                          << QString::fromStdString(proposal.unreachableWhy);
        if (!proposal.kind) return;
        if (password && *proposal.kind == runScript)
            proposal.code = scriptFor(proposal.role, reading.path, {});
        Note note;
        if (type == "fill") note.value = reading.value;
        note.password = password;
        for (const page::lookup::RankedCode& candidate : proposal.candidates)
            note.alternatives.push_back({candidate.code, candidate.codeKind});
        appendLine(*proposal.kind, proposal.code, proposal.codeKind, time, std::move(note));
    }
}

void Recorder::ensureAddressLine() {
    if (!window_.controlText(controls::kScriptBox).empty()) return;
    const QUrl address = window_.browser() ? window_.browser()->url() : QUrl();
    if (address.isEmpty() || address.scheme() == QLatin1String("about")) return;
    window_.appendControlText(controls::kScriptBox, address.toString().toStdString() + "\r\n");
}

void Recorder::appendLine(const std::string& kind, const std::string& code,
                          const std::string& codeKind, milliseconds time, Note note) {
    ensureAddressLine();
    std::string box = window_.controlText(controls::kScriptBox);
    // The line before learns its pause, unless the user has changed it.
    if (lastTime_ && !lastLine_.empty() && box.ends_with(lastLine_)) {
        const int seconds = recordedSeconds(time - *lastTime_);
        box.resize(box.size() - lastLine_.size());
        box += lastLineHead_ + std::to_string(seconds) + "\r\n";
        window_.setControlText(controls::kScriptBox, box);
    }
    const std::string line = script::composeLine(kind, code, codeKind, "1");
    std::string head = script::composeLine(kind, code, codeKind, "");
    head.resize(head.size() - 2);  // without CR LF
    const std::string lineBreak = box.empty() || box.ends_with("\r\n") ? "" : "\r\n";
    window_.appendControlText(controls::kScriptBox, lineBreak + line);
    lastLine_ = line;
    lastLineHead_ = head;
    lastTime_ = time;
    note.head = head;
    notes_.push_back(std::move(note));
    emit lineRecorded();
}

void Recorder::addressOpened(const QUrl& url) {
    if (!recording_ || url.isEmpty()) return;
    stale_ = true;
    if (window_.controlText(controls::kScriptBox).empty()) {
        window_.appendControlText(controls::kScriptBox, url.toString().toStdString() + "\r\n");
        return;
    }
    appendLine(std::string(script::kRunScript),
               "location.href = " + scriptLiteral(url.toString().toStdString()) + ";", "0", now(),
               Note{});
}

bool Recorder::gate(const QUrl& url, int type, bool mainFrame) {
    if (!recording_ || !mainFrame) return true;
    const auto kind = QWebEnginePage::NavigationType(type);
    if (kind != QWebEnginePage::NavigationTypeLinkClicked &&
        kind != QWebEnginePage::NavigationTypeFormSubmitted)
        return true;
    // Held back: the action that started it is taken from this document
    // first, and its code proven here; then the navigation goes on.
    const bool form = kind == QWebEnginePage::NavigationTypeFormSubmitted;
    QTimer::singleShot(0, this, [this, url, form] { sendAgain(url, form); });
    return false;
}

void Recorder::sendAgain(const QUrl& url, bool form) {
    // A take already on its way brings the earlier actions: it goes first.
    if (polling_ || draining_ || automation::isWaiting()) {
        QTimer::singleShot(5, this, [this, url, form] { sendAgain(url, form); });
        return;
    }
    takeNow();
    QWebEnginePage* page = window_.browser()->page();
    stale_ = true;
    if (form && submission_ && submission_->method == "post") {
        QWebEngineHttpRequest request(url, QWebEngineHttpRequest::Post);
        request.setPostData(submission_->body);
        request.setHeader("Content-Type", "application/x-www-form-urlencoded");
        submission_.reset();
        page->load(request);
        return;
    }
    submission_.reset();
    page->load(url);
}

namespace {

// The lines of a script text, ends (CR LF or LF) taken off.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (line.ends_with('\r')) line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

}  // namespace

std::vector<script::CompanionLine> Recorder::companionLines(const std::string& scriptText,
                                                            bool withPasswords) const {
    std::vector<script::CompanionLine> result;
    std::size_t next = 0;  // notes before this one are matched or passed
    const std::vector<std::string> lines = linesOf(scriptText);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::size_t last = line.rfind('|');
        if (last == std::string::npos) continue;
        const std::string head = line.substr(0, last + 1);
        for (std::size_t n = next; n < notes_.size(); ++n) {
            if (notes_[n].head != head) continue;
            const Note& note = notes_[n];
            script::CompanionLine entry;
            entry.lineNumber = int(i + 1);
            const std::size_t first = head.find('|');
            const std::size_t kindEnd = head.rfind('|', head.size() - 2);
            entry.kind = head.substr(0, first);
            entry.code = head.substr(first + 1, kindEnd - first - 1);
            entry.codeKind = head.substr(kindEnd + 1, head.size() - kindEnd - 2);
            entry.password = note.password;
            if (!note.password || withPasswords) entry.value = note.value;
            entry.alternatives = note.alternatives;
            if (note.value || !note.alternatives.empty()) result.push_back(std::move(entry));
            next = n + 1;
            break;
        }
    }
    return result;
}

bool Recorder::recordedPassword(const std::string& scriptText) const {
    for (const script::CompanionLine& line : companionLines(scriptText, true))
        if (line.password && line.value && !line.value->empty()) return true;
    return false;
}

Recorder* recorderOf(const FormService& window) {
    return window.formWidget().findChild<Recorder*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace app
