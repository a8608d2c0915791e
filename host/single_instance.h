#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace dovetrail {

// The local socket of a program for one user: the program's name with the user's id, inside the
// user's own runtime folder where the system has one (Unix), so that two users of a computer and
// the sandbox beside the product each have their own.
QString singleInstanceServerName(const QString& programName, const QString& userKey, const QString& runtimeFolder);
// The same for the user running this process.
QString singleInstanceServerName(const QString& programName);

// One running instance of a program per user. The first start listens on the user's socket; a
// later start reaches it there, asks it to come to the front and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString serverName, QObject* parent = nullptr);

    // True when this process is the instance (it listens from now on); false when another one
    // runs and was asked to come to the front. A socket left by an instance that died is taken
    // over; a socket that cannot be made at all leaves the program running alone, with a warning.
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
