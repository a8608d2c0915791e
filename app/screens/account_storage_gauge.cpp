/*
 * Shows the account's storage as a ring beside three lines of text. setFigures is the way in: it
 * turns used and quota bytes into a ratio for the ring and formats the same figures for the
 * labels. The ring keeps only that ratio, from which paintEvent draws both the arc and the
 * percentage.
 */
#include "screens/account_storage_gauge.h"

#include "core/app_locale.h"
#include "screens/app_theme.h"
#include "screens/byte_format.h"
#include "screens/elided_label.h"
#include "screens/palette.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace dovetrail {

namespace {

constexpr int ringSize = 48;
constexpr qreal ringStroke = 5;

}

StorageRing::StorageRing(QWidget* parent) : QWidget(parent)
{
    setFixedSize(ringSize, ringSize);
}

void StorageRing::setRatio(double ratio)
{
    ratio_ = ratio;
    // Only schedules a repaint; the drawing happens later in paintEvent, from the stored ratio.
    update();
}

QString StorageRing::percentText() const
{
    return QString::number(storagePercent(ratio_)) + QLatin1Char('%');
}

void StorageRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so half the stroke would fall outside the widget: an inset of
    // 2.5 leaves a box of 43 in 48 and the stroke ends at the edge.
    const qreal inset = ringStroke / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPen track(QColor::fromRgb(palette::line), ringStroke);
    painter.setPen(track);
    painter.drawEllipse(box);
    // Skipped at zero, where the round cap could still leave a dot.
    if (ratio_ > 0) {
        QPen fill(platformAccent(), ringStroke);
        fill.setCapStyle(Qt::RoundCap);
        painter.setPen(fill);
        // Qt counts in sixteenths of a degree from three o'clock, and negative spans run
        // clockwise. The arc starts at the top, and a ratio of 0.25 spans -1440, ending at three
        // o'clock.
        painter.drawArc(box, 90 * 16, -static_cast<int>(ratio_ * 360 * 16));
    }
    QFont font = this->font();
    font.setPixelSize(11);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(QColor::fromRgb(palette::text));
    painter.drawText(rect(), Qt::AlignCenter, percentText());
}

AccountStorageGauge::AccountStorageGauge(QWidget* parent)
    : QWidget(parent),
      ring_(new StorageRing(this)),
      heading_(new ElidedLabel(this)),
      usage_(new ElidedLabel(this)),
      count_(new ElidedLabel(this))
{
    setTextStyle(heading_, 13, QFont::Bold);
    setTextStyle(usage_, 12);
    setTextStyle(count_, 12);
    usage_->setProperty(toneProperty, "muted");
    count_->setProperty(toneProperty, "muted");
    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    lines->addWidget(heading_);
    lines->addWidget(usage_);
    lines->addWidget(count_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 14, 12, 12);
    layout->setSpacing(12);
    layout->addWidget(ring_);
    // The stretch gives spare width to the text, as the ring's size is fixed.
    layout->addLayout(lines, 1);
}

void AccountStorageGauge::setFigures(qint64 usedBytes, qint64 quotaBytes, qint64 fileCount)
{
    const AppStrings strings = currentAppStrings();
    heading_->setText(strings.myStorage());
    ring_->setRatio(storageRatio(usedBytes, quotaBytes));
    usage_->setText(formatStorageBytes(usedBytes) + QStringLiteral(" / ") + formatStorageBytes(quotaBytes));
    count_->setText(strings.fileCount(fileCount));
}

}
