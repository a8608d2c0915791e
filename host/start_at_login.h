#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace dovetrail {

class PreferenceStore;

// Whether the program starts when the user signs in to the computer. What the system has
// registered decides (an XDG autostart entry; on Windows the user's Run key); the preference
// store mirrors it, so a stale preference never shows the wrong state.
class StartAtLogin : public QObject {
    Q_OBJECT
public:
    explicit StartAtLogin(QString executable, QObject* parent = nullptr);
    ~StartAtLogin() override;

    bool registered() const;
    // Registers or removes the start. A failure changes nothing and is reported through failed();
    // returns whether it succeeded.
    bool setRegistered(bool on);
    // From now on the store mirrors the registration; a value that disagrees is corrected now.
    void attachStore(std::shared_ptr<PreferenceStore> store);

signals:
    void failed(const QString& message);

private:
    void mirror();

    QString executable_;
    std::shared_ptr<PreferenceStore> store_;
};

}
