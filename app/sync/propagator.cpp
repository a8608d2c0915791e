#include "sync/propagator.h"

#include "service/error_text.h"

namespace dovetrail {

void Propagator::report(const FileOutcome& outcome)
{
    if (!outcome.note.isEmpty())
        sink_.log(outcome.note);
    if (outcome.kind != FileOutcome::Kind::refused)
        return;
    sink_.log(outcome.failure + outcome.relPath + QLatin1Char(' ') + outcome.reason);
    if (outcome.permissionProblem)
        sink_.log(permissionHintMessage());
}

}
