/*
 * Derives default folder paths from environment variables alone; nothing here touches the disk.
 */
#include "sync/default_folders.h"

#include <QStringList>

namespace dovetrail {

QString defaultSharedFolderPath(const Environment& environment, QChar separator)
{
    auto home = environment.variable(QStringLiteral("HOME"));
    if (!home)
        home = environment.variable(QStringLiteral("USERPROFILE"));
    // A HOME that is set but blank does not lead to USERPROFILE; it goes straight to the current
    // directory below.
    if (home && !home->trimmed().isEmpty())
        return QStringList{home->trimmed(), QStringLiteral("Documents"), QStringLiteral("Dovetrail")}.join(separator);
    return environment.currentDirectory() + separator + QStringLiteral("Dovetrail");
}

QString defaultGroupSharedFolderPath(const Environment& environment, qint64 groupId, QChar separator)
{
    // With HOME=/home/u and group 7: /home/u/Documents/Dovetrail/groups/group_7.
    return QStringList{defaultSharedFolderPath(environment, separator), QStringLiteral("groups"),
                       QStringLiteral("group_%1").arg(groupId)}
        .join(separator);
}

}
