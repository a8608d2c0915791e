#pragma once

#include <QListView>
#include <QPersistentModelIndex>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QWidget>

#include <optional>
#include <utility>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace dovetrail {

class DesktopHomeState;
class Panel;

class LogListView;

// Paints one activity line with a small gap above and below and a thin line between entries;
// lines with line breaks and long lines wrap within the list's width. The part of a line
// selected as text is drawn highlighted, a notice's mark in heavy accent-coloured type.
class LogLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit LogLineDelegate(LogListView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    LogListView* view_;
};

// The log's lines as a list whose lines can be marked (click, Shift or Ctrl with a click, Ctrl+A)
// and copied (Ctrl+C, all marked lines). Dragging sideways across a line selects part of its
// text, dragging up or down scrolls. The context menu's "Copy" and Ctrl+C copy the selected
// text, else the marked lines.
class LogListView : public QListView {
    Q_OBJECT
public:
    explicit LogListView(QWidget* parent = nullptr);

    // The marked lines, in list order, one a line.
    QString markedText() const;
    // The part of a line selected as text; empty when none is.
    QString selectedText() const;
    // What Ctrl+C and "Copy" put on the clipboard: the selected text, else the marked lines.
    QString copyText() const;
    // The selected text's start and length within the line at index, none outside that line.
    std::optional<std::pair<int, int>> selectionIn(const QModelIndex& index) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The text position in the line at index nearest to a point of the viewport.
    int textPositionAt(const QModelIndex& index, QPoint point) const;
    void selectText(const QModelIndex& index, int anchor, int cursor);
    void copyToClipboard() const;

    QPersistentModelIndex textLine_;
    int anchor_ = 0;
    int cursor_ = 0;
    std::optional<QPoint> pressAt_;
};

// Where the mark of a notice stands in a line's text (a QPoint of start and length); absent on
// other lines.
inline constexpr int noticeMarkRole = Qt::UserRole + 1;

// The activity page: its fixed Korean title over the log's lines, newest first, or a placeholder
// while the log is empty. A notice's line carries the mark logNoticeMark after its time. Beside
// the title, where there is a log file, a link opens its folder.
class LogPanel : public QWidget {
    Q_OBJECT
public:
    explicit LogPanel(DesktopHomeState& state, QWidget* parent = nullptr);

    void refresh();

    LogListView* list() const { return list_; }
    QLabel* placeholder() const { return placeholder_; }
    QPushButton* openFolder() const { return openFolder_; }
    Panel* panel() const { return panel_; }

private:
    DesktopHomeState& state_;
    QStandardItemModel model_;
    // The lines as the model shows them, to rebuild it only when they change.
    QStringList shownLines_;
    LogListView* list_;
    QLabel* placeholder_;
    QPushButton* openFolder_;
    QStackedLayout* stack_;
    Panel* panel_;
};

LogPanel* buildLogPanel(DesktopHomeState& state, QWidget* parent);

}
