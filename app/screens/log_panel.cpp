#include "screens/log_panel.h"

#include "core/desktop_home_state.h"
#include "screens/app_theme.h"
#include "screens/desktop_drag_scroll_behavior.h"
#include "screens/panel.h"
#include "screens/palette.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QTextLayout>
#include <QVBoxLayout>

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
        height += static_cast<int>(std::ceil(line.height()));
    }
    layout.endLayout();
    return height;
}

QString lineText(const QModelIndex& index)
{
    // The layout takes line breaks as this separator.
    QString text = index.data().toString();
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

}

LogLineDelegate::LogLineDelegate(QListView* view) : QStyledItemDelegate(view), view_(view) {}

QSize LogLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int width = std::max(1, view_->viewport()->width() - 2 * sidePadding);
    QTextLayout layout(lineText(index), lineFont(option.font));
    return {width, layOut(layout, width) + 2 * verticalGap};
}

void LogLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const bool marked = option.state & QStyle::State_Selected;
    if (marked)
        painter->fillRect(option.rect, QColor::fromRgb(palette::tint));
    const QRect area = textArea(option.rect);
    QTextLayout layout(lineText(index), lineFont(option.font));
    layOut(layout, area.width());
    painter->setPen(QColor::fromRgb(palette::text));
    layout.draw(painter, area.topLeft());
    if (index.row() + 1 < index.model()->rowCount()) {
        painter->setPen(QColor::fromRgb(palette::line));
        painter->drawLine(option.rect.left() + sidePadding, option.rect.bottom(), option.rect.right() - sidePadding,
                          option.rect.bottom());
    }
    painter->restore();
}

LogListView::LogListView(QWidget* parent) : QListView(parent)
{
    setItemDelegate(new LogLineDelegate(this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    new DesktopDragScrollBehavior(this);
}

QString LogListView::markedText() const
{
    QModelIndexList marked = selectionModel()->selectedRows();
    std::sort(marked.begin(), marked.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList lines;
    for (const QModelIndex& index : marked)
        lines << index.data().toString();
    return lines.join(QLatin1Char('\n'));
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
    if (event->matches(QKeySequence::Copy)) {
        if (const QString text = markedText(); !text.isEmpty())
            QApplication::clipboard()->setText(text);
        return;
    }
    QListView::keyPressEvent(event);
}

LogPanel::LogPanel(DesktopHomeState& state, QWidget* parent)
    : QWidget(parent), state_(state), list_(new LogListView), placeholder_(new QLabel), stack_(new QStackedLayout)
{
    list_->setModel(&model_);

    placeholder_->setText(QStringLiteral("이번 실행 중 앱 작업 메시지가 여기에 표시됩니다."));
    placeholder_->setProperty(toneProperty, "muted");
    placeholder_->setAlignment(Qt::AlignCenter);
    placeholder_->setWordWrap(true);

    auto* body = new QWidget;
    body->setFixedHeight(bodyHeight);
    stack_->setContentsMargins(0, 0, 0, 0);
    body->setLayout(stack_);
    stack_->addWidget(placeholder_);
    stack_->addWidget(list_);
    panel_ = new Panel(IconName::List, body, nullptr, this);
    panel_->setTitle(QStringLiteral("앱 작업 기록"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 24);
    layout->addWidget(panel_);
    layout->addStretch();
    refresh();
}

void LogPanel::refresh()
{
    if (model_.stringList() != state_.activityLog)
        model_.setStringList(state_.activityLog);
    stack_->setCurrentWidget(state_.activityLog.isEmpty() ? static_cast<QWidget*>(placeholder_) : list_);
}

LogPanel* buildLogPanel(DesktopHomeState& state, QWidget* parent)
{
    return new LogPanel(state, parent);
}

}
