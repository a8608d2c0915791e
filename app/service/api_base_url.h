#pragma once

#include <QString>

namespace dovetrail {

// The endpoint used when none is configured.
QString defaultApiBaseUrl();

// The base URL to send requests to: trimmed, without trailing "/", the default when empty.
// Throws UserError for anything but a remote HTTPS address.
QString normalizeRemoteApiBaseUrl(const QString& text);

// Loopback, link-local, private-network and local-domain hosts, which the client refuses.
bool isLocalOrPrivateHost(const QString& host);

}
