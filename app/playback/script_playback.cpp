#include "app/playback/script_playback.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTimer>
#include <QWebEngineView>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/operation_test/operation_runner.h"
#include "app/recorder/recorder.h"
#include "app/script_box/script_check.h"
#include "app/window/app_logging.h"
#include "app/window/form_controls.h"
#include "app/window/form_service.h"
#include "embedded/view_page_host.h"
#include "page/page_host.h"
#include "player/companion.h"
#include "player/play_observer.h"
#include "player/play_settings.h"
#include "player/script_player.h"
#include "script/script_format.h"

namespace app {
namespace {

const QString kPlayText = QStringLiteral("播放脚本（F5）");
const QString kQuickText = QStringLiteral("不停顿播放（Shift+F5）");
const QString kStopText = QStringLiteral("停止播放（F5）");
const QString kPlayingTitle = QStringLiteral("    ▶ 播放第 %1 行（Esc 或 F5 停止）");
// How soon a wait notices a stop asked for or a page gone.
constexpr int kStopCheckMs = 20;

// The embedded view's page as the player's host, with a stop: once stop is
// asked for, the browser counts as gone, so the player ends at its next
// check. Its waits take the user's keys (Esc, F5), which the library's own
// waits hold back.
class StoppableHost final : public page::PageHost {
public:
    StoppableHost(page::PageHost& inner, const bool& stopRequested)
        : inner_(inner), stopRequested_(stopRequested) {}

    automation::Status navigate(const QString& address, int timeoutMs) override {
        return inner_.navigate(address, timeoutMs);
    }
    // A stopped playing performs nothing more: the step finds no document.
    bool rebind(page::WebPage& page) override { return !stopRequested_ && inner_.rebind(page); }
    page::Navigation followNavigation(const std::function<void()>& action, int timeoutMs) override {
        return inner_.followNavigation(action, timeoutMs);
    }
    bool idle(int ms) override {
        if (!isConnected()) return false;
        QElapsedTimer elapsed;
        elapsed.start();
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (!isConnected() || elapsed.elapsed() >= ms) loop.quit();
        });
        check.start(std::min(kStopCheckMs, std::max(ms, 0)));
        loop.exec();
        return isConnected();
    }
    QByteArray screenshot() override { return {}; }
    [[nodiscard]] bool isConnected() const override {
        return !stopRequested_ && inner_.isConnected();
    }

private:
    page::PageHost& inner_;
    const bool& stopRequested_;
};

// What the player tells of a playing, in the window: the line of each step
// that begins is shown (unless a stop was asked for), and the lines that
// scriptplayer prints go to the player's logging category.
class PlaybackObserver final : public player::PlayObserver {
public:
    explicit PlaybackObserver(std::function<void(int lineNumber)> lineStarted)
        : lineStarted_(std::move(lineStarted)) {}

    void scriptStarted(const QString& path, const script::Script& script) override {
        qCInfo(playerLog).noquote()
            << path + QStringLiteral(": ") + QString::fromStdString(script.address);
    }
    void stepStarted(const script::Step& step, int /*number*/, int /*count*/) override {
        lineStarted_(step.lineNumber);
    }
    void stepEnded(const player::StepResult& step, int count) override {
        qCInfo(playerLog).noquote() << player::stepLine(step, count);
    }
    void scriptEnded(const player::ScriptResult& result) override {
        qCInfo(playerLog).noquote() << player::summaryLine(result);
    }

private:
    std::function<void(int)> lineStarted_;
};

// What the recorder noted for the lines of `script`, as scriptplayer reads
// it from a companion file: each fill line's value (the one the recorder
// noted where there is one, else what the test button fills, so the player
// needs no other source), and the codes that found each recorded line's
// element then, tried in order when its own code finds nothing.
player::Companion recordedCompanion(const script::Script& script,
                                    const std::vector<script::CompanionLine>& recorded) {
    player::Companion companion;
    for (const script::CompanionLine& line : recorded)
        companion.lines[line.lineNumber].alternatives = line.alternatives;
    for (const script::Step& step : script.steps) {
        if (step.kind != script::Kind::FillText && step.kind != script::Kind::FillTitle) continue;
        std::optional<std::string> value;
        for (const script::CompanionLine& line : recorded)
            if (line.lineNumber == step.lineNumber) value = line.value;
        companion.lines[step.lineNumber].value = value ? *value : std::string(kTestFillValue);
    }
    return companion;
}

// "line 3: cannot load …" as the player says why the address did not load,
// without its line number.
QString withoutLinePrefix(const QString& reason) {
    static const QRegularExpression prefix(QStringLiteral("^line \\d+: "));
    QString rest = reason;
    return rest.remove(prefix);
}

}  // namespace

