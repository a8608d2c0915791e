/*
 * Runs the fake service on data that outlives the process. The constructor makes the directory
 * private, takes the lock, readies the certificates, loads or seeds the model and only then starts
 * the service, whose afterChange hook writes the model back through state_. The lock comes before
 * certificates and state, so a second service on the directory stops before it touches either.
 */
#include "dev_service.h"

#include "atomic_file.h"
#include "dev_seed.h"
#include "fakeservice/fake_service.h"
#include "password_hash.h"
#include "sandbox/sandbox_address.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <stdexcept>

namespace dovetrail::devservice {

namespace {

// The returned descriptor holds the lock until it is closed; the lock file itself stays behind.
// LOCK_NB makes a second service fail at once instead of waiting.
int lockDataDirectory(const QString& directory)
{
    const QByteArray path = QFile::encodeName(QDir(directory).filePath(QStringLiteral("lock")));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot open " + path.toStdString());
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        throw std::runtime_error("another reference service uses " + directory.toStdString());
    }
    return fd;
}

}

DevService::DevService(const DevServiceOptions& options)
    : state_(options.dataDirectory)
{
    makePrivateDirectory(options.dataDirectory);
    lockFd_ = lockDataDirectory(options.dataDirectory);
    try {
        certificates_ = ensureDevCertificates(options.dataDirectory, sandboxHostName());
        std::optional<test::FakeModel> model = state_.load();
        if (!model) {
            model = seedModel(hashPassword(options.demoPassword),
                              hashPassword(QUuid::createUuid().toString(QUuid::WithoutBraces)));
            // Saved before the service starts, so the next start loads these ids and password
            // hashes instead of seeding again.
            state_.save(*model);
        }
        // The state file holds neither the key nor the two functions, so a loaded model needs them
        // set just as a seeded one does.
        model->apiKey = options.apiKey;
        model->hashPassword = hashPassword;
        model->verifyPassword = verifyPassword;

        test::FakeService::Setup setup;
        setup.certificatePath = certificates_.serverCertificatePath;
        setup.keyPath = certificates_.serverKeyPath;
        setup.caPath = certificates_.caCertificatePath;
        setup.port = options.port;
        setup.model = std::move(*model);
        setup.afterChange = [this](const test::FakeModel& changed) { state_.save(changed); };
        service_ = std::make_unique<test::FakeService>(std::move(setup));
        if (options.downloadPause.count() > 0) {
            service_->injectFault(QStringLiteral("GET"), QStringLiteral("/sync/files/*/download"),
                                  test::Fault{.kind = test::Fault::Kind::SlowBody, .delay = options.downloadPause});
        }
    } catch (...) {
        ::close(lockFd_);
        throw;
    }
}

DevService::~DevService()
{
    // The service goes first, so the lock is still held while anything can save through state_.
    service_.reset();
    ::close(lockFd_);
}

int DevService::port() const
{
    // Asked of the service, because options.port may be 0, which lets it take any free port.
    return service_->port();
}

QString DevService::baseUrl() const
{
    return sandboxBaseUrl(port());
}

}
