#pragma once

#include "dev_certificates.h"
#include "dev_state_file.h"

#include <QString>

#include <chrono>
#include <memory>

namespace dovetrail::test {
class FakeService;
}

namespace dovetrail::devservice {

struct DevServiceOptions {
    QString dataDirectory;
    int port = 8443;  // on 127.0.0.1; 0 for any free port
    QString apiKey;   // what every request's "X-API-Key" must be; empty for no check
    QString demoPassword;  // the demo member's, set on the first run only
    // Above zero: each file's contents come in ten pieces with this pause before each piece after
    // the first, so that a download's progress and Stop can be watched on a local link.
    std::chrono::milliseconds downloadPause{0};
};

// The reference service: the tests' fake service with its data kept in its data directory
// (certificates, state and file contents; see DevStateFile and ensureDevCertificates), seeded on
// the first run. One service a data directory: a second one on the same directory fails to start.
// Serves from construction until destruction; throws std::runtime_error when it cannot start.
class DevService {
public:
    explicit DevService(const DevServiceOptions& options);
    ~DevService();
    DevService(const DevService&) = delete;
    DevService& operator=(const DevService&) = delete;

    int port() const;
    QString baseUrl() const;
    const DevCertificates& certificates() const { return certificates_; }
    QString statePath() const { return state_.statePath(); }

private:
    int lockFd_ = -1;
    DevCertificates certificates_;
    DevStateFile state_;  // before the service, whose requests save through it
    std::unique_ptr<test::FakeService> service_;
};

}
