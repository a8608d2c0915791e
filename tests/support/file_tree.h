#pragma once

#include "support/qt_printers.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace dovetrail::test {

// Writes a file (and its parent directories) with the given bytes and, when given, the
// modification time, so tests can order and compare files.
void writeFile(const QString& path, const QByteArray& bytes, const QDateTime& modified = {});
// A file's bytes, or "<missing>" when it cannot be read.
QByteArray readFile(const QString& path);

}
