/*
 * Keeps one desktop entry file in the user's configuration folder, whose presence is the whole
 * on/off state. The entry's text is built around the program's path, which is escaped in two
 * passes to fit the Exec key. Writing and removing return nothing on success and a message naming
 * the path on failure.
 */
#include "autostart_entry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace dovetrail {

QString autostartEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/autostart/app.dovetrail.Desktop.desktop");
}

QString desktopEntryExecArgument(const QString& argument)
{
    // The percent sign is not in this list: it is doubled below whether or not the argument is
    // quoted.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#`()");
    const bool quote = std::any_of(argument.begin(), argument.end(), [](QChar c) { return reserved.contains(c); });
    QString quoted;
    for (const QChar c : argument) {
        // These four stay special inside double quotes, so each needs a backslash there.
        if (quote && QStringView(u"\"`$\\").contains(c))
            quoted += QLatin1Char('\\');
        // A lone percent sign would start a field code.
        if (c == u'%')
            quoted += QLatin1Char('%');
        quoted += c;
    }
    if (quote)
        quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // The string escapes of every value apply on top of the quoting.
    QString escaped;
    // Runs over the quoted result, so the backslashes added above are doubled too: one backslash
    // in the argument becomes two, then four, and a dollar sign ends up behind two.
    for (const QChar c : quoted) {
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c == u'\t')
            escaped += QStringLiteral("\\t");
        else if (c == u'\r')
            escaped += QStringLiteral("\\r");
        else
            escaped += c;
    }
    return escaped;
}

QString autostartEntryText(const QString& executable)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Dovetrail\n"
                          "Exec=%1\n"
                          "Icon=app.dovetrail.Desktop\n"
                          "Terminal=false\n")
        .arg(desktopEntryExecArgument(executable));
}

bool autostartEntryExists()
{
    return QFileInfo(autostartEntryPath()).isFile();
}

std::optional<QString> writeAutostartEntry(const QString& executable)
{
    const QString path = autostartEntryPath();
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot create %1").arg(QDir::toNativeSeparators(folder));
    // Written whole or not at all: the desktop never finds half an entry.
    QSaveFile file(path);
    // A failed open or write skips commit(), so an entry already there keeps its old content.
    if (!file.open(QIODevice::WriteOnly) || file.write(autostartEntryText(executable).toUtf8()) < 0 || !file.commit())
        return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
    return std::nullopt;
}

std::optional<QString> removeAutostartEntry()
{
    QFile file(autostartEntryPath());
    // An entry that is already gone counts as removed.
    if (!file.exists() || file.remove())
        return std::nullopt;
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file.fileName()), file.errorString());
}

}
