#include "screens/log_panel.h"

#include "core/activity_line.h"
#include "core/app_locale.h"
#include "core/app_strings.h"
#include "home/desktop_home_state.h"
#include "screens/app_theme.h"
#include "screens/desktop_drag_scroll_behavior.h"
#include "screens/palette.h"
#include "screens/panel.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace dovetrail {

namespace {

constexpr int bodyHeight = 370;
constexpr int verticalGap = 7;
constexpr int sidePadding = 12;
constexpr int linePixels = 13;

QFont lineFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(linePixels);
    return font;
}

// A row 400 wide and 40 high leaves a text area 376 wide and 26 high, starting 12 in and 7 down.
QRect textArea(const QRect& row)
{
    return row.adjusted(sidePadding, verticalGap, -sidePadding, -verticalGap);
}

// Breaks between words where it can and anywhere inside a word too long for a line (a path).
// Returns the height of the laid-out text.
int layOut(QTextLayout& layout, int width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    int height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        // Each line starts at the whole pixel after the one above, so a line height of 15.2 moves
        // the next one down by 16 and the sum can serve directly as a row height.
        height += static_cast<int>(std::ceil(line.height()));
    }
    layout.endLayout();
    return height;
}

// The line's text laid out to the width, a notice's mark set in heavy accent-coloured type.
// Returns the height of the laid-out text.
int layOutLine(QTextLayout& layout, const QModelIndex& index, const QFont& font, int width)
{
    // The layout takes line breaks as this separator.
    QString text = index.data().toString();
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(text);
    layout.setFont(lineFont(font));
    if (const QVariant mark = index.data(noticeMarkRole); mark.isValid()) {
        QTextLayout::FormatRange range;
        range.start = mark.toPoint().x();
        range.length = mark.toPoint().y();
        range.format.setFontWeight(QFont::Bold);
        range.format.setForeground(QColor::fromRgb(palette::accent));
        layout.setFormats({range});
    }
    return layOut(layout, width);
}

// The line as the page shows it: a notice's mark goes after the time.
QString shownLine(const ActivityLine& line, const QString& mark)
{
    if (line.kind == ActivityLine::Kind::ordinary)
        return activityPageLine(line);
    return activityPageTime(line.at) + QStringLiteral("  ") + mark + QLatin1Char(' ') + line.text;
}

}

LogLineDelegate::LogLineDelegate(LogListView* view) : QStyledItemDelegate(view), view_(view) {}

QSize LogLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int width = std::max(1, view_->viewport()->width() - 2 * sidePadding);
    QTextLayout layout;
    return {width, layOutLine(layout, index, option.font, width) + 2 * verticalGap};
}

void LogLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const bool marked = option.state & QStyle::State_Selected;
    if (marked)
        painter->fillRect(option.rect, QColor::fromRgb(palette::tint));
    const QRect area = textArea(option.rect);
    QTextLayout layout;
    layOutLine(layout, index, option.font, area.width());
    painter->setPen(QColor::fromRgb(palette::text));
    QList<QTextLayout::FormatRange> selections;
    if (const auto selected = view_->selectionIn(index)) {
        QTextLayout::FormatRange range;
        range.start = selected->first;
        range.length = selected->second;
        range.format.setBackground(QColor::fromRgb(palette::accent));
        range.format.setForeground(Qt::white);
        selections << range;
    }
    layout.draw(painter, area.topLeft(), selections);
    if (index.row() + 1 < index.model()->rowCount()) {
        painter->setPen(QColor::fromRgb(palette::line));
        painter->drawLine(option.rect.left() + sidePadding, option.rect.bottom(), option.rect.right() - sidePadding,
                          option.rect.bottom());
    }
    painter->restore();
}

