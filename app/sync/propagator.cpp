#include "sync/propagator.h"

#include "service/error_text.h"

namespace dovetrail {

void Propagator::report(const FileOutcome& refusal)
{
    sink_.log(refusal.failure + refusal.relPath + QLatin1Char(' ') + refusal.reason);
    if (refusal.permissionProblem)
        sink_.log(permissionHintMessage());
}

}
