#pragma once

#include "core/fixed_texts.h"

#include <QString>

namespace dovetrail::test {

// A count as the activity lines write it: the number, then the counter word.
inline QString counted(qint64 n)
{
    return QString::number(n) + fixedTexts::countSuffix;
}

}
