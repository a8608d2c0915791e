#include "service/api_base_url.h"

#include "build_config.h"
#include "core/app_error.h"
#include "core/fixed_texts.h"

#include <QHostAddress>
#include <QStringList>
#include <QUrl>

namespace dovetrail {

QString defaultApiBaseUrl()
{
    return QString::fromUtf8(buildConfig::defaultApiBaseUrl);
}

QString normalizeRemoteApiBaseUrl(const QString& text)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        trimmed = defaultApiBaseUrl();
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.scheme().toLower() != QStringLiteral("https"))
        throw UserError(fixedTexts::httpsAddressOnly);
    if (isLocalOrPrivateHost(url.host()))
        throw UserError(fixedTexts::privateAddressRefused);
    while (trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed;
}

bool isLocalOrPrivateHost(const QString& rawHost)
{
    QString host = rawHost.toLower();
    // QHostAddress parses an IPv6 address only without its URL brackets.
    host.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    // The same hosts in other spellings: a name with the root's trailing dot, an IPv6 address
    // written out in full, an IPv4 address in its IPv6 form, and "::", which like 0.0.0.0 means
    // this machine.
    while (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    if (host.contains(QLatin1Char(':'))) {
        const QHostAddress address(host);
        if (address.protocol() == QAbstractSocket::IPv6Protocol) {
            bool mapped = false;
            const quint32 ipv4 = address.toIPv4Address(&mapped);
            if (address == QHostAddress(QHostAddress::AnyIPv6))
                return true;
            // An IPv4 address in IPv6 form becomes dotted text for the octet checks below; any
            // other takes Qt's short lower-case spelling, which the prefix tests need.
            host = mapped ? QHostAddress(ipv4).toString() : address.toString();
        }
    }
    if (host == QStringLiteral("localhost") || host.endsWith(QStringLiteral(".localhost"))
        || host.endsWith(QStringLiteral(".local")) || host == QStringLiteral("::1")
        || host.startsWith(QStringLiteral("fe80:")) || host.startsWith(QStringLiteral("fc"))
        || host.startsWith(QStringLiteral("fd")))
        return true;
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    int octets[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        octets[i] = parts[i].toInt(&ok);
        if (!ok || octets[i] < 0 || octets[i] > 255)
            return false;
    }
    const int a = octets[0];
    const int b = octets[1];
    // For 172 only second octets 16 to 31 are private: 172.20 is refused, 172.32 is not.
    return a == 0 || a == 10 || a == 127 || (a == 192 && b == 168) || (a == 172 && b >= 16 && b <= 31)
           || (a == 169 && b == 254);
}

}
