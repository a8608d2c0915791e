/*
 * Covers the root with a picture of its old look, applies the change underneath and fades the
 * picture out. The overlay is a direct child of the root, found again by its object name, so no
 * separate record of a running transition is kept.
 */
#include "screens/theme_transition.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>

namespace dovetrail {

namespace {

const QString overlayName = QStringLiteral("themeTransitionOverlay");

}

void animateThemeChange(QWidget& root, const std::function<void()>& change)
{
    // With nothing on screen to fade, the change is applied alone.
    if (!root.isVisible() || root.size().isEmpty()) {
        change();
        return;
    }
    // A change during a running transition starts from what is on screen now.
    delete themeTransitionOverlay(root);
    const QPixmap before = root.grab();
    change();

    auto* overlay = new QLabel(&root);
    overlay->setObjectName(overlayName);
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    overlay->setPixmap(before);
    overlay->setGeometry(root.rect());
    auto* opacity = new QGraphicsOpacityEffect(overlay);
    overlay->setGraphicsEffect(opacity);
    overlay->show();
    overlay->raise();

    auto* fade = new QPropertyAnimation(opacity, "opacity", overlay);
    fade->setDuration(int(themeTransitionDuration.count()));
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    // The effect and the animation are children of the overlay and go with it. The deletion is
    // deferred because this runs inside the animation's own signal.
    QObject::connect(fade, &QPropertyAnimation::finished, overlay, &QObject::deleteLater);
    fade->start();
}

QWidget* themeTransitionOverlay(const QWidget& root)
{
    return root.findChild<QWidget*>(overlayName, Qt::FindDirectChildrenOnly);
}

}
