#include "single_instance.h"

#include <QDir>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include "windows/user_pipe.h"
#endif

namespace dovetrail {

namespace {

constexpr int connectMilliseconds = 3000;
// A start waits this long for one started at the same moment to finish its claim.
constexpr int lockMilliseconds = 20000;

QString currentUserKey()
{
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    // Not the user's name, which another user's process may claim to have: the SID, and the
    // sign-in session, so that each session of the user has its own instance.
    return QString::fromStdWString(currentUserPipeKey());
#endif
}

}

#ifdef Q_OS_UNIX
QString privateSocketFolder(const QString& parent)
{
    const QString folder = QDir(parent).filePath(QStringLiteral("dovetrail-") + QString::number(::getuid()));
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    // What is there now must be a folder of the user's own, not a link; it is made the user's
    // alone whatever it was, so nobody else can place a socket in it or reach one.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat status {};
    const bool own = ::fstat(fd, &status) == 0 && status.st_uid == ::getuid() && ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return own ? folder : QString();
}
#endif

QString singleInstanceServerName(const QString& programName, const QString& userKey, const QString& runtimeFolder)
{
    const QString name = programName + QLatin1Char('-') + userKey;
    if (runtimeFolder.isEmpty())
        return name;
    return QDir(runtimeFolder).filePath(name);
}

QString singleInstanceServerName(const QString& programName)
{
#ifdef Q_OS_UNIX
    // Private to the user (0700) and emptied at sign-out, unlike the shared temporary folder.
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) {
        runtime = privateSocketFolder(QDir::tempPath());
        if (runtime.isEmpty())
            return {};
    }
#else
    const QString runtime;
#endif
    return singleInstanceServerName(programName, currentUserKey(), runtime);
}

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), serverName_(std::move(serverName))
{
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
}

bool SingleInstance::claim()
{
    if (serverName_.isEmpty()) {
        std::fprintf(stderr, "dovetrail: no folder of the user's own for the instance socket; a second start will "
                             "not find this one\n");
        return true;
    }
    // Two starts at the same moment take turns: without the lock both could find no instance,
    // and the second would remove the socket the first had just made.
    const QString lockFolder = serverName_.contains(QLatin1Char('/')) ? QString() : QDir::tempPath() + QLatin1Char('/');
    QLockFile lock(lockFolder + serverName_ + QStringLiteral(".lock"));
    if (!lock.tryLock(lockMilliseconds))
        std::fprintf(stderr, "dovetrail: %s the start lock %s; starting without it\n",
                     lock.error() == QLockFile::LockFailedError ? "another start keeps" : "cannot make",
                     qPrintable(lock.fileName()));
    if (activateRunning())
        return false;
    // Nobody answers on the socket: what is left there belongs to an instance that died.
    QLocalServer::removeServer(serverName_);
#ifdef Q_OS_WIN
    // The pipe's first instance is made here, for the user alone: a pipe of that name made by
    // anyone else first (who could then listen to this user's starts) is refused. It is held
    // until the local server has an instance of its own, which keeps the pipe the same one.
    const HANDLE firstInstance = createUserPipe(QStringLiteral("\\\\.\\pipe\\").append(serverName_).toStdWString());
    if (firstInstance == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "dovetrail: the pipe %s is another program's (error %lu); a second start will not find "
                             "this one\n",
                     qPrintable(serverName_), GetLastError());
        return true;
    }
#endif
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(serverName_))
        std::fprintf(stderr, "dovetrail: cannot listen on %s (%s); a second start will not find this one\n",
                     qPrintable(serverName_), qPrintable(server_.errorString()));
#ifdef Q_OS_WIN
    CloseHandle(firstInstance);
#endif
    return true;
}

bool SingleInstance::activateRunning()
{
    QLocalSocket socket;
    socket.connectToServer(serverName_);
    if (!socket.waitForConnected(connectMilliseconds))
        return false;
#ifdef Q_OS_WIN
    // A pipe of this name served by another user's process is not this program's instance:
    // nothing is said on it, and claim() then finds the name taken.
    if (!pipeServedBy(HANDLE(socket.socketDescriptor()), currentUserSid())) {
        std::fprintf(stderr, "dovetrail: the pipe %s is served by another user's program; it is not answered\n",
                     qPrintable(serverName_));
        socket.abort();
        return false;
    }
#endif
    socket.write("activate\n");
    socket.waitForBytesWritten(connectMilliseconds);
    socket.disconnectFromServer();
    return true;
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        // Reaching the socket is the whole request; nothing is read from it.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        socket->disconnectFromServer();
        emit activationRequested();
    }
}

}
