/*
 * Builds the caption strip of a window without a system frame: a move area with logo and title,
 * the language selector and the window buttons, from left to right. A left press on the move area
 * first asks the platform to move the window and falls back to following the mouse by hand. A
 * double click travels as a signal to the window buttons, so it runs the same maximise and restore
 * code as the button itself.
 */
#include "screens/desktop_title_bar.h"

#include "screens/app_theme.h"
#include "screens/desktop_window_buttons.h"
#include "screens/elided_label.h"
#include "screens/icons.h"
#include "screens/language_selector.h"
#include "screens/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QWindow>

namespace dovetrail {

int titleBarHeight()
{
    // A little above the system caption's 31 at 100 %, to give the 32-high selector room.
    return 36;
}

TitleMoveArea::TitleMoveArea(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 8, 0);
    layout->setSpacing(8);
    auto* logo = new QLabel(this);
    logo->setFixedSize(18, 18);
    logo->setPixmap(logoPixmap(18, 3, devicePixelRatioF()));
    title_ = new ElidedLabel(this);
    title_->setText(QStringLiteral("Dovetrail"));
    title_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextStyle(title_, 13, QFont::Bold);
    layout->addWidget(logo);
    // The stretch gives the title all the width beside the logo, and the label cuts a long title
    // instead of widening the window.
    layout->addWidget(title_, 1);
}

void TitleMoveArea::setTitle(const QString& title)
{
    title_->setText(title);
}

QString TitleMoveArea::title() const
{
    return title_->text();
}

void TitleMoveArea::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    QWindow* handle = window()->windowHandle();
    if (handle && handle->startSystemMove())
        return;
    // The distance from the window's corner to the pointer stays fixed during the drag: a press at
    // (500, 300) with the window at (400, 280) stores (100, 20), so a pointer at (520, 310) puts
    // the window at (420, 290).
    manualMoveOffset_ = event->globalPosition().toPoint() - window()->pos();
}

void TitleMoveArea::mouseMoveEvent(QMouseEvent* event)
{
    // The offset is set only when the system move did not start, so the two ways of moving never
    // compete.
    if (manualMoveOffset_ && (event->buttons() & Qt::LeftButton) && !window()->isMaximized())
        window()->move(event->globalPosition().toPoint() - *manualMoveOffset_);
}

void TitleMoveArea::mouseReleaseEvent(QMouseEvent*)
{
    // A leftover offset would let a later drag move the window from the wrong starting point.
    manualMoveOffset_.reset();
}

void TitleMoveArea::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

DesktopTitleBar::DesktopTitleBar(std::shared_ptr<PreferenceStore> store, QWidget* parent)
    : QWidget(parent),
      moveArea_(new TitleMoveArea(this)),
      languageSelector_(new LanguageSelector(std::move(store), this)),
      windowButtons_(new DesktopWindowButtons(this))
{
    setObjectName(QStringLiteral("DesktopTitleBar"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#DesktopTitleBar { background: %1; border-bottom: 1px solid %2; }")
                      .arg(QColor::fromRgb(palette::titleBar).name(), QColor::fromRgb(palette::line).name()));
    setFixedHeight(titleBarHeight());
    auto* layout = new QHBoxLayout(this);
    // The bottom margin of 1 keeps the children off the border line.
    layout->setContentsMargins(0, 0, 0, 1);
    layout->setSpacing(8);
    layout->addWidget(moveArea_, 1);
    layout->addWidget(languageSelector_, 0, Qt::AlignVCenter);
    layout->addWidget(windowButtons_);
    connect(moveArea_, &TitleMoveArea::doubleClicked, windowButtons_, &DesktopWindowButtons::maximizeOrRestore);
}

void DesktopTitleBar::refresh()
{
    languageSelector_->refresh();
    windowButtons_->refresh();
}

}
