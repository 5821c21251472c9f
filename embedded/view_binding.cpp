#include "embedded/view_binding.h"

#include <signal.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QHash>
#include <QLoggingCategory>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScriptCollection>
#include <atomic>
#include <cmath>
#include <optional>
#include <span>

#include "automation/binder.h"
#include "automation/binder_wire.h"
#include "automation/nested_wait.h"
#include "automation/random_name.h"
#include "automation/resource_text.h"

// Why a call on an embedded view came back empty. Silent by default:
// QT_LOGGING_RULES="pageautomation.view.info=true" shows each call that
// failed before the binder could answer (a busy page, a re-entered wait, a
// page that is gone), besides what "pageautomation.binding" says of the
// member itself.
Q_LOGGING_CATEGORY(viewLog, "pageautomation.view", QtWarningMsg)

namespace embedded {

using automation::Arguments;
using automation::AutomationObject;
using automation::AutomationValue;
using automation::Failure;
using automation::Result;
using automation::ResultKind;

namespace {

constexpr char kScriptName[] = "scriptmaker late binding";

std::atomic<long> liveHandles{0};

// Logs why a call failed before the page answered it, on its way back.
Failure failed(Failure failure, const char* why) {
    qCInfo(viewLog).noquote() << automation::Status(failure, QString::fromLatin1(why)).toString();
    return failure;
}

// Bindings by page; a binding leaves this list when its page is destroyed.
QHash<const QWebEnginePage*, std::shared_ptr<ViewBinding>>& bindings() {
    static QHash<const QWebEnginePage*, std::shared_ptr<ViewBinding>> all;
    return all;
}

#ifdef SCRIPTMAKER_LEAK_IN_ENGINE_CALLBACK
// A leak of ours made inside the engine's callback, built only into the
// sanitizer build that proves its leak check sees such leaks
// (scripts/sanitize.sh --prove-leak-check); no other build has it.
[[gnu::noinline]] void leakACopy(const QVariant& answer) {
    auto* copy = new QVariant(answer);
    // Keeps the compiler from dropping the allocation; the pointer is lost.
    asm volatile("" : : "r"(copy) : "memory");
}
#endif

// The name under which the handle table lives in the application world of
// each document: random, fixed for the life of the process.
const QString& tableKey() {
    static const QString value = automation::randomName(QStringLiteral("__t"));
    return value;
}

// The binder, then the table over it, in one script so that their order
// holds in every document.
const QString& installSource() {
    static const QString value = [] {
        const QString table =
            automation::resourceText(QStringLiteral(":/embedded/view_table.js")).trimmed();
        return automation::binder::installScript() + QStringLiteral("\n(") + table +
               QStringLiteral(")(\"") + tableKey() + QStringLiteral("\",\"") +
               automation::binder::key() + QStringLiteral("\");");
    }();
    return value;
}

// A JavaScript string literal of `text`.
void appendString(QString& out, const QString& text) {
    out += QLatin1Char('"');
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'"' || u == u'\\') {
            out += QLatin1Char('\\');
            out += c;
        } else if (u < 0x20 || u == 0x2028 || u == 0x2029) {
            out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += QLatin1Char('"');
}

// The literals of a call's arguments, and the positions and handles of those
// that are objects of this table. An object of another page, document or
// model cannot travel.
class LiteralWriter : public automation::binder::ArgumentWriter {
public:
    LiteralWriter(const ViewBinding& binding, const QString& table)
        : binding_(binding), table_(table) {}

    void next() {
        if (position_ >= 0) literals_ += QLatin1Char(',');
        ++position_;
    }
    void undefined() override { literals_ += QStringLiteral("undefined"); }
    void null() override { literals_ += QStringLiteral("null"); }
    void boolean(bool truth) override {
        literals_ += truth ? QStringLiteral("true") : QStringLiteral("false");
    }
    void number(double number) override {
        if (const auto name = automation::binder::specialNumberName(number)) {
            literals_ += *name == QLatin1String("-0") ? QStringLiteral("(-0)") : *name;
        } else {
            // Parenthesised so that a sign never joins a neighbouring token.
            literals_ += QLatin1Char('(') + QString::number(number, 'g', 17) + QLatin1Char(')');
        }
    }
    void text(const QString& text) override { appendString(literals_, text); }
    bool object(const AutomationObject& object) override {
        const auto* remote = dynamic_cast<const ViewObject*>(object.remote().get());
        if (remote == nullptr || remote->binding().get() != &binding_ || remote->table() != table_)
            return false;
        literals_ += QStringLiteral("null");
        if (!objects_.isEmpty()) objects_ += QLatin1Char(',');
        objects_ +=
            QString::number(position_) + QLatin1Char(',') + QString::number(remote->handle());
        return true;
    }

