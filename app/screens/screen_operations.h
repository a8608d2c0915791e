#pragma once

#include <qcoro/qcorotask.h>

namespace dovetrail {

// Starts an operation of the controller from a screen and lets it finish on its own. Operations
// report their own failures (a notice or an activity line); anything that still escapes is a
// fault of the program and goes to the debug output rather than vanishing.
void startOperation(QCoro::Task<> task);

}
