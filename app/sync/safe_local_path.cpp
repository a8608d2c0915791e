#include "sync/safe_local_path.h"

#include <QRegularExpression>
#include <QStringList>

namespace dovetrail {

namespace {

const QString fallbackFileName = QStringLiteral("received.bin");

// An unpaired surrogate makes the regular expressions below match nothing at all, so separators
// and forbidden characters would pass; no name on disk can hold one anyway, so it becomes U+FFFD,
// as in any conversion to UTF-8.
QString withValidUtf16(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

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
    if (stem.size() != 4 || !(stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT"))))
        return false;
    // Windows counts the superscript digits one to three as digits of a port name too.
    const QChar digit = stem[3];
    return (digit >= u'1' && digit <= u'9') || digit == u'\u00b9' || digit == u'\u00b2' || digit == u'\u00b3';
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
    const QString normalised = normalisedName(withValidUtf16(name));
    return normalised.isEmpty() ? fallbackFileName : windowsSafeName(normalised);
}

QString safeLocalPathForRelativePath(const QString& folderPath, const QString& relativePath, QChar separator)
{
    static const QRegularExpression separators(QStringLiteral(R"([\\/]+)"));
    QStringList segments;
    for (const QString& segment : withValidUtf16(relativePath).split(separators)) {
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

std::optional<QString> localPathAsNamed(const QString& folderPath, const QString& relativePath,
                                        NameComparison comparison, QChar separator)
{
    static const QRegularExpression separators(QStringLiteral(R"([\\/])"));
    static const QRegularExpression refusedOnWindows(QStringLiteral(R"([:*?"<>|\x00-\x1f])"));
    if (withValidUtf16(relativePath) != relativePath)
        return std::nullopt;
    const QStringList segments = relativePath.split(separators);
    for (const QString& segment : segments) {
        if (segment.isEmpty() || segment == u"." || segment == u"..")
            return std::nullopt;
        if (comparison == NameComparison::windows &&
            (segment.contains(refusedOnWindows) || windowsSafeName(segment) != segment))
            return std::nullopt;
    }
    return folderPath + separator + segments.join(separator);
}

}
