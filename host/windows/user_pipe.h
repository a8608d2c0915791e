#pragma once

#include <string>

#include <windows.h>

namespace dovetrail {

// What keeps one user's named pipe from another user of the same computer, whose pipes share one
// namespace: a name of the user's own, a pipe only the user may open, and a check of who serves
// a pipe before anything is said on it.

// The process's user as a SID in text form ("S-1-5-21-..."); empty when it cannot be read.
std::wstring currentUserSid();

// The name part for this user in this sign-in session: the SID and the session's number, so that
// the same user signed in twice (fast user switching, a remote session) has two.
std::wstring currentUserPipeKey();

// Creates the first instance of the pipe (\\.\pipe\<name>), which only the current user may open
// or add instances to. A name that exists already, whoever made it, is refused
// (FILE_FLAG_FIRST_PIPE_INSTANCE: ERROR_ACCESS_DENIED); INVALID_HANDLE_VALUE and GetLastError then.
// Wine 8 ignores the flag and adds an instance to the existing pipe, so there the refusal is
// left to the check of who serves a pipe (pipeServedBy).
HANDLE createUserPipe(const std::wstring& pipePath);

// Whether the process serving the connected pipe runs as the user of the SID (text form); false
// when that cannot be told.
bool pipeServedBy(HANDLE pipe, const std::wstring& userSid);

}
