#include "sync/default_folders.h"

#include <QStringList>

namespace dovetrail {

namespace {

// A root written with forward slashes on Windows (Qt's "C:/Users/kim", a HOME set by a Unix-like
// shell) takes the platform's separator, so that the folder's path has one form throughout.
QString withSeparator(QString path, QChar separator)
{
    return separator == u'\\' ? path.replace(u'/', u'\\') : path;
}

}

QString defaultSharedFolderPath(const Environment& environment, QChar separator)
{
    auto home = environment.variable(QStringLiteral("HOME"));
    if (!home)
        home = environment.variable(QStringLiteral("USERPROFILE"));
    if (home && !home->trimmed().isEmpty())
        return QStringList{withSeparator(home->trimmed(), separator), QStringLiteral("Documents"),
                           QStringLiteral("Dovetrail")}
            .join(separator);
    return withSeparator(environment.currentDirectory(), separator) + separator + QStringLiteral("Dovetrail");
}

QString defaultGroupSharedFolderPath(const Environment& environment, qint64 groupId, QChar separator)
{
    // With HOME=/home/u and group 7: /home/u/Documents/Dovetrail/groups/group_7.
    return QStringList{defaultSharedFolderPath(environment, separator), QStringLiteral("groups"),
                       QStringLiteral("group_%1").arg(groupId)}
        .join(separator);
}

}
