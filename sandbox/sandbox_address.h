#pragma once

#include <QString>

namespace dovetrail {

// The name under which the sandbox client reaches the reference service on 127.0.0.1. A name,
// not a local address, so the client's own rules for the service's address apply unchanged; the
// ".test" domain is reserved and never resolves on the internet.
inline QString sandboxHostName()
{
    return QStringLiteral("sandbox.dovetrail.test");
}

inline QString sandboxBaseUrl(int port)
{
    return QStringLiteral("https://%1:%2").arg(sandboxHostName()).arg(port);
}

}
