#include "screens/notice_bar.h"

#include "screens/app_theme.h"
#include "screens/palette.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>

namespace dovetrail {

namespace {

constexpr int maxWidth = 640;
constexpr int sideMargin = 24;
constexpr int bottomMargin = 24;

}

NoticeBar::NoticeBar(QWidget* parent)
    : QFrame(parent), label_(new QLabel(this)), opacity_(new QGraphicsOpacityEffect(this)), fade_(opacity_, "opacity")
{
    setObjectName(QStringLiteral("NoticeBar"));
    setStyleSheet(QStringLiteral("#NoticeBar { background: %1; border-radius: 6px; } #NoticeBar QLabel { color: white; }")
                      .arg(QColor::fromRgb(palette::text).name()));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGraphicsEffect(opacity_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    label_->setWordWrap(true);
    label_->setTextFormat(Qt::PlainText);
    setTextStyle(label_, bodyTextPixels);
    layout->addWidget(label_);
    hide();

    fade_.setDuration(fadeMs);
    connect(&fade_, &QPropertyAnimation::finished, this, [this] {
        if (!leaving_)
            return;
        leaving_ = false;
        showing_ = false;
        hide();
        emit closed();
    });
    displayTimer_.setSingleShot(true);
    connect(&displayTimer_, &QTimer::timeout, this, &NoticeBar::dismiss);
}

void NoticeBar::present(const QString& message)
{
    label_->setText(message);
    showing_ = true;
    leaving_ = false;
    fade_.stop();
    fade_.setStartValue(0.0);
    fade_.setEndValue(1.0);
    reposition();
    show();
    raise();
    fade_.start();
    displayTimer_.start(displayMs);
}

void NoticeBar::dismiss()
{
    if (!showing_ || leaving_)
        return;
    leaving_ = true;
    displayTimer_.stop();
    fade_.stop();
    fade_.setStartValue(opacity_->opacity());
    fade_.setEndValue(0.0);
    fade_.start();
}

QString NoticeBar::message() const
{
    return label_->text();
}

void NoticeBar::reposition()
{
    const QWidget* host = parentWidget();
    const int width = std::min(maxWidth, host->width() - 2 * sideMargin);
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry((host->width() - width) / 2, host->height() - bottomMargin - height, width, height);
}

}
