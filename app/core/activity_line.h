#pragma once

#include <QDateTime>
#include <QString>

namespace dovetrail {

// One line of the activity page. Lines are told apart by id, never by text: two lines may read
// the same (same text, same minute).
struct ActivityLine {
    enum class Kind { ordinary, notice };

    quint64 id = 0;
    QDateTime at;
    Kind kind = Kind::ordinary;
    QString text;
};

// The time as the activity page shows it: hours and minutes.
QString activityPageTime(const QDateTime& at);
// The line as the activity page shows it, before any notice mark: the time, two spaces, the text.
QString activityPageLine(const ActivityLine& line);

}
