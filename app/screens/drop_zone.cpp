/*
 * Accepts files dragged from outside and shows by its look whether a drag is over it. The drag
 * handlers do not change the look themselves: they report through the actions, and the look
 * follows when setState() is called with the new flag. From there an animation moves one highlight
 * value between 0 and 1, and painting derives border width, border colour and fill from it.
 */
#include "screens/drop_zone.h"

#include "core/app_locale.h"
#include "screens/app_theme.h"
#include "screens/elided_label.h"
#include "screens/icons.h"
#include "screens/palette.h"

#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <optional>

namespace dovetrail {

namespace {

// Mixes each channel linearly: t = 0 gives the first colour, 1 the second, and a channel going
// from 0.2 to 0.6 is 0.4 at t = 0.5. Alpha is not carried over, so the result is opaque.
QColor blend(const QColor& from, const QColor& to, qreal t)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t, from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t);
}

}

// Links that do not point to a local file are skipped, so a drag of web links alone gives an empty
// list, just like a null mime.
QStringList localFilesOf(const QMimeData* mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

DropZone::DropZone(DropZoneActions actions, QWidget* parent)
    : QFrame(parent),
      actions_(std::move(actions)),
      icon_(new QLabel(this)),
      message_(new QLabel(this)),
      path_(new ElidedLabel(this, 2))
{
    setAcceptDrops(true);
    setFixedHeight(220);
    icon_->setFixedSize(42, 42);
    message_->setAlignment(Qt::AlignHCenter);
    message_->setWordWrap(true);
    setTextStyle(message_, 15, QFont::Bold);
    path_->setProperty(toneProperty, "muted");
    path_->setAlignment(Qt::AlignHCenter);
    path_->setElideMode(Qt::ElideMiddle);
    setTextStyle(path_, 12);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    layout->addStretch();
    layout->addWidget(icon_, 0, Qt::AlignHCenter);
    layout->addWidget(message_);
    layout->addWidget(path_);
    layout->addStretch();

    animation_.setDuration(animationMs);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        highlight_ = value.toReal();
        update();
    });
    setState(false, std::nullopt);
}

QLabel* DropZone::pathLabel() const
{
    return path_;
}

void DropZone::setState(bool dragging, const std::optional<QString>& localFolderPath)
{
    const AppStrings strings = currentAppStrings();
    // The test for a missing icon lets the constructor's call through although the flag is already
    // false. Later calls with an unchanged flag leave a running animation alone.
    if (dragging != dragging_ || icon_->pixmap().isNull()) {
        dragging_ = dragging;
        animation_.stop();
        // Starting from the present value avoids a jump: a drag that leaves at 0.4 fades back from
        // 0.4, not from 1.
        animation_.setStartValue(highlight_);
        animation_.setEndValue(dragging ? 1.0 : 0.0);
        animation_.start();
        icon_->setPixmap(dragging ? iconPixmap(IconName::DownloadDone, platformAccent(), 42, devicePixelRatioF())
                                  : iconPixmap(IconName::UploadFile, QColor::fromRgb(palette::muted), 42,
                                               devicePixelRatioF()));
    }
    // The texts are set on each call, since the path or the language can change without a drag.
    message_->setText(dragging ? strings.dropToAdd() : strings.dragFiles());
    path_->setText(localFolderPath.value_or(strings.folderPrepared()));
    path_->setToolTip(path_->text());
}

void DropZone::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal borderWidth = 1.0 + highlight_;
    // A stroke is centred on its outline, so half its width is taken off each side to keep it
    // inside the widget: at full highlight the border is 2 wide and the inset 1.
    const qreal inset = borderWidth / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPen pen(blend(QColor::fromRgb(palette::line), platformAccent(), highlight_), borderWidth);
    pen.setStyle(Qt::DashLine);
    // Qt counts dashes in pen widths. Dividing keeps them 6 long with gaps of 4 while the border
    // grows; at width 2 the pattern is 3 and 2.
    pen.setDashPattern({6.0 / borderWidth, 4.0 / borderWidth});
    painter.setPen(pen);
    painter.setBrush(blend(Qt::white, QColor::fromRgb(palette::tint), highlight_));
    painter.drawRoundedRect(box, 8, 8);
}

void DropZone::dragEnterEvent(QDragEnterEvent* event)
{
    if (localFilesOf(event->mimeData()).isEmpty())
        return event->ignore();
    event->acceptProposedAction();
    setDragging(true);
}

void DropZone::dragMoveEvent(QDragMoveEvent* event)
{
    // No second look at the files is needed, because moves arrive only after the enter event was
    // accepted.
    event->acceptProposedAction();
}

void DropZone::dragLeaveEvent(QDragLeaveEvent*)
{
    setDragging(false);
}

void DropZone::dropEvent(QDropEvent* event)
{
    const QStringList files = localFilesOf(event->mimeData());
    event->acceptProposedAction();
    // A drop is not followed by a leave event, so the drag has to be ended here.
    setDragging(false);
    if (actions_.importDroppedFiles)
        actions_.importDroppedFiles(files);
}

void DropZone::setDragging(bool dragging)
{
    // Calling an empty std::function throws, so an action that was not supplied is skipped.
    if (actions_.setDraggingFiles)
        actions_.setDraggingFiles(dragging);
}

}
