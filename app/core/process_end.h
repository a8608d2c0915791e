#pragma once

namespace dovetrail {

// Ends the program with exitCode once main's own objects are gone. On Windows the process is
// ended without the libraries' detach calls: the system first ends every other thread, and one it
// ends while that thread runs its thread-local destructors holds the C++ run-time's key lock,
// which the run-time's own detach then waits for forever. Elsewhere it returns exitCode, for main
// to return.
int endProcess(int exitCode);

}