ScriptPlayback::ScriptPlayback(FormService& window)
    : QObject(&window.formWidget()), window_(window) {
    playAction_ = new QAction(kPlayText, &window.formWidget());
    playAction_->setShortcut(QKeySequence(Qt::Key_F5));
    quickAction_ = new QAction(kQuickText, &window.formWidget());
    quickAction_->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F5));
    for (QAction* action : {playAction_, quickAction_}) {
        action->setShortcutContext(Qt::WindowShortcut);
        window.formWidget().addAction(action);
    }
    connect(playAction_, &QAction::triggered, this, [this] { play(true); });
    connect(quickAction_, &QAction::triggered, this, [this] { play(false); });
    if (auto* picture = qobject_cast<QLabel*>(window.control(controls::kPickerPicture))) {
        picture->setContextMenuPolicy(Qt::ActionsContextMenu);
        picture->addAction(playAction_);
        picture->addAction(quickAction_);
        const QString tip = picture->toolTip();
        picture->setToolTip((tip.isEmpty() ? tip : tip + QLatin1Char('\n')) +
                            QStringLiteral("F5 或右键菜单“播放脚本”：在网页上一行一行播放脚本框，"
                                           "Shift+F5 不停顿；Esc 或再按 F5 停止。"));
    }
}

ScriptPlayback::~ScriptPlayback() {
    if (playing_) qApp->removeEventFilter(this);
}

void ScriptPlayback::stop() {
    if (playing_) stopRequested_ = true;
}

void ScriptPlayback::play(bool withPauses) {
    if (playing_) {
        stop();
        return;
    }
    QWebEngineView* view = window_.browser();
    if (view == nullptr) return;
    const std::string text = window_.controlText(controls::kScriptBox);
    const QByteArray bytes = script::encodeScript(text);
    const script::Script script = script::parseScript(bytes);
    if (!script.isPlayable()) {
        window_.showMessage(unplayableParagraph(bytes).trimmed().toStdString());
        return;
    }
    // The recorder would hold back the navigations the steps start.
    std::vector<script::CompanionLine> recorded;
    if (Recorder* recorder = recorderOf(window_)) {
        if (recorder->recording()) recorder->stop();
        recorded = recorder->companionLines(text, true);
    }
    const player::Companion companion = recordedCompanion(script, recorded);

    player::PlaySettings settings;
    settings.timeScale = withPauses ? 1.0 : 0.0;
    player::ScriptResult result;
    {
        embedded::ViewPageHost viewHost(view->page());
        StoppableHost host(viewHost, stopRequested_);
        PlaybackObserver observer([this](int lineNumber) {
            if (stopRequested_) return;
            showLine(lineNumber);
            emit lineStarted(lineNumber);
        });
        player::ScriptPlayer player(settings, observer);
        setPlaying(true);
        result = player.play(host, QStringLiteral("script box"), script, companion);
    }
    lastStopped_ = stopRequested_;
    lastResult_ = result;
    setPlaying(false);
    report(result, script.addressLine);
    emit finished();
}

void ScriptPlayback::setPlaying(bool on) {
    playing_ = on;
    auto* box = qobject_cast<QPlainTextEdit*>(window_.control(controls::kScriptBox));
    if (on) {
        stopRequested_ = false;
        title_ = window_.formWidget().windowTitle();
        qApp->installEventFilter(this);
        playAction_->setText(kStopText);
        if (box != nullptr) box->setReadOnly(true);
    } else {
        qApp->removeEventFilter(this);
        window_.formWidget().setWindowTitle(title_);
        playAction_->setText(kPlayText);
        if (box != nullptr) box->setReadOnly(false);
    }
    emit playingChanged(on);
}

void ScriptPlayback::report(const player::ScriptResult& result, int addressLine) {
    if (lastStopped_) return;
    if (!result.opened) {
        window_.showMessage(QStringLiteral("播放没有做完\n第 %1 行：%2")
                                .arg(addressLine)
                                .arg(withoutLinePrefix(result.openError))
                                .toStdString());
        return;
    }
    for (const player::StepResult& step : result.steps) {
        if (step.outcome != player::Outcome::Failed) continue;
        window_.showMessage(QStringLiteral("播放没有做完\n第 %1 行：%2")
                                .arg(step.lineNumber)
                                .arg(step.reason)
                                .toStdString());
        return;
    }
}

void ScriptPlayback::showLine(int lineNumber) {
    window_.formWidget().setWindowTitle(title_ + kPlayingTitle.arg(lineNumber));
    auto* box = qobject_cast<QPlainTextEdit*>(window_.control(controls::kScriptBox));
    if (box == nullptr) return;
    const QTextBlock block = box->document()->findBlockByNumber(lineNumber - 1);
    if (!block.isValid()) return;
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    box->setTextCursor(cursor);
    box->ensureCursorVisible();
}

bool ScriptPlayback::eventFilter(QObject* watched, QEvent* event) {
    // While playing, Esc stops the playing instead of closing the window.
    if (playing_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        stop();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

ScriptPlayback* playbackOf(const FormService& window) {
    return window.formWidget().findChild<ScriptPlayback*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace app