LogListView::LogListView(QWidget* parent) : QListView(parent)
{
    // The view does not take ownership of a delegate set on it; the delegate's constructor makes
    // the view its parent, which deletes it.
    setItemDelegate(new LogLineDelegate(this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows can be several lines high, so scrolling by whole items would jump.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    new DesktopDragScrollBehavior(this);
    viewport()->setCursor(Qt::IBeamCursor);
}

QString LogListView::markedText() const
{
    QModelIndexList marked = selectionModel()->selectedRows();
    // The selection model does not promise row order, so the rows are sorted to copy in the order
    // they are shown.
    std::sort(marked.begin(), marked.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList lines;
    for (const QModelIndex& index : marked)
        lines << index.data().toString();
    return lines.join(QLatin1Char('\n'));
}

QString LogListView::selectedText() const
{
    const auto selected = selectionIn(textLine_);
    if (!selected)
        return {};
    return textLine_.data().toString().mid(selected->first, selected->second);
}

// Selected characters take precedence over marked rows, since a left press can mark a row and
// begin a text selection at once.
QString LogListView::copyText() const
{
    const QString selected = selectedText();
    return selected.isEmpty() ? markedText() : selected;
}

std::optional<std::pair<int, int>> LogListView::selectionIn(const QModelIndex& index) const
{
    if (!textLine_.isValid() || index != textLine_ || anchor_ == cursor_)
        return std::nullopt;
    // A drag may run backwards: anchor 9 and cursor 4 give start 4 and length 5. Equal ends were
    // ruled out above and count as no selection.
    return std::pair(std::min(anchor_, cursor_), std::abs(cursor_ - anchor_));
}

int LogListView::textPositionAt(const QModelIndex& index, QPoint point) const
{
    const QRect area = textArea(visualRect(index));
    QTextLayout layout;
    layOutLine(layout, index, font(), area.width());
    const QPointF inside = point - area.topLeft();
    if (inside.y() < 0)
        return 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (inside.y() < line.y() + line.height())
            return line.xToCursor(inside.x());
    }
    return static_cast<int>(layout.text().size());
}

void LogListView::selectText(const QModelIndex& index, int anchor, int cursor)
{
    // The old line is remembered before it is overwritten, because both rows need repainting: one
    // to lose its highlight and one to gain it.
    const QPersistentModelIndex previous = textLine_;
    textLine_ = index;
    anchor_ = anchor;
    cursor_ = cursor;
    if (previous.isValid())
        viewport()->update(visualRect(previous));
    if (textLine_.isValid())
        viewport()->update(visualRect(textLine_));
}

void LogListView::copyToClipboard() const
{
    // With nothing to copy, the clipboard keeps what it had.
    if (const QString text = copyText(); !text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void LogListView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    if (event->button() == Qt::LeftButton) {
        pressAt_ = at;
        const int position = index.isValid() ? textPositionAt(index, at) : 0;
        // Both ends at the same position clear the earlier selection and fix the anchor for a
        // drag. A press below the last row passes an invalid index, which leaves no line selected.
        selectText(index, position, position);
    } else if (index != textLine_) {
        // A right click on another line copies that line, not the text selected elsewhere.
        selectText({}, 0, 0);
    }
    // The base class still handles the press, so rows are marked as in an ordinary list.
    QListView::mousePressEvent(event);
}

// Extends the text selection while the left button is down. The base class is not called then, so
// dragging across rows does not mark them.
void LogListView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !pressAt_) {
        QListView::mouseMoveEvent(event);
        return;
    }
    // Past the drag distance only sideways drags get here (the others scroll the list), so the
    // text selection starts where the scrolling would have.
    const QPoint at = event->position().toPoint();
    const QPoint moved = at - *pressAt_;
    // The distance matters just until a selection exists; after that small moves must count too.
    // With a start distance of 10, a move of 6 across and 3 down is still taken as a click.
    if (!selectionIn(textLine_) && std::max(std::abs(moved.x()), std::abs(moved.y())) < QApplication::startDragDistance())
        return;
    // The selection stays in the line where the press began, even when the pointer is over
    // another.
    if (textLine_.isValid())
        selectText(textLine_, anchor_, textPositionAt(textLine_, at));
}

void LogListView::mouseReleaseEvent(QMouseEvent* event)
{
    // Ends the drag but leaves the text selection in place for copying.
    pressAt_.reset();
    QListView::mouseReleaseEvent(event);
}

void LogListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !index.isValid()) {
        QListView::mouseDoubleClickEvent(event);
        return;
    }
    // The word under the pointer, as text fields select it.
    const QString text = index.data().toString();
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    words.setPosition(std::min(textPositionAt(index, event->position().toPoint()), static_cast<int>(text.size())));
    // In "open file", position 6 is inside "file", so the finder steps back to 5 and the next
    // boundary is 9. Position 5 already starts a word and must not step back, or "file" would lose
    // to the space before it.
    if (!words.boundaryReasons().testFlag(QTextBoundaryFinder::StartOfItem))
        words.toPreviousBoundary();
    const qsizetype start = words.position();
    const qsizetype end = words.toNextBoundary();
    // The finder reports -1 when there is no further boundary, as in an empty line, and then the
    // selection is left alone.
    if (start >= 0 && end > start)
        selectText(index, static_cast<int>(start), static_cast<int>(end));
}

