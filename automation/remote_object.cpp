/*
 * Default answers of a remote object for models without script or batch reads: each reports
 * NotBound, and the deferred run calls runFunction now and delivers its answer later.
 */
#include "automation/remote_object.h"

#include <QTimer>
#include <utility>

#include "automation/automation_value.h"

namespace automation {

Result<AutomationValue> RemoteObject::runFunction(std::string_view /*source*/,
                                                  const Arguments& /*arguments*/,
                                                  ResultKind /*wanted*/) {
    return Failure::NotBound;
}

void RemoteObject::runFunctionLater(std::string_view source, const Arguments& arguments,
                                    ResultKind wanted, FunctionAnswer done) {
    auto answer = runFunction(source, arguments, wanted);
    // A zero-time single shot posts the answer to this thread's event loop, so done never runs
    // inside this call.
    QTimer::singleShot(0, [done = std::move(done), answer = std::move(answer)]() mutable {
        done(std::move(answer));
    });
}

Result<TextBatchResult> RemoteObject::readTexts(const TextBatch& /*batch*/) {
    return Failure::NotBound;
}

Result<AutomationValue> RemoteObject::keptCandidate(std::int32_t /*index*/) {
    return Failure::NotBound;
}

}  // namespace automation
