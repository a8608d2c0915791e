#pragma once

#include "core/app_strings.h"
#include "home/operation_progress.h"

#include <QString>

namespace dovetrail {

// One line for a running operation: the phase, files done of total, bytes done of total for
// transfers, and the current file, each part only when there is something to say. Used by the
// folder page and the tray's tooltip.
QString progressSummary(const OperationProgress& progress, const AppStrings& strings);
// How full the progress bar is, from 0 to 1: by bytes where the plan moves bytes, else by files.
double progressRatio(const OperationProgress& progress);

}
