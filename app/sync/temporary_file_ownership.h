#pragma once

#include <QString>

namespace dovetrail {

// Marks a temporary file of this program as owned by the transfer writing it, for as long as the
// transfer holds the claim, so that clearing away the temporary files of killed transfers never
// takes one still in use, by this program or another copy of it on the same folder. The claim is
// the system's lock on the open file, on Windows a handle of its own on it: a killed program's
// claims end with it. Blocking.
class TemporaryFileOwnership {
public:
    TemporaryFileOwnership() = default;
    ~TemporaryFileOwnership();
    TemporaryFileOwnership(const TemporaryFileOwnership&) = delete;
    TemporaryFileOwnership& operator=(const TemporaryFileOwnership&) = delete;

    // Claims the file just created at path and open under handle (the C runtime's); false when it
    // was cleared away meanwhile, and the caller then makes another. The claim outlives the
    // handle, so the file can be closed and renamed into place before release().
    bool claim(int handle, const QString& path);
    void release();

private:
    // A descriptor, or on Windows a HANDLE.
    qintptr lock_ = -1;
};

// Removes the temporary file at path unless a transfer holds its claim; whether it did.
bool removeUnownedTemporaryFile(const QString& path);

}
