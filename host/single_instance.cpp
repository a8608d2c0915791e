#include "single_instance.h"

#include <QDir>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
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
    QString user = qEnvironmentVariable("USERNAME");
    // Pipe names take no backslash; a domain or odd character must not change the namespace.
    for (QChar& c : user) {
        if (!c.isLetterOrNumber() && c != u'-' && c != u'_' && c != u'.')
            c = u'_';
    }
    return user;
#endif
}

}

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
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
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
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(serverName_))
        std::fprintf(stderr, "dovetrail: cannot listen on %s (%s); a second start will not find this one\n",
                     qPrintable(serverName_), qPrintable(server_.errorString()));
    return true;
}

bool SingleInstance::activateRunning()
{
    QLocalSocket socket;
    socket.connectToServer(serverName_);
    if (!socket.waitForConnected(connectMilliseconds))
        return false;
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