void LogListView::contextMenuEvent(QContextMenuEvent* event)
{
    auto* menu = new QMenu(this);
    // popup returns at once, so the menu has to outlive this call and deletes itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copy = menu->addAction(currentAppStrings().copy(), this, &LogListView::copyToClipboard);
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(!copyText().isEmpty());
    menu->popup(event->globalPos());
}

void LogListView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // Lines wrap to the width, so a new width means new row heights (the list relays itself out
    // only for height changes).
    if (event->size().width() != event->oldSize().width())
        scheduleDelayedItemsLayout();
}

void LogListView::keyPressEvent(QKeyEvent* event)
{
    // Taken before the base class, whose own copy handling would put just the current item on the
    // clipboard.
    if (event->matches(QKeySequence::Copy)) {
        copyToClipboard();
        return;
    }
    QListView::keyPressEvent(event);
}

LogPanel::LogPanel(DesktopHomeState& state, QWidget* parent)
    : QWidget(parent),
      state_(state),
      list_(new LogListView),
      placeholder_(new QLabel),
      openFolder_(new QPushButton),
      stack_(new QStackedLayout)
{
    list_->setModel(&model_);

    placeholder_->setText(fixedTexts::logPlaceholder);
    placeholder_->setProperty(toneProperty, "muted");
    placeholder_->setAlignment(Qt::AlignCenter);
    placeholder_->setWordWrap(true);

    auto* body = new QWidget;
    body->setFixedHeight(bodyHeight);
    stack_->setContentsMargins(0, 0, 0, 0);
    body->setLayout(stack_);
    stack_->addWidget(placeholder_);
    stack_->addWidget(list_);
    openFolder_->setProperty(kindProperty, "text");
    openFolder_->setCursor(Qt::PointingHandCursor);
    openFolder_->setVisible(!state_.services().logDirectory.isEmpty());
    connect(openFolder_, &QPushButton::clicked, this, [this] { state_.openLogFolder(); });
    auto* trailer = new QWidget;
    auto* trailerLayout = new QHBoxLayout(trailer);
    trailerLayout->setContentsMargins(0, 0, 0, 0);
    trailerLayout->addStretch(1);
    trailerLayout->addWidget(openFolder_);

    panel_ = new Panel(IconName::List, body, trailer, this);
    panel_->setTitle(fixedTexts::logTitle);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 24);
    layout->addWidget(panel_);
    layout->addStretch();
    refresh();
}

void LogPanel::refresh()
{
    const QString mark = QLatin1Char('[') + currentAppStrings().logNoticeMark() + QLatin1Char(']');
    QStringList lines;
    for (const ActivityLine& line : state_.activityLog())
        lines << shownLine(line, mark);
    if (lines != shownLines_) {
        shownLines_ = lines;
        model_.clear();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            auto* item = new QStandardItem(lines.at(i));
            item->setEditable(false);
            if (state_.activityLog().at(i).kind == ActivityLine::Kind::notice)
                item->setData(QPoint(static_cast<int>(lines.at(i).indexOf(mark)), static_cast<int>(mark.size())),
                              noticeMarkRole);
            model_.appendRow(item);
        }
    }
    stack_->setCurrentWidget(state_.activityLog().isEmpty() ? static_cast<QWidget*>(placeholder_) : list_);
    openFolder_->setText(currentAppStrings().openLogFolder());
}

LogPanel* buildLogPanel(DesktopHomeState& state, QWidget* parent)
{
    return new LogPanel(state, parent);
}

}