    [[nodiscard]] const QString& literals() const { return literals_; }
    [[nodiscard]] const QString& objects() const { return objects_; }

private:
    const ViewBinding& binding_;
    const QString& table_;
    QString literals_;
    QString objects_;
    int position_ = -1;
};

}  // namespace

struct ViewBinding::Pending {
    bool done = false;
    bool abandoned = false;
    int generation = 0;
    qint64 id = 0;
    QVariant answer;
};

ViewBinding::ViewBinding(QWebEnginePage* page)
    : page_(page), context_(std::make_unique<QObject>()) {}

ViewBinding::~ViewBinding() = default;

std::shared_ptr<ViewBinding> ViewBinding::of(QWebEnginePage* page) {
    if (page == nullptr) return nullptr;
    if (auto found = bindings().constFind(page); found != bindings().constEnd()) return *found;
    std::shared_ptr<ViewBinding> binding(new ViewBinding(page));
    bindings().insert(page, binding);
    QObject* context = binding->context_.get();
    std::weak_ptr<ViewBinding> weak = binding;
    QObject::connect(page, &QObject::destroyed, context, [page] { bindings().remove(page); });
    // A new document, or a new process for the page, answers afresh. A page
    // whose script never ended keeps its process from loading anything
    // else: when the page is to load something new while it still has not
    // answered a call that timed out, its process is ended so that the new
    // document can load in a new one.
    QObject::connect(page, &QWebEnginePage::loadStarted, context, [weak] {
        auto b = weak.lock();
        if (!b) return;
        if (b->busy_.isBusy() && b->page_) {
            const qint64 pid = b->page_->renderProcessPid();
            if (pid > 0 && pid != qint64(::getpid())) {
                b->loadAfterEnd_ = b->page_->url();
                ::kill(pid_t(pid), SIGKILL);
            }
        }
        b->newDocument();
    });
    // The load that ended the process is made again in the new one; queued,
    // as nothing may start from inside the engine's own signal.
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, context, [weak] {
        auto b = weak.lock();
        if (!b) return;
        b->newDocument();
        const QUrl again = std::exchange(b->loadAfterEnd_, QUrl());
        if (again.isEmpty()) return;
        QTimer::singleShot(0, b->context_.get(), [weak, again] {
            if (auto binding = weak.lock(); binding && binding->page_) binding->page_->load(again);
        });
    });
    return binding;
}

QList<QWebEngineScript> ViewBinding::scripts() {
    QWebEngineScript script;
    script.setName(QString::fromLatin1(kScriptName));
    script.setSourceCode(installSource());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(true);
    return {script};
}

long ViewBinding::liveObjects() { return liveHandles.load(); }

void ViewBinding::newDocument() {
    ++documents_;
    busy_.newDocument();
}

Result<QVariant> ViewBinding::run(const QString& script, int worldId, int timeoutMs) {
    if (page_.isNull()) return failed(Failure::Disconnected, "the page is gone");
    if (automation::isWaiting())
        return failed(Failure::Reentered, "made while another call was waiting");
    if (busy_.isBusy())
        return failed(Failure::TimedOut,
                      "at once: the page has not answered a call that timed out");
    auto pending = std::make_shared<Pending>();
    pending->generation = documents_;
    pending->id = ++calls_;
    std::weak_ptr<ViewBinding> weak = weak_from_this();
    // The engine calls back from its own event processing: the callback
    // only records the answer and wakes the wait, it never waits itself.
    page_->runJavaScript(script, quint32(worldId), [pending, weak](const QVariant& answer) {
#ifdef SCRIPTMAKER_LEAK_IN_ENGINE_CALLBACK
        leakACopy(answer);
#endif
        pending->done = true;
        if (!pending->abandoned) {
            pending->answer = answer;
            automation::wakeWait();
            return;
        }
        if (auto binding = weak.lock()) {
            // An answer for a document that is gone clears nothing: the
            // new document's mark started afresh.
            binding->busy_.answered(pending->id);
            binding->lateAnswer(answer);
        }
    });
    if (!automation::waitNested([&] { return pending->done; }, timeoutMs)) {
        pending->abandoned = true;
        if (!page_.isNull() && documents_ == pending->generation) busy_.timedOut(pending->id);
        return failed(Failure::TimedOut,
                      "no answer within the call's bound; the page is marked busy");
    }
    if (page_.isNull()) return Failure::Disconnected;
    if (!pending->answer.isValid() && documents_ != pending->generation)
        return Failure::Disconnected;
    return pending->answer;
}

