#include "sync/safe_local_path.h"

#include <QRegularExpression>
#include <QStringList>

namespace dovetrail {

namespace {

const QString fallbackFileName = QStringLiteral("received.bin");

// The name rule that the server's other clients share: forbidden characters, white space, trim.
QString normalisedName(const QString& name)
{
    static const QRegularExpression forbidden(QStringLiteral(R"([\\/:*?"<>|])"));
    static const QRegularExpression whiteSpace(QStringLiteral(R"(\s+)"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    QString result = name;
    result.replace(forbidden, QStringLiteral("_"));
    result.replace(whiteSpace, QStringLiteral(" "));
    return result.trimmed();
}

bool isReservedDeviceName(const QString& name)
{
    const QString stem = name.section(u'.', 0, 0).trimmed().toUpper();
    static const QStringList plain{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                   QStringLiteral("NUL")};
    if (plain.contains(stem))
        return true;
    return stem.size() == 4 && (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT")))
        && stem[3] >= u'1' && stem[3] <= u'9';
}

// What Windows adds to the shared rule: no control characters, no trailing dots or spaces,
// no device names.
QString windowsSafeName(QString name)
{
    for (QChar& c : name) {
        if (c.category() == QChar::Other_Control)
            c = u'_';
    }
    while (!name.isEmpty() && (name.back() == u'.' || name.back() == u' '))
        name.chop(1);
    if (name.isEmpty())
        return fallbackFileName;
    if (isReservedDeviceName(name))
        name.prepend(u'_');
    return name;
}

}

QString sanitizeFileName(const QString& name)
{
    const QString normalised = normalisedName(name);
    return normalised.isEmpty() ? fallbackFileName : windowsSafeName(normalised);
}

QString safeLocalPathForRelativePath(const QString& folderPath, const QString& relativePath, QChar separator)
{
    static const QRegularExpression separators(QStringLiteral(R"([\\/]+)"));
    QStringList segments;
    for (const QString& segment : relativePath.split(separators)) {
        const QString normalised = normalisedName(segment);
        // "." and ".." are dropped before the trailing-dot rule could turn them into a name.
        if (normalised == u"." || normalised == u"..")
            continue;
        segments << (normalised.isEmpty() ? fallbackFileName : windowsSafeName(normalised));
    }
    if (segments.isEmpty())
        segments << QStringLiteral("synced.bin");
    return folderPath + separator + segments.join(separator);
}

}
