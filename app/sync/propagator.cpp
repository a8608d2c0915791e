#include "sync/propagator.h"

#include "service/error_text.h"
#include "sync/path_rules.h"

namespace dovetrail {

void Propagator::finish(PlanState& state, const FileOutcome& outcome)
{
    if (outcome.kind == FileOutcome::Kind::done)
        ++state.done;
    if (!outcome.note.isEmpty())
        sink_.log(outcome.note);
    if (outcome.kind == FileOutcome::Kind::refused) {
        sink_.log(outcome.failure + loggedPath(outcome.relPath) + QLatin1Char(' ') + outcome.reason);
        if (outcome.permissionProblem)
            sink_.log(permissionHintMessage());
    }
    sink_.fileFinished(++state.finished);
}

QCoro::Task<> Propagator::finishWhenPlaced(QCoro::Task<FileOutcome> placing, PlanState& state)
{
    try {
        finish(state, co_await placing);
    } catch (...) {
        if (!state.failure)
            state.failure = std::current_exception();
    }
}

}