void ViewBinding::lateAnswer(const QVariant& answer) {
    // An object that a call gave after it timed out is nobody's: let it go.
    const QVariantList list = answer.toList();
    if (list.size() >= 3 && list.at(0).toString() == QLatin1String("o"))
        release(list.at(2).toString(), list.at(1).toInt());
}

bool ViewBinding::installInto(int timeoutMs) {
    if (page_.isNull()) return false;
    // The view's other scripts of this world first (the compatibility
    // layer's copy), each on its own so that one that fails stops no other.
    QString source;
    const QList<QWebEngineScript> all = page_->scripts().toList();
    for (const QWebEngineScript& script : all) {
        if (script.worldId() != QWebEngineScript::ApplicationWorld ||
            script.name() == QLatin1String(kScriptName))
            continue;
        source +=
            QStringLiteral("try{\n") + script.sourceCode() + QStringLiteral("\n}catch(e){}\n");
    }
    source += installSource();
    return !automation::isFailure(run(source, QWebEngineScript::ApplicationWorld, timeoutMs));
}

QString ViewBinding::takeReleases() {
    QString out = QStringLiteral("[");
    for (size_t i = 0; i < releases_.size(); ++i) {
        if (i > 0) out += QLatin1Char(',');
        appendString(out, releases_[i].first);
        out += QLatin1Char(',') + QString::number(releases_[i].second);
    }
    releases_.clear();
    return out + QLatin1Char(']');
}

void ViewBinding::release(const QString& table, int handle) {
    if (page_.isNull()) return;
    releases_.emplace_back(table, handle);
    if (flushQueued_) return;
    flushQueued_ = true;
    std::weak_ptr<ViewBinding> weak = weak_from_this();
    QTimer::singleShot(0, context_.get(), [weak] {
        if (auto binding = weak.lock()) binding->flushReleases();
    });
}

void ViewBinding::flushReleases() {
    flushQueued_ = false;
    if (releases_.empty() || page_.isNull()) return;
    // Posted without waiting for an answer.
    page_->runJavaScript(QStringLiteral("(function(e){if(typeof e===\"function\")e(\"\",") +
                             takeReleases() + QStringLiteral(",-1)})(window[\"") + tableKey() +
                             QStringLiteral("\"])"),
                         QWebEngineScript::ApplicationWorld);
}

std::optional<int> ViewBinding::handlesInPage(int timeoutMs) {
    if (page_.isNull() || page_->url().isEmpty()) return std::nullopt;
    auto reply = run(
        QStringLiteral("(function(e){return typeof e===\"function\"?e(\"\",") + takeReleases() +
            QStringLiteral(",-2):[\"Unbound\"]})(window[\"") + tableKey() + QStringLiteral("\"])"),
        QWebEngineScript::ApplicationWorld, timeoutMs < 0 ? defaultTimeoutMs_ : timeoutMs);
    const auto* answer = std::get_if<QVariant>(&reply);
    if (answer == nullptr) return std::nullopt;
    const QVariantList list = answer->toList();
    if (list.value(0).toString() != QLatin1String("d")) return std::nullopt;
    return list.value(1).toInt();
}

AutomationObject ViewBinding::document(int timeoutMs) {
    // A view that has loaded nothing has no document to give.
    if (page_.isNull() || page_->url().isEmpty()) return {};
    auto result = call(QString(), 0, QStringLiteral("function(){return this}"), true, QString(),
                       ResultKind::Object, {}, timeoutMs);
    auto* value = std::get_if<AutomationValue>(&result);
    if (value == nullptr) return {};
    if (const auto* object = std::get_if<AutomationObject>(&value->storage()))
        return object->duplicate();
    return {};
}

