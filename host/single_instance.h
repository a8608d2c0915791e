#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace dovetrail {

// The local socket of a program for one user: the program's name with the user's id, inside the
// user's own runtime folder where the system has one (Unix), so that two users of a computer and
// the sandbox beside the product each have their own.
QString singleInstanceServerName(const QString& programName, const QString& userKey, const QString& runtimeFolder);
// The same for the user running this process; empty when there is no place of the user's own for
// it. On Windows a pipe named by the user's SID and sign-in session.
QString singleInstanceServerName(const QString& programName);

#ifdef Q_OS_UNIX
// The folder for the socket where the system gives no runtime folder: dovetrail-<uid> in parent,
// made (or, when it is the user's own folder, kept) with mode 0700; empty when it is not the
// user's own folder (a link, a file, another user's).
QString privateSocketFolder(const QString& parent);
#endif

// One running instance of a program per user. The first start listens on the user's socket; a
// later start reaches it there, asks it to come to the front and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString serverName, QObject* parent = nullptr);

    // True when this process is the instance (it listens from now on); false when another one
    // runs and was asked to come to the front. A socket left by an instance that died is taken
    // over; a socket that cannot be made at all, or an empty name, leaves the program running
    // alone, with a warning. On Windows a pipe of that name that another user serves is never
    // answered, and one made by anyone else first is never listened on.
    bool claim();
    const QString& serverName() const { return serverName_; }

signals:
    void activationRequested();

private:
    bool activateRunning();
    void onNewConnection();

    QString serverName_;
    QLocalServer server_;
};

}
