#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// Each of these throws std::runtime_error (std::system_error where the system said why).
namespace dovetrail::devservice {

// Writes the bytes to a temporary file beside path, created with this mode, flushes it to disk
// and renames it over path: a crash leaves the old file or the new one, never a part.
void writeFileAtomically(const QString& path, const QByteArray& bytes, mode_t mode);

// The whole file.
QByteArray readWholeFile(const QString& path);

// Creates the directory and its parents; the directory itself gets mode 0700.
void makePrivateDirectory(const QString& path);

}
