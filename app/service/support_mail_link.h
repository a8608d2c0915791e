#pragma once

#include <QString>

#include <optional>

namespace dovetrail {

// Percent-encodes the UTF-8 bytes of every character except A-Z, a-z, 0-9 and - _ . ! ~ * ' ( ),
// so that the text can stand as one part of a link.
QString encodeUriComponent(const QString& text);

// The mail link to the support address with the fixed subject and a body that names the account,
// the member number and the version; absent values leave their headings empty.
QString supportMailLink(const QString& supportAddress, const std::optional<QString>& userLabel,
                        std::optional<qint64> memberId, const QString& versionLabel);

}
