#include "sync/path_rules.h"

namespace dovetrail {

QString relativePath(const QString& folderPath, const QString& fullPath, QChar separator)
{
    const QString prefix = folderPath.endsWith(separator) ? folderPath : folderPath + separator;
    if (fullPath.startsWith(prefix))
        return fullPath.mid(prefix.size());
    return fullPath.mid(fullPath.lastIndexOf(separator) + 1);
}

QString serviceRelativePath(QString nativeRelativePath, QChar separator)
{
    return nativeRelativePath.replace(separator, servicePathSeparator);
}

QString nameComparisonKey(const QString& path, NameComparison comparison)
{
    return comparison == NameComparison::windows ? path.toCaseFolded() : path;
}

bool namesLocalSyncMetaDirectory(QStringView name, NameComparison comparison)
{
    if (comparison == NameComparison::exact)
        return name == localSyncMetaDirectoryName;
    // The file system drops a name's trailing dots and spaces before it compares it.
    while (!name.isEmpty() && (name.back() == u'.' || name.back() == u' '))
        name.chop(1);
    return nameComparisonKey(name.toString(), comparison) == nameComparisonKey(localSyncMetaDirectoryName, comparison);
}

bool liesInLocalSyncMetaDirectory(QStringView relativePath, QChar separator, NameComparison comparison)
{
    const qsizetype end = relativePath.indexOf(separator);
    return namesLocalSyncMetaDirectory(end < 0 ? relativePath : relativePath.left(end), comparison);
}

QString localSyncMetaDirectory(const QString& folderPath, QChar separator)
{
    // A folder written with a trailing separator (a drive root, say) gets the same metadata
    // directory as without, so the engine's own files are never listed or uploaded.
    const QString folder = folderPath.endsWith(separator) ? folderPath.chopped(1) : folderPath;
    return folder + separator + localSyncMetaDirectoryName;
}

bool isLocalSyncMetaPath(const QString& folderPath, const QString& fullPath, QChar separator)
{
    const QString metaDirectory = localSyncMetaDirectory(folderPath, separator);
    const QString withSeparator = fullPath.endsWith(separator) ? fullPath : fullPath + separator;
    return withSeparator.startsWith(metaDirectory + separator) || fullPath == metaDirectory;
}

bool holdsOverlongWindowsName(QStringView relativePath, QChar separator)
{
    constexpr qsizetype longestName = 255;
    for (const QStringView name : relativePath.tokenize(separator)) {
        if (name.size() > longestName)
            return true;
    }
    return false;
}

QString loggedPath(const QString& path)
{
    if (path.size() <= loggedPathLength)
        return path;
    constexpr qsizetype tail = 59;
    qsizetype head = loggedPathLength - tail - 1;
    // Whole characters only: a cut never splits a surrogate pair.
    if (path[head - 1].isHighSurrogate())
        --head;
    qsizetype end = path.size() - tail;
    if (path[end].isLowSurrogate())
        ++end;
    return path.left(head) + u'…' + path.mid(end);
}

}
