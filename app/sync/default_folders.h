#pragma once

#include "core/environment.h"

#include <QChar>
#include <QString>

namespace dovetrail {

// The separator of the platform's paths; the path rules take it as a parameter so that the
// Windows form is checked everywhere.
#ifdef Q_OS_WIN
inline constexpr QChar nativePathSeparator = u'\\';
#else
inline constexpr QChar nativePathSeparator = u'/';
#endif

// Root of all default group folders: HOME (or, only when HOME is not set at all,
// USERPROFILE) + Documents + Dovetrail; the current directory + Dovetrail when neither gives
// a value that is not blank.
QString defaultSharedFolderPath(const Environment& environment, QChar separator = nativePathSeparator);
QString defaultGroupSharedFolderPath(const Environment& environment, qint64 groupId,
                                     QChar separator = nativePathSeparator);

}
