#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <system_error>

namespace dovetrail {

// Blocking file-system helpers for worker threads. Each throws FileSystemError with the
// operating system's error code and text.

// Creates the directory and any missing parents; nothing happens when it exists.
void createDirectories(const QString& path);

// Replaces the file's content as one step: the bytes go to a temporary file beside it, are
// flushed to disk, and the temporary file is renamed over the target. A crash leaves either
// the old or the new content, never a mix or a truncated file.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

// None when the file does not exist.
std::optional<QByteArray> readFileIfPresent(const QString& path);

// Renames without replacing a file at the new name; the error, empty on success.
std::error_code renameWithoutReplacing(const QString& from, const QString& to);
// Whether a rename's error says the new name is taken.
bool isNameTaken(const std::error_code& error);

// Removes the temporary files ("*.part") that downloads and drops ended by a crash or a kill
// left in the metadata directory. One a running transfer owns (see TemporaryFileOwnership), in
// this program or another, is left alone. Failures are ignored.
void removeLeftoverPartFiles(const QString& metaDirectory);

}
