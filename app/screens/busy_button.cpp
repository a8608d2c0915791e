/*
 * A push button whose label and busy flag are stored separately and drawn together by render, so
 * they can be set in any order.
 */
#include "screens/busy_button.h"

#include "screens/app_theme.h"
#include "screens/progress_ring.h"

namespace dovetrail {

BusyButton::BusyButton(QWidget* parent) : QPushButton(parent), ring_(new ProgressRing(20, 2, Qt::white, this))
{
    setProperty(kindProperty, "filled");
    setFixedHeight(44);
    setCursor(Qt::PointingHandCursor);
    ring_->hide();
}

void BusyButton::setLabel(const QString& label)
{
    label_ = label;
    render();
}

void BusyButton::setBusy(bool busy)
{
    busy_ = busy;
    render();
}

void BusyButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    ring_->move((width() - ring_->width()) / 2, (height() - ring_->height()) / 2);
}

void BusyButton::render()
{
    setText(busy_ ? QString() : label_);
    // While busy the visible text is empty, so the label is given to screen readers separately.
    setAccessibleName(label_);
    ring_->setVisible(busy_);
}

}
