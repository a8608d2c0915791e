/*
 * Assembles a card from a header row and a body supplied by the caller, both of which end up owned
 * by the card. The title starts empty and is filled through setTitle().
 */
#include "screens/panel.h"

#include "screens/app_theme.h"
#include "screens/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace dovetrail {

Panel::Panel(IconName icon, QWidget* body, QWidget* trailer, QWidget* parent)
    : QFrame(parent), title_(new QLabel(this)), body_(body), trailer_(trailer)
{
    setProperty("card", true);
    auto* iconLabel = new QLabel(this);
    iconLabel->setFixedSize(22, 22);
    iconLabel->setPixmap(iconPixmap(icon, platformAccent(), 22, devicePixelRatioF()));
    setTextStyle(title_, 18, QFont::ExtraBold);
    // Keeps the title from growing past its text, so the spare header width goes to the trailer or
    // the stretch.
    title_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(iconLabel, 0, Qt::AlignVCenter);
    header->addWidget(title_, 0, Qt::AlignVCenter);
    if (trailer) {
        header->addSpacing(12);
        header->addWidget(trailer, 1);
    } else {
        header->addStretch(1);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 18);
    layout->setSpacing(14);
    // The header had no parent widget until now; adding it here is what makes the trailer a child
    // of the card.
    layout->addLayout(header);
    // The body is required, unlike the trailer, which may be null.
    body_->setParent(this);
    layout->addWidget(body_);
}

void Panel::setTitle(const QString& title)
{
    title_->setText(title);
}

}
