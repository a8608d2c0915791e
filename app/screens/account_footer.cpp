/*
 * Builds the footer once in the constructor, which creates, styles and stacks the labels and
 * buttons, and leaves most texts to setAccount. Until that is called only the support address has
 * text, since it comes from the build configuration and depends on neither account nor language.
 * The footer acts on no click itself but passes each one on as a signal.
 */
#include "screens/account_footer.h"

#include "build_config.h"
#include "core/app_locale.h"
#include "screens/app_theme.h"
#include "screens/elided_label.h"
#include "screens/icons.h"
#include "screens/palette.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace dovetrail {

AccountFooter::AccountFooter(QWidget* parent)
    : QWidget(parent),
      account_(new ElidedLabel(this)),
      member_(new QLabel(this)),
      signOut_(new QPushButton(this)),
      support_(new QPushButton(this)),
      version_(new QLabel(this)),
      supportAddress_(new ElidedLabel(this)),
      company_(new QPushButton(this))
{
    setTextStyle(account_, 14, QFont::Bold);
    member_->setProperty(toneProperty, "muted");
    setTextStyle(member_, 12);
    signOut_->setProperty(kindProperty, "outlined");
    signOut_->setIcon(makeIcon(IconName::Logout, platformAccent()));
    support_->setProperty(kindProperty, "text");
    support_->setIcon(makeIcon(IconName::Mail, platformAccent()));
    company_->setProperty(kindProperty, "text");
    for (QPushButton* button : {signOut_, support_, company_})
        button->setCursor(Qt::PointingHandCursor);
    for (QLabel* line : {version_, supportAddress_}) {
        line->setProperty(toneProperty, "muted");
        line->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        setTextStyle(line, 11);
    }
    supportAddress_->setText(QString::fromUtf8(buildConfig::supportEmail));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(4);
    layout->addWidget(account_);
    layout->addWidget(member_);
    // Comes on top of the layout's own spacing of 4, so 10 pixels part the member line from the
    // sign-out button.
    layout->addSpacing(6);
    layout->addWidget(signOut_);
    layout->addWidget(support_);
    layout->addSpacing(4);
    layout->addWidget(version_);
    layout->addWidget(supportAddress_);
    layout->addWidget(company_);

    // Signal joined to signal: the checked flag that clicked carries is dropped, as the footer's
    // signals take no arguments.
    connect(signOut_, &QPushButton::clicked, this, &AccountFooter::signOutRequested);
    connect(support_, &QPushButton::clicked, this, &AccountFooter::contactSupportRequested);
    connect(company_, &QPushButton::clicked, this, &AccountFooter::companySiteRequested);
}

void AccountFooter::setAccount(const QString& accountLabel, std::optional<qint64> memberId,
                               const QString& versionLabel)
{
    // Fetched on each call, so calling again after a language change also renews the button texts.
    const AppStrings strings = currentAppStrings();
    account_->setText(accountLabel);
    // Carries the whole label for when the line has no room for it.
    account_->setToolTip(accountLabel);
    // Member 42 reads "#42"; without a member the line reads "#-" and so is never blank.
    member_->setText(memberId ? QStringLiteral("#") + QString::number(*memberId) : QStringLiteral("#-"));
    signOut_->setText(strings.logout());
    support_->setText(strings.emailSupport());
    version_->setText(versionLabel);
    company_->setText(strings.companyName());
}

}
