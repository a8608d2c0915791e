#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace dovetrail {

// The bottom of the rail: who is signed in, sign-out, the support mail link, the version and
// support address, and the maker's site. Every button is always enabled.
class AccountFooter : public QWidget {
    Q_OBJECT
public:
    explicit AccountFooter(QWidget* parent = nullptr);

    void setAccount(const QString& accountLabel, std::optional<qint64> memberId, const QString& versionLabel);

    QLabel* accountLabel() const { return account_; }
    QLabel* memberLabel() const { return member_; }
    QLabel* versionLabel() const { return version_; }
    QLabel* supportAddressLabel() const { return supportAddress_; }
    QPushButton* signOutButton() const { return signOut_; }
    QPushButton* supportButton() const { return support_; }
    QPushButton* companyButton() const { return company_; }

signals:
    void signOutRequested();
    void contactSupportRequested();
    void companySiteRequested();

private:
    QLabel* account_;
    QLabel* member_;
    QPushButton* signOut_;
    QPushButton* support_;
    QLabel* version_;
    QLabel* supportAddress_;
    QPushButton* company_;
};

}
