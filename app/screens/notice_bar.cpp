/*
 * Shows one message at a time over the parent widget, driven by a single opacity animation and a
 * single-shot timer. present() fades the bar in and, unless the notice is lasting, starts the
 * timer; the timer and the close button both lead to dismiss(), which fades it out. The flags
 * showing_ and leaving_ tell the two fades apart, so that only the end of a fade-out hides the bar
 * and emits closed().
 */
#include "screens/notice_bar.h"

#include "core/app_locale.h"
#include "screens/app_theme.h"
#include "screens/icons.h"
#include "screens/palette.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace dovetrail {

namespace {

constexpr int maxWidth = 640;
constexpr int sideMargin = 24;
constexpr int bottomMargin = 24;

}

// The animation is constructed on opacity_, so that member has to stay declared before fade_ in
// the class.
NoticeBar::NoticeBar(QWidget* parent)
    : QFrame(parent), label_(new QLabel(this)), close_(new QToolButton(this)), opacity_(new QGraphicsOpacityEffect(this)), fade_(opacity_, "opacity")
{
    setObjectName(QStringLiteral("NoticeBar"));
    setStyleSheet(QStringLiteral("#NoticeBar { background: %1; border-radius: 6px; } #NoticeBar QLabel { color: white; }"
                                 " #NoticeBar QToolButton { border: none; background: transparent; }")
                      .arg(QColor::fromRgb(palette::text).name()));
    setGraphicsEffect(opacity_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 10, 14);
    label_->setWordWrap(true);
    label_->setTextFormat(Qt::PlainText);
    // A path or an error's words can be copied from it.
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label_->setFocusPolicy(Qt::NoFocus);
    setTextStyle(label_, bodyTextPixels);
    layout->addWidget(label_, 1);
    close_->setIcon(makeIcon(IconName::Clear, QColor(Qt::white), QColor(Qt::white)));
    close_->setIconSize(QSize(16, 16));
    close_->setCursor(Qt::PointingHandCursor);
    // A notice never takes the focus from what the member is doing.
    close_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(close_, 0, Qt::AlignTop);
    connect(close_, &QToolButton::clicked, this, &NoticeBar::dismiss);
    refresh();
    hide();

    fade_.setDuration(fadeMs);
    // finished() arrives after a fade-in too, and leaving_ is false then. A fade cut short by
    // stop() does not emit it.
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

void NoticeBar::refresh()
{
    const QString dismiss = currentAppStrings().dismissNotice();
    close_->setToolTip(dismiss);
    close_->setAccessibleName(dismiss);
}

void NoticeBar::present(const QString& message, bool lasting)
{
    label_->setText(message);
    showing_ = true;
    // A new notice may arrive while the old one is fading out. Clearing the flag keeps the bar
    // visible when the new fade-in ends, and closed() is not emitted for the notice replaced.
    leaving_ = false;
    lasting_ = lasting;
    fade_.stop();
    fade_.setStartValue(0.0);
    fade_.setEndValue(1.0);
    // Follows setText() because the bar's height depends on how the new message wraps.
    reposition();
    show();
    raise();
    fade_.start();
    if (lasting)
        displayTimer_.stop();
    else
        displayTimer_.start(displayMs);
}

void NoticeBar::dismiss()
{
    if (!showing_ || leaving_)
        return;
    leaving_ = true;
    displayTimer_.stop();
    fade_.stop();
    // Starts from the present opacity rather than 1, so a notice dismissed halfway through its
    // fade-in, at about 0.5, does not flash to full strength first.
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
    // A parent 1000 wide gives a bar of 640 at x = 180; one 500 wide gives 452 at x = 24. The
    // position is computed once per call, so a resized parent needs another call.
    const int width = std::min(maxWidth, host->width() - 2 * sideMargin);
    // heightForWidth() is -1 when the layout's height does not depend on its width; the size hint
    // serves then.
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry((host->width() - width) / 2, host->height() - bottomMargin - height, width, height);
}

}
