/*
 * Builds one icon from four PNG resources, one per pixel size.
 */
#include "app_icon.h"

namespace dovetrail {

QIcon appIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48, 256})
        icon.addFile(QStringLiteral(":/icons/dovetrail-%1.png").arg(size), QSize(size, size));
    return icon;
}

}
