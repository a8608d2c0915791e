#include "screens/desktop_home.h"

#include "core/app_locale.h"

#include <QVBoxLayout>

namespace dovetrail {

namespace {

constexpr int noticeDisplayMs = 4000;

}

DesktopHome::DesktopHome(HomeServices services, QWidget* parent)
    : QWidget(parent), title_(new QLabel(this)), version_(new QLabel(this)), notice_(new QLabel(this))
{
    services.view = this;
    state_ = std::make_unique<DesktopHomeState>(std::move(services));

    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(title_, 0, Qt::AlignCenter);
    layout->addWidget(version_, 0, Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(notice_, 0, Qt::AlignCenter);
    notice_->hide();

    noticeTimer_.setSingleShot(true);
    connect(&noticeTimer_, &QTimer::timeout, this, &DesktopHome::dismissNotice);
    connect(state_.get(), &DesktopHomeState::changed, this, &DesktopHome::rebuild);
    rebuild();
    state_->initState();
}

DesktopHome::~DesktopHome()
{
    state_->dispose();
}

void DesktopHome::rebuild()
{
    title_->setText(currentAppStrings().loginTitle());
    version_->setText(state_->appVersionLabel);
}

void DesktopHome::presentNotice(const QString& message)
{
    notice_->setText(message);
    notice_->show();
    noticeTimer_.start(noticeDisplayMs);
}

void DesktopHome::dismissNotice()
{
    noticeTimer_.stop();
    notice_->hide();
    state_->notices().noticeClosed();
}

}
