/*
 * Draws the caption buttons and ties them to the top-level window they sit in. Each button works
 * out its colours from its pressed and hover state at paint time, so a state change needs only a
 * repaint. The group acts on window() and sets the middle symbol from the window's real state. It
 * also filters that window's events, so a change made elsewhere, for example by the system,
 * reaches the symbol too.
 */
#include "screens/desktop_window_buttons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace dovetrail {

namespace {

constexpr int buttonWidth = 46;
constexpr qreal symbolSize = 10;

}

WindowButton::WindowButton(Symbol symbol, const WindowButtonColors& colors, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), colors_(colors)
{
    // Without focus, a click on the caption leaves the keyboard where it was in the content.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    // The width stays at the hint's 46 while the height stretches to the row, so 32 is only the
    // preferred height.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void WindowButton::setSymbol(Symbol symbol)
{
    if (symbol_ == symbol)
        return;
    symbol_ = symbol;
    update();
}

QColor WindowButton::currentBackground() const
{
    // Pressed is tested first because the pointer is normally over the button then as well, and
    // hover would otherwise win.
    if (isDown())
        return colors_.pressedBackground;
    return underMouse() ? colors_.hoverBackground : colors_.background;
}

QColor WindowButton::currentIcon() const
{
    if (isDown())
        return colors_.pressedIcon;
    return underMouse() ? colors_.hoverIcon : colors_.icon;
}

QSize WindowButton::sizeHint() const
{
    return {buttonWidth, 32};
}

void WindowButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), currentBackground());
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(currentIcon(), 1.0);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QPointF centre = QRectF(rect()).center();
    // A square of 10 around the centre: in a button of 46 by 32 the centre is (23, 16) and the box
    // runs from (18, 11) to (28, 21).
    const QRectF box(centre.x() - symbolSize / 2, centre.y() - symbolSize / 2, symbolSize, symbolSize);
    switch (symbol_) {
    case Symbol::Minimize:
        painter.drawLine(QPointF(box.left(), centre.y()), QPointF(box.right(), centre.y()));
        break;
    case Symbol::Maximize:
        painter.drawRect(box);
        break;
    case Symbol::Restore: {
        // With that box the front square runs from (18, 13) to (26, 21). The back one is an open
        // path from (20, 13) over the top right to (26, 19), leaving out the part the front square
        // hides.
        const QRectF front = box.adjusted(0, 2, -2, 0);
        painter.drawRect(front);
        QPainterPath back;
        back.moveTo(box.left() + 2, box.top() + 2);
        back.lineTo(box.left() + 2, box.top());
        back.lineTo(box.right(), box.top());
        back.lineTo(box.right(), box.bottom() - 2);
        back.lineTo(box.right() - 2, box.bottom() - 2);
        painter.drawPath(back);
        break;
    }
    case Symbol::Close:
        painter.drawLine(box.topLeft(), box.bottomRight());
        painter.drawLine(box.topRight(), box.bottomLeft());
        break;
    }
}

void WindowButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    update();
}

void WindowButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    update();
}

DesktopWindowButtons::DesktopWindowButtons(QWidget* parent)
    : QWidget(parent),
      minimize_(new WindowButton(WindowButton::Symbol::Minimize, windowButtonColors(), this)),
      maximize_(new WindowButton(WindowButton::Symbol::Maximize, windowButtonColors(), this)),
      close_(new WindowButton(WindowButton::Symbol::Close, windowCloseButtonColors(), this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(minimize_);
    layout->addWidget(maximize_);
    layout->addWidget(close_);
    connect(minimize_, &QAbstractButton::clicked, this, [this] { window()->showMinimized(); });
    connect(maximize_, &QAbstractButton::clicked, this, &DesktopWindowButtons::maximizeOrRestore);
    // A close request like the system's own, so the window decides what closing means.
    connect(close_, &QAbstractButton::clicked, this, [this] { window()->close(); });
}

void DesktopWindowButtons::maximizeOrRestore()
{
    QWidget* top = window();
    if (top->isMaximized())
        top->showNormal();
    else
        top->showMaximized();
    // The symbol is read back from the window after the switch, not assumed from the call.
    refresh();
}

void DesktopWindowButtons::refresh()
{
    maximize_->setSymbol(window()->isMaximized() ? WindowButton::Symbol::Restore : WindowButton::Symbol::Maximize);
}

bool DesktopWindowButtons::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed: the base class's result is returned, so the window still handles
    // it.
    if (watched == watchedWindow_ && event->type() == QEvent::WindowStateChange)
        refresh();
    return QWidget::eventFilter(watched, event);
}

void DesktopWindowButtons::showEvent(QShowEvent*)
{
    // The top-level window is known only once the buttons sit in it.
    if (watchedWindow_ != window()) {
        // The QPointer turns null when the old window is destroyed, so the filter is removed only
        // from a window that still exists.
        if (watchedWindow_)
            watchedWindow_->removeEventFilter(this);
        watchedWindow_ = window();
        watchedWindow_->installEventFilter(this);
    }
    refresh();
}

}
