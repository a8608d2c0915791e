#pragma once

#include <QDateTime>

#include <functional>

namespace dovetrail {

// The time source of log lines and time-stamped file names; tests fix it.
using Clock = std::function<QDateTime()>;

inline QDateTime systemNow()
{
    return QDateTime::currentDateTime();
}

}