std::optional<ViewBinding::CallScript> ViewBinding::callScript(
    const QString& table, int handle, const QString& nameOrFunction, bool isFunction,
    const QString& kinds, ResultKind wanted, const Arguments& arguments) {
    LiteralWriter writer(*this, table);
    for (const automation::Argument& argument : arguments) {
        writer.next();
        if (!automation::binder::writeArgument(argument, writer)) return std::nullopt;
    }
    const QString& argumentList = writer.literals();
    const QString& objects = writer.objects();
    CallScript script;
    script.tail = QStringLiteral(",") + QString::number(handle) + QLatin1Char(',');
    if (isFunction) {
        script.tail += QLatin1Char('(') + nameOrFunction + QStringLiteral("\n)");
    } else {
        appendString(script.tail, nameOrFunction);
    }
    script.tail += QLatin1Char(',');
    appendString(script.tail, kinds);
    script.tail += QLatin1Char(',');
    appendString(script.tail, automation::binder::wantedLetter(wanted));
    script.tail += QStringLiteral(",[") + argumentList + QStringLiteral("],[") + objects +
                   QStringLiteral("]):[\"Unbound\"]})(window[\"") + tableKey() +
                   QStringLiteral("\"])");
    script.head = QStringLiteral("(function(e){return typeof e===\"function\"?e(");
    appendString(script.head, table);
    script.head += QLatin1Char(',');
    return script;
}

Result<AutomationValue> ViewBinding::call(const QString& table, int handle,
                                          const QString& nameOrFunction, bool isFunction,
                                          const QString& kinds, ResultKind wanted,
                                          const Arguments& arguments, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs < 0 ? defaultTimeoutMs_ : timeoutMs);
    const auto script =
        callScript(table, handle, nameOrFunction, isFunction, kinds, wanted, arguments);
    if (!script) return Failure::Threw;

    QVariantList answer;
    for (int attempt = 0;; ++attempt) {
        const int documentsBefore = documents_;
        auto reply = run(script->head + takeReleases() + script->tail,
                         QWebEngineScript::ApplicationWorld, automation::remainingMs(deadline));
        if (const auto failure = reply.failure()) return *failure;
        const QVariant& raw = std::get<QVariant>(reply);
        // No answer at all: the script did not compile (a function that is
        // not one), or its document went away while it ran.
        if (raw.typeId() != QMetaType::QVariantList)
            return documents_ != documentsBefore ? Failure::Disconnected : Failure::Threw;
        answer = raw.toList();
        const QString tag = answer.value(0).toString();
        if (tag != QLatin1String("Unbound")) break;
        // A document made before the view got its scripts: give it them once.
        if (attempt > 0 || !table.isEmpty() || !installInto(automation::remainingMs(deadline)))
            return table.isEmpty() ? Failure::Threw : Failure::Disconnected;
    }

    // Code for the page's own world that execScript left to run there.
    if (answer.size() > 1) {
        const QVariantList last = answer.last().toList();
        if (last.size() == 2 && last.at(0).toString() == QLatin1String("x")) {
            answer.removeLast();
            auto ran = run(last.at(1).toString(), QWebEngineScript::MainWorld,
                           automation::remainingMs(deadline));
            // Errors of the code itself are not reported; a page that does
            // not answer is.
            if (const auto failure = ran.failure()) {
                if (*failure == Failure::TimedOut || *failure == Failure::Disconnected)
                    return *failure;
            }
        }
    }
    return resultOf(answer, wanted);
}

