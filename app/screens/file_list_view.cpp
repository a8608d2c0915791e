/*
 * Draws the file rows and turns mouse and keyboard input on them into two signals that carry a
 * relative path. The delegate and the view learn what a row is through the model's roles, and
 * neither writes to the model: a tick appears once the model answers SelectedRole differently and
 * the row is repainted. Painting and hit testing share tickBoxRect, so the drawn box and the
 * clickable one stay together. A click spans two events, with pressed_ carrying the row from the
 * press to the release.
 */
#include "screens/file_list_view.h"

#include "screens/file_list_model.h"
#include "screens/icons.h"
#include "screens/palette.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace dovetrail {

namespace {

constexpr int tickSize = 18;
constexpr int iconSize = 20;
constexpr int sidePadding = 12;

void paintTickBox(QPainter& painter, const QRect& box, bool checked, bool enabled)
{
    const QColor accent = enabled ? platformAccent() : QColor::fromRgb(palette::disabled);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // One pixel of inset keeps the 1.5 pixel outline, which spreads 0.75 to each side of the edge,
    // inside the box.
    const QRectF square = QRectF(box).adjusted(1, 1, -1, -1);
    if (checked) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawRoundedRect(square, 3, 3);
        QPen tick(Qt::white, 2);
        tick.setCapStyle(Qt::RoundCap);
        tick.setJoinStyle(Qt::RoundJoin);
        painter.setPen(tick);
        QPainterPath mark;
        // The points are fractions of the square, so the mark scales with tickSize: an 18 pixel
        // box leaves a square of 16, and the stroke starts 3.84 across and 8.32 down.
        mark.moveTo(square.left() + square.width() * 0.24, square.top() + square.height() * 0.52);
        mark.lineTo(square.left() + square.width() * 0.43, square.top() + square.height() * 0.70);
        mark.lineTo(square.left() + square.width() * 0.77, square.top() + square.height() * 0.32);
        // The accent brush is still set here; without this the open path would be filled as a
        // closed triangle.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(mark);
    } else {
        painter.setPen(QPen(enabled ? QColor::fromRgb(palette::muted) : QColor::fromRgb(palette::disabled), 1.5));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(square, 3, 3);
    }
    painter.restore();
}

}

QRect FileListDelegate::tickBoxRect(const QRect& row)
{
    // Centred in the height: a row at 0, 0 that is 52 high puts the box at x 12, y 17, since (52 -
    // 18) / 2 is 17.
    return {row.left() + sidePadding, row.top() + (row.height() - tickSize) / 2, tickSize, tickSize};
}

QSize FileListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The height has to be the same for each index, because the view is set to uniform item sizes
    // and does not measure every row.
    return {200, rowHeight};
}

void FileListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect row = option.rect;
    const bool own = index.data(FileListModel::OwnUploadRole).toBool();
    const bool selected = index.data(FileListModel::SelectedRole).toBool();
    const bool selectable = index.data(FileListModel::SelectableRole).toBool();
    painter->save();
    // The selection tint wins over the hover colour and stays while rows are not selectable; the
    // hover colour shows only where a click would have an effect.
    if (own && selected)
        painter->fillRect(row, QColor::fromRgb(palette::tint));
    else if ((option.state & QStyle::State_MouseOver) && own && selectable)
        painter->fillRect(row, QColor(0xF7, 0xF6, 0xF2));

    if (own) {
        paintTickBox(*painter, tickBoxRect(row), selected, selectable);
    } else {
        // The icon is 2 pixels larger than the tick box, so it starts 1 pixel further left; both
        // are then centred 21 pixels from the row's left edge.
        const QRect icon(row.left() + sidePadding - 1, row.top() + (row.height() - iconSize) / 2, iconSize, iconSize);
        painter->drawPixmap(icon, iconPixmap(IconName::File, QColor::fromRgb(palette::muted), iconSize,
                                             painter->device()->devicePixelRatioF()));
    }

    QFont sizeFont = option.font;
    sizeFont.setPixelSize(12);
    const QFontMetrics sizeMetrics(sizeFont);
    const QString size = index.data(FileListModel::SizeRole).toString();
    // The size is measured first and gets its full width; the two text lines share what remains
    // and are the ones to be cut.
    const int sizeWidth = sizeMetrics.horizontalAdvance(size);
    const QRect sizeRect(row.right() - sidePadding - sizeWidth, row.top(), sizeWidth, row.height());
    painter->setFont(sizeFont);
    painter->setPen(QColor::fromRgb(palette::muted));
    painter->drawText(sizeRect, Qt::AlignRight | Qt::AlignVCenter, size);

    const int textLeft = row.left() + leadingWidth;
    // With a row from 0 to 399 and a size text 50 wide, the size starts at 337 and the text gets
    // 337 - 12 - 44 = 281 pixels. A very narrow row would give a negative width, hence the floor
    // of 0.
    const int textWidth = std::max(0, sizeRect.left() - 12 - textLeft);
    QFont titleFont = option.font;
    titleFont.setPixelSize(14);
    titleFont.setWeight(QFont::DemiBold);
    QFont subtitleFont = option.font;
    subtitleFont.setPixelSize(12);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics subtitleMetrics(subtitleFont);
    // Both lines are centred as one block: line heights of 19 and 16 make 37 with the gap of 2, so
    // in a row of 52 the title starts 7 pixels down.
    const int blockHeight = titleMetrics.height() + 2 + subtitleMetrics.height();
    const int top = row.top() + (row.height() - blockHeight) / 2;
    painter->setFont(titleFont);
    painter->setPen(QColor::fromRgb(palette::text));
    painter->drawText(QRect(textLeft, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(index.data(FileListModel::RelPathRole).toString(), Qt::ElideRight,
                                              textWidth));
    painter->setFont(subtitleFont);
    painter->setPen(QColor::fromRgb(palette::muted));
    painter->drawText(QRect(textLeft, top + titleMetrics.height() + 2, textWidth, subtitleMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      subtitleMetrics.elidedText(index.data(FileListModel::SubtitleRole).toString(), Qt::ElideMiddle,
                                                 textWidth));

    // The line separates two rows, so the last row has none.
    if (index.row() + 1 < index.model()->rowCount()) {
        painter->setPen(QColor::fromRgb(palette::line));
        painter->drawLine(row.left() + sidePadding, row.bottom(), row.right() - sidePadding, row.bottom());
    }
    painter->restore();
}

FileListView::FileListView(QWidget* parent) : QListView(parent)
{
    setUniformItemSizes(true);
    // Ticks come from the model's SelectedRole, so Qt's own selection is off; the current index
    // still exists, and keyPressEvent works from it.
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    setItemDelegate(new FileListDelegate(this));
}

void FileListView::mousePressEvent(QMouseEvent* event)
{
    // Kept as a persistent index: it follows its row when rows move and turns invalid when the
    // model resets, so a click that straddles a reset matches no row on release.
    pressed_ = indexAt(event->position().toPoint());
    QListView::mousePressEvent(event);
}

void FileListView::mouseReleaseEvent(QMouseEvent* event)
{
    QListView::mouseReleaseEvent(event);
    const QModelIndex released = indexAt(event->position().toPoint());
    const QPersistentModelIndex pressed = pressed_;
    // Cleared before the early returns, so that a press that led to nothing cannot pair with a
    // later release.
    pressed_ = QPersistentModelIndex();
    if (event->button() != Qt::LeftButton || !released.isValid() || released != pressed)
        return;
    if (!released.data(FileListModel::OwnUploadRole).toBool() || !released.data(FileListModel::SelectableRole).toBool())
        return;
    // The path is copied out before a signal is emitted, because a receiver may reset the model,
    // after which the released index no longer stands for this row.
    const QString relPath = released.data(FileListModel::RelPathRole).toString();
    // The target is 6 pixels larger on each side than the drawn box, 30 by 30 instead of 18 by 18.
    // A hit sends the opposite of the value shown now; elsewhere the receiver works out the new
    // value.
    if (FileListDelegate::tickBoxRect(visualRect(released)).adjusted(-6, -6, 6, 6).contains(event->position().toPoint()))
        emit tickChanged(relPath, !released.data(FileListModel::SelectedRole).toBool());
    else
        emit rowToggled(relPath);
}

void FileListView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    // Space follows the same two conditions as a click. When they fail, the key goes on to
    // QListView like any other.
    if (event->key() == Qt::Key_Space && current.isValid() && current.data(FileListModel::OwnUploadRole).toBool() &&
        current.data(FileListModel::SelectableRole).toBool()) {
        emit rowToggled(current.data(FileListModel::RelPathRole).toString());
        return;
    }
    QListView::keyPressEvent(event);
}

}
