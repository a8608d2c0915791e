#pragma once

#include "sync/local_sync_manifest.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace dovetrail::test {

// What the child program writes, version by version, so the parent can tell a complete version
// of a file or a manifest from a torn one.

// The server's files, by relative path.
inline const QStringList crashFileNames{QStringLiteral("a.bin"), QStringLiteral("docs/b.bin"),
                                        QStringLiteral("docs/deep/c.txt"), QStringLiteral("d.bin")};

// A first line naming the file and the version, then bytes that depend on both; the size changes
// with the version, so a cut file is never mistaken for a whole one.
inline QByteArray crashFileContent(const QString& name, qint64 version)
{
    const qint64 base = name.endsWith(u".txt") ? 2000 : name.startsWith(u'd') ? 1500000 : 700000;
    const qint64 size = base + (version % 7) * 4099;
    QByteArray bytes = (name + QStringLiteral(" v%1\n").arg(version)).toUtf8();
    bytes.reserve(size);
    for (qint64 i = bytes.size(); i < size; ++i)
        bytes += char((i * 31 + version * 7) & 0xff);
    return bytes;
}

// The version a whole file of that name holds; none for anything else.
inline std::optional<qint64> crashFileVersion(const QString& name, const QByteArray& bytes)
{
    const qsizetype lineEnd = bytes.indexOf('\n');
    const QByteArray prefix = (name + QStringLiteral(" v")).toUtf8();
    if (lineEnd < 0 || !bytes.startsWith(prefix))
        return std::nullopt;
    bool ok = false;
    const qint64 version = bytes.mid(prefix.size(), lineEnd - prefix.size()).toLongLong(&ok);
    if (!ok || bytes != crashFileContent(name, version))
        return std::nullopt;
    return version;
}

// The files the child edits between downloads, as a member would, in the edited mode.
inline const QStringList crashEditedNames{QStringLiteral("a.bin"), QStringLiteral("docs/deep/c.txt")};

// A member's edit: small, and never mistaken for a server version.
inline QByteArray crashEditContent(const QString& name, qint64 version)
{
    return (QStringLiteral("edit of ") + name + QStringLiteral(" v%1\n").arg(version)).toUtf8();
}

// The version of the edit that the bytes hold; none for anything else.
inline std::optional<qint64> crashEditVersion(const QString& name, const QByteArray& bytes)
{
    const QByteArray prefix = (QStringLiteral("edit of ") + name + QStringLiteral(" v")).toUtf8();
    if (!bytes.startsWith(prefix) || !bytes.endsWith('\n'))
        return std::nullopt;
    bool ok = false;
    const qint64 version = bytes.mid(prefix.size(), bytes.size() - prefix.size() - 1).toLongLong(&ok);
    if (!ok || bytes != crashEditContent(name, version))
        return std::nullopt;
    return version;
}

// The file a conflict copy was kept of ("docs/b (conflict copy ...).bin" of "docs/b.bin"); none
// for a name that is no copy of one of the server's files.
inline std::optional<QString> crashCopyOriginal(const QString& relative)
{
    for (const QString& name : crashFileNames) {
        const qsizetype dot = name.lastIndexOf(u'.');
        if (relative.startsWith(name.left(dot) + QStringLiteral(" ("))
            && relative.endsWith(u')' + name.mid(dot)) && !relative.mid(dot).contains(u'/'))
            return name;
    }
    return std::nullopt;
}

// A manifest large enough that writing it takes a while; its entries say which version it is.
inline LocalSyncManifest crashManifest(qint64 version)
{
    LocalSyncManifest manifest;
    const int count = 15000 + int(version % 5) * 1000;
    manifest.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        manifest.set(QStringLiteral("dir_%1\\file_%2.txt").arg(i % 97).arg(i),
                     QStringLiteral("%1:2026-03-01T09:15:02.%2Z").arg(version).arg(i % 1000, 3, 10, QLatin1Char('0')));
    return manifest;
}

// The protocol on the child's standard output: one line before each version is started, and
// one after each edit is in place.
inline QByteArray crashVersionLine(qint64 version)
{
    return QByteArrayLiteral("version ") + QByteArray::number(version) + '\n';
}
inline QByteArray crashEditLine(const QString& name, qint64 version)
{
    return QByteArrayLiteral("edit ") + QByteArray::number(version) + ' ' + name.toUtf8() + '\n';
}

}