void ViewBinding::callLater(const QString& table, int handle, const QString& function,
                            ResultKind wanted, const Arguments& arguments,
                            automation::RemoteObject::FunctionAnswer done) {
    // Every answer reaches `done` from the event loop, never from inside this
    // call or the engine's own callback.
    const auto answerLater = [context = context_.get()](automation::RemoteObject::FunctionAnswer to,
                                                        Result<AutomationValue> answer) {
        QTimer::singleShot(0, context, [to = std::move(to), answer = std::move(answer)]() mutable {
            to(std::move(answer));
        });
    };
    if (page_.isNull()) return answerLater(std::move(done), Failure::Disconnected);
    const auto script = callScript(table, handle, function, true, QString(), wanted, arguments);
    if (!script) return answerLater(std::move(done), Failure::Threw);
    std::weak_ptr<ViewBinding> weak = weak_from_this();
    const int generation = documents_;
    page_->runJavaScript(
        script->head + takeReleases() + script->tail, QWebEngineScript::ApplicationWorld,
        [weak, generation, wanted, answerLater, done = std::move(done)](const QVariant& raw) {
            auto binding = weak.lock();
            if (!binding) return;
            Result<AutomationValue> answer = Failure::Threw;
            const QVariantList list = raw.toList();
            if (raw.typeId() != QMetaType::QVariantList) {
                // No answer at all: the document went away while the call
                // ran, or the function did not compile.
                if (binding->documents_ != generation) answer = Failure::Disconnected;
            } else if (list.value(0).toString() == QLatin1String("Unbound")) {
                // The document lost the scripts this object lived in.
                answer = Failure::Disconnected;
            } else {
                answer = binding->resultOf(list, wanted);
            }
            answerLater(done, std::move(answer));
        });
}

Result<AutomationValue> ViewBinding::resultOf(const QVariantList& answer, ResultKind wanted) {
    const QString tag = answer.value(0).toString();
    if (tag == QLatin1String("NotBound")) return Failure::NotBound;
    if (tag == QLatin1String("Threw")) return Failure::Threw;
    if (tag == QLatin1String("Gone")) return Failure::Disconnected;

    // The table's small array: a tag, then the value (see view_table.js).
    using automation::binder::Reply;
    Reply reply;
    const QVariant value = answer.value(1);
    if (tag == QLatin1String("o")) {
        // Held from here on: dropping it unused lets the handle go.
        reply.type = Reply::Type::Object;
        reply.object = AutomationObject(std::make_shared<ViewObject>(
            shared_from_this(), answer.value(2).toString(), value.toInt()));
    } else if (tag == QLatin1String("u")) {
        reply.type = Reply::Type::Undefined;
    } else if (tag == QLatin1String("z")) {
        reply.type = Reply::Type::Null;
    } else if (tag == QLatin1String("b")) {
        reply.type = Reply::Type::Boolean;
        reply.boolean = value.toBool();
    } else if (tag == QLatin1String("s")) {
        reply.type = Reply::Type::Text;
        reply.text = value.toString();
    } else if (tag == QLatin1String("d") && value.canConvert<double>()) {
        reply.type = Reply::Type::Number;
        reply.number = value.toDouble();
    } else if (const auto special = automation::binder::specialNumber(value.toString());
               tag == QLatin1String("D") && special) {
        reply.type = Reply::Type::Number;
        reply.number = *special;
    } else {
        return Failure::BadReply;
    }
    return automation::binder::decodeReply(std::move(reply), wanted);
}

ViewObject::ViewObject(std::shared_ptr<ViewBinding> binding, QString table, int handle)
    : binding_(std::move(binding)), table_(std::move(table)), handle_(handle) {
    ++liveHandles;
}

ViewObject::~ViewObject() {
    --liveHandles;
    if (binding_) binding_->release(table_, handle_);
}

Result<AutomationValue> ViewObject::invoke(const automation::Invocation& invocation) {
    return binding_->call(
        table_, handle_,
        QString::fromUtf8(invocation.name.data(), qsizetype(invocation.name.size())), false,
        automation::binder::kindLetters(invocation.kinds), invocation.wanted, invocation.arguments,
        timeoutMs_);
}

Result<AutomationValue> ViewObject::runFunction(std::string_view source, const Arguments& arguments,
                                                ResultKind wanted) {
    return binding_->call(table_, handle_,
                          QString::fromUtf8(source.data(), qsizetype(source.size())), true,
                          QString(), wanted, arguments, timeoutMs_);
}

void ViewObject::runFunctionLater(std::string_view source, const Arguments& arguments,
                                  ResultKind wanted, FunctionAnswer done) {
    binding_->callLater(table_, handle_, QString::fromUtf8(source.data(), qsizetype(source.size())),
                        wanted, arguments, std::move(done));
}

}  // namespace embedded
