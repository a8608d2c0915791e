/*
 * Supplies the list of window sections and paints the buttons that lead to them, along with a
 * small logo widget. A button holds its own copy of a NavItem and draws itself entirely in
 * paintEvent() from the selected flag, the hover state and the text set on it. sizeHint() and
 * paintEvent() share the same padding, icon size and gap, so a change to the layout of one has to
 * be made in the other.
 */
#include "screens/nav_button.h"

#include "screens/palette.h"

#include <QPainter>
#include <QPainterPath>

namespace dovetrail {

namespace {

constexpr int navIconSize = 20;
constexpr int padding = 12;
constexpr int gap = 10;

}

const std::array<NavItem, 2>& navItems()
{
    static const std::array<NavItem, 2> items{
        NavItem{QStringLiteral("transfer"), IconName::SharedFolder},
        NavItem{QStringLiteral("logs"), IconName::List},
    };
    return items;
}

NavButton::NavButton(NavItem item, bool compact, QWidget* parent)
    : QAbstractButton(parent), item_(std::move(item)), compact_(compact)
{
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the button when the mouse enters or leaves; paintEvent() reads underMouse()
    // and would otherwise show a stale hover background.
    setAttribute(Qt::WA_Hover);
    QFont heavy;
    heavy.setPixelSize(14);
    heavy.setWeight(QFont::Bold);
    setFont(heavy);
    setSizePolicy(compact ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void NavButton::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

QSize NavButton::sizeHint() const
{
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // With a label 50 wide this gives 12 + 20 + 10 + 50 + 12 + 2 = 106. paintEvent() then has 52
    // for the text, two more than it needs, so the label is not elided at this width.
    return {padding + navIconSize + gap + textWidth + padding + 2, compact_ ? 36 : 40};
}

void NavButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Selection wins over hover: a selected button keeps the accent fill under the mouse.
    if (selected_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(platformAccent());
        painter.drawRoundedRect(box, 8, 8);
    } else if (underMouse()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgb(palette::tint));
        painter.drawRoundedRect(box, 8, 8);
    }
    const QColor iconColor = selected_ ? QColor(Qt::white) : QColor::fromRgb(palette::muted);
    const QColor textColor = selected_ ? QColor(Qt::white) : QColor::fromRgb(palette::text);
    const QRect iconRect(padding, (height() - navIconSize) / 2, navIconSize, navIconSize);
    painter.drawPixmap(iconRect, iconPixmap(item_.icon, iconColor, navIconSize, devicePixelRatioF()));
    painter.setPen(textColor);
    // QRect::right() is left + width - 1, here 31, hence the added 1: the text starts at 42 and
    // ends 12 before the button's right edge.
    const QRect textRect(iconRect.right() + 1 + gap, 0, width() - iconRect.right() - 1 - gap - padding, height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}

BrandMark::BrandMark(bool compact, QWidget* parent) : QWidget(parent), compact_(compact)
{
    setFixedSize(30, 30);
}

QSize BrandMark::sizeHint() const
{
    return {30, 30};
}

void BrandMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(rect(), logoPixmap(30, 4, devicePixelRatioF()));
}

}
