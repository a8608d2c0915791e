/*
 * Surrounds a frameless window with a border, the title bar, the content and eight grips along
 * edges and corners. The grips stand outside the layout and float above the other children, so
 * placeGrips() must run after whatever can change their place, visibility or stacking: a resize,
 * new content, showing, or a window state change seen through the event filter. Pressing a grip
 * hands the resize to the platform.
 */
#include "screens/desktop_window_frame.h"

#include "screens/desktop_title_bar.h"
#include "screens/palette.h"

#include <QEvent>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

namespace dovetrail {

namespace {

constexpr int gripThickness = 5;
constexpr int cornerSize = 8;

Qt::CursorShape cursorFor(Qt::Edges edges)
{
    // Corners are compared as whole sets before the single edges. The top left corner also
    // contains LeftEdge, so the looser test below would give it the horizontal cursor.
    if (edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge))
        return Qt::SizeFDiagCursor;
    if (edges == (Qt::TopEdge | Qt::RightEdge) || edges == (Qt::BottomEdge | Qt::LeftEdge))
        return Qt::SizeBDiagCursor;
    if (edges & (Qt::LeftEdge | Qt::RightEdge))
        return Qt::SizeHorCursor;
    return Qt::SizeVerCursor;
}

}

ResizeGrip::ResizeGrip(Qt::Edges edges, QWidget* parent) : QWidget(parent), edges_(edges)
{
    setCursor(cursorFor(edges));
}

void ResizeGrip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // The platform carries the resize on from here, which is why the grip handles no mouse moves.
    // The handle is null until the window has a native counterpart.
    if (QWindow* handle = window()->windowHandle())
        handle->startSystemResize(edges_);
}

DesktopWindowFrame::DesktopWindowFrame(std::shared_ptr<PreferenceStore> store, QWidget* parent)
    : QFrame(parent), titleBar_(new DesktopTitleBar(std::move(store), this))
{
    // The order must match the places in placeGrips(), since both are read by the same index.
    const Qt::Edges edges[] = {Qt::LeftEdge,
                               Qt::RightEdge,
                               Qt::TopEdge,
                               Qt::BottomEdge,
                               Qt::TopEdge | Qt::LeftEdge,
                               Qt::TopEdge | Qt::RightEdge,
                               Qt::BottomEdge | Qt::LeftEdge,
                               Qt::BottomEdge | Qt::RightEdge};
    for (size_t i = 0; i < grips_.size(); ++i)
        grips_[i] = new ResizeGrip(edges[i], this);
    setObjectName(QStringLiteral("DesktopWindowFrame"));
    setStyleSheet(QStringLiteral("#DesktopWindowFrame { border: 1px solid %1; background: %2; }")
                      .arg(QColor::fromRgb(palette::line).name(), platformBg().name()));
    auto* layout = new QVBoxLayout(this);
    // The margin of 1 keeps the children from covering the border.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(titleBar_);
}

void DesktopWindowFrame::setContent(QWidget* content)
{
    // Setting the same widget again must stop here, or the content in use would be deleted.
    if (content_ == content)
        return;
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    if (content_) {
        layout->removeWidget(content_);
        content_->hide();
        // Deletion waits for the event loop, so the old content may still be finishing an event of
        // its own; hiding it takes it off the screen at once.
        content_->deleteLater();
    }
    content_ = content;
    layout->addWidget(content_, 1);
    // A newly added child lies above its siblings and would cover the grips until they are raised
    // again.
    placeGrips();
}

void DesktopWindowFrame::refresh()
{
    titleBar_->refresh();
    placeGrips();
}

void DesktopWindowFrame::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    placeGrips();
}

bool DesktopWindowFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == watchedWindow_ && event->type() == QEvent::WindowStateChange)
        placeGrips();
    return QFrame::eventFilter(watched, event);
}

void DesktopWindowFrame::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    if (watchedWindow_ != window()) {
        if (watchedWindow_)
            watchedWindow_->removeEventFilter(this);
        watchedWindow_ = window();
        watchedWindow_->installEventFilter(this);
    }
    placeGrips();
}

void DesktopWindowFrame::placeGrips()
{
    // Only a frame that fills a normal top-level window resizes it; a maximised one cannot be.
    const bool active = !window()->isMaximized() && !window()->isFullScreen();
    // The strips stop 8 short of each end to leave room for the corner squares. In a frame of 800
    // by 600 the left strip starts at (0, 8) and is 5 wide and 584 high, and the bottom right
    // corner is the 8 by 8 square at (792, 592).
    const int w = width();
    const int h = height();
    const QRect places[] = {
        {0, cornerSize, gripThickness, h - 2 * cornerSize},
        {w - gripThickness, cornerSize, gripThickness, h - 2 * cornerSize},
        {cornerSize, 0, w - 2 * cornerSize, gripThickness},
        {cornerSize, h - gripThickness, w - 2 * cornerSize, gripThickness},
        {0, 0, cornerSize, cornerSize},
        {w - cornerSize, 0, cornerSize, cornerSize},
        {0, h - cornerSize, cornerSize, cornerSize},
        {w - cornerSize, h - cornerSize, cornerSize, cornerSize},
    };
    for (size_t i = 0; i < grips_.size(); ++i) {
        grips_[i]->setGeometry(places[i]);
        grips_[i]->setVisible(active);
        grips_[i]->raise();
    }
}

}
