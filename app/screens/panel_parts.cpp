/*
 * Provides small display widgets for panels: captioned texts, a row of summary figures and a usage
 * bar. They hold no application state; the owner pushes values in through setContent(), setItems()
 * or setRatio(), and they show those until the next call. The summary row manages its own cells
 * and dividers and rebuilds them only when the number of figures changes. The bar is the one
 * widget here that paints itself.
 */
#include "screens/panel_parts.h"

#include "screens/app_theme.h"
#include "screens/elided_label.h"
#include "screens/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace dovetrail {

namespace {

const QColor summaryBackground(0xF3, 0xF1, 0xEC);

}

InlineInfo::InlineInfo(IconName icon, QWidget* parent)
    : QFrame(parent), label_(new ElidedLabel(this)), text_(new ElidedLabel(this))
{
    setObjectName(QStringLiteral("InlineInfo"));
    // The selector names this object, so the background and rounding do not spread to the labels
    // inside.
    setStyleSheet(QStringLiteral("#InlineInfo { background: %1; border-radius: 6px; }")
                      .arg(QColor::fromRgb(palette::tint).name()));
    auto* iconLabel = new QLabel(this);
    iconLabel->setFixedSize(18, 18);
    iconLabel->setPixmap(iconPixmap(icon, platformAccent(), 18, devicePixelRatioF()));
    label_->setProperty(toneProperty, "muted");
    setTextStyle(label_, 13);
    label_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setTextStyle(text_, 13, QFont::Bold);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(8);
    layout->addWidget(iconLabel);
    layout->addWidget(label_);
    // Only the text has a stretch factor, so the spare width goes to it and not to the label.
    layout->addWidget(text_, 1);
}

void InlineInfo::setContent(const QString& label, const QString& text)
{
    label_->setText(label);
    text_->setText(text);
    // The tooltip carries the whole text, for when the note is too narrow to show it.
    text_->setToolTip(text);
}

// Defined here because the header only forward-declares ElidedLabel; turning the pointer into a
// QLabel* needs the full class.
QLabel* InlineInfo::label() const
{
    return label_;
}

QLabel* InlineInfo::text() const
{
    return text_;
}

InfoRow::InfoRow(QWidget* parent) : QWidget(parent), label_(new QLabel(this)), value_(new QLabel(this))
{
    label_->setProperty(toneProperty, "muted");
    // A fixed width makes the values of rows placed under each other start at the same x: 88 plus
    // the spacing of 8, so 96.
    label_->setFixedWidth(88);
    setTextStyle(label_, 13);
    value_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A value containing markup characters is shown literally instead of being read as rich text.
    value_->setTextFormat(Qt::PlainText);
    setTextStyle(value_, 13, QFont::DemiBold);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(label_);
    layout->addWidget(value_, 1);
}

void InfoRow::setContent(const QString& label, const QString& value)
{
    label_->setText(label);
    value_->setText(value);
}

StorageSummaryCell::StorageSummaryCell(QWidget* parent)
    : QWidget(parent), label_(new ElidedLabel(this)), value_(new ElidedLabel(this))
{
    label_->setProperty(toneProperty, "muted");
    setTextStyle(label_, 12);
    setTextStyle(value_, 15, QFont::ExtraBold);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(3);
    layout->addWidget(label_);
    layout->addWidget(value_);
}

void StorageSummaryCell::setItem(const StorageSummaryItem& item)
{
    label_->setText(item.label);
    value_->setText(item.value);
    // Both parts go into one tooltip on the cell, for example "Free: 12 GB", so they can be read
    // in full however narrow the cell is.
    setToolTip(item.label + QStringLiteral(": ") + item.value);
}

QLabel* StorageSummaryCell::label() const
{
    return label_;
}

QLabel* StorageSummaryCell::value() const
{
    return value_;
}

StorageSummaryRow::StorageSummaryRow(QWidget* parent) : QFrame(parent), layout_(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("StorageSummaryRow"));
    setStyleSheet(
        QStringLiteral("#StorageSummaryRow { background: %1; border-radius: 6px; }").arg(summaryBackground.name()));
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

// Shows the figures in the order given. With an unchanged count the existing cells are reused and
// only their texts change. With a different count every cell and divider is replaced, so pointers
// taken earlier from cells() are no longer valid. An empty list leaves the row without cells.
void StorageSummaryRow::setItems(const std::vector<StorageSummaryItem>& items)
{
    if (items.size() != cells_.size()) {
        // Deleting a widget also takes it out of the layout, so the new ones are added to an empty
        // row. The vectors hold plain pointers and have to be cleared afterwards.
        for (QWidget* widget : dividers_)
            delete widget;
        for (QWidget* widget : cells_)
            delete widget;
        dividers_.clear();
        cells_.clear();
        for (size_t i = 0; i < items.size(); ++i) {
            // A divider goes before every cell but the first: three figures get two dividers, and
            // a single one gets none.
            if (i > 0) {
                auto* divider = new QFrame(this);
                divider->setProperty("divider", true);
                divider->setFixedSize(1, 28);
                layout_->addWidget(divider, 0, Qt::AlignVCenter);
                dividers_.push_back(divider);
            }
            auto* cell = new StorageSummaryCell(this);
            // Equal stretch factors share out the width evenly, while the dividers keep their
            // fixed 1 pixel.
            layout_->addWidget(cell, 1);
            cells_.push_back(cell);
        }
    }
    // Runs in both cases; by now there are as many cells as items, so the index is valid for both.
    for (size_t i = 0; i < items.size(); ++i)
        cells_[i]->setItem(items[i]);
}

UsageBar::UsageBar(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void UsageBar::setRatio(double ratio)
{
    ratio_ = ratio;
    update();
}

void UsageBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track(rect());
    // Half the height makes the ends semicircles: 4 for the fixed height of 8.
    const qreal radius = track.height() / 2;
    painter.setBrush(QColor::fromRgb(palette::line));
    painter.drawRoundedRect(track, radius, radius);
    // At zero or below only the empty track is drawn; without this the minimum width below would
    // show a dot for no usage.
    if (ratio_ <= 0)
        return;
    // A sliver narrower than the round ends still shows as a round dot.
    QRectF fill = track;
    // On a track 200 wide, a ratio of 0.25 fills 50, while 0.01 would give 2 and is raised to the
    // height, 8.
    fill.setWidth(std::max(track.height(), track.width() * ratio_));
    painter.setBrush(platformAccent());
    painter.drawRoundedRect(fill, radius, radius);
}

}
