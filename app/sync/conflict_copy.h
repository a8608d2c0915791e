#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace dovetrail {

// The longest file name, in UTF-8 bytes, that common file systems take.
inline constexpr qsizetype maxFileNameBytes = 255;

// The name under which a download keeps a local file it would otherwise replace:
// "<stem> (<label> <yyyy-MM-dd HHmmss>[ number])<.extension>", the number from 2 on. The
// extension is what follows the name's last dot, unless that dot starts the name. A name longer
// than maxFileNameBytes loses the end of its stem, whole characters at a time; when even an empty
// stem leaves no room, the name has no extension and its own end is cut instead.
QString conflictCopyName(const QString& fileName, const QString& label, const QDateTime& time, int number = 1);

// The signature (see localFileSignature) of the regular file at the path, read as the folder's
// scan reads it; none for a link, a directory, no file or one that cannot be read. Blocking.
std::optional<QString> fileSignatureOnDisk(const QString& path);

// Whether the file at the path may hold something the server lacks: it is a regular file (not a
// link or a directory) whose signature differs from recorded, the one the last sync's manifest
// holds for it, or the manifest holds none. Blocking.
bool mayHoldUnsyncedEdits(const QString& path, const std::optional<QString>& recorded);

// Whether the two files hold the same bytes; false when either cannot be read. Blocking.
bool haveSameContent(const QString& path, const QString& otherPath);

// Renames the file to the first conflict copy name (number 1, 2, ...) that no file in its
// directory has, never replacing one; the name it took. Throws FileSystemError when the rename
// fails for any other reason; the file is then left where it was. Blocking.
QString keepConflictCopy(const QString& path, const QString& label, const QDateTime& time);
// The same for a file at another place (on the same file system): it becomes the conflict copy of
// the file at path, beside it.
QString keepConflictCopy(const QString& file, const QString& path, const QString& label, const QDateTime& time);

// Moves the file back to where keepConflictCopy took it from, unless a file is there by now.
// Failures are ignored: the bytes stay under the copy's name. Blocking.
void restoreConflictCopy(const QString& copyPath, const QString& path);

}
