/*
 * Reads the live process on each call, so later changes show.
 */
#include "core/environment.h"

#include <QDir>

namespace dovetrail {

Environment Environment::system()
{
    return {
        [](const QString& name) -> std::optional<QString> {
            const QByteArray key = name.toLocal8Bit();
            // qEnvironmentVariable returns an empty string for an unset name too, so this test
            // tells the two apart.
            if (!qEnvironmentVariableIsSet(key.constData()))
                return std::nullopt;
            return qEnvironmentVariable(key.constData());
        },
        [] { return QDir::toNativeSeparators(QDir::currentPath()); },
    };
}

}
