#pragma once

#include <QString>

namespace dovetrail::devservice {

struct DevCertificates {
    QString caCertificatePath;  // what a client trusts for the service's host name
    QString serverCertificatePath;
    QString serverKeyPath;
};

// The reference service's own development CA and its server certificate for hostName, in
// directory. The first call creates the CA (ca.pem, ca.key) and the server certificate
// (server.pem, server.key), keys with mode 0600; later calls reuse them and issue a new server
// certificate from the same CA only when the one there is unreadable, not the CA's, not for
// hostName, or expires within 30 days. Throws std::runtime_error.
DevCertificates ensureDevCertificates(const QString& directory, const QString& hostName);

}
