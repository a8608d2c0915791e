#pragma once

#include <QListView>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QWidget>

class QLabel;
class QStackedLayout;

namespace dovetrail {

class DesktopHomeState;
class Panel;

// Paints one activity line with a small gap above and below and a thin line between entries;
// lines with line breaks and long lines wrap within the list's width.
class LogLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit LogLineDelegate(QListView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QListView* view_;
};

// The log's lines as a list whose lines can be marked (click, Shift or Ctrl with a click, Ctrl+A)
// and copied (Ctrl+C, all marked lines); it scrolls by dragging too.
class LogListView : public QListView {
    Q_OBJECT
public:
    explicit LogListView(QWidget* parent = nullptr);

    // The marked lines, in list order, one a line.
    QString markedText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// The activity page: its fixed Korean title over the log's lines, newest first, or a placeholder
// while the log is empty.
class LogPanel : public QWidget {
    Q_OBJECT
public:
    explicit LogPanel(DesktopHomeState& state, QWidget* parent = nullptr);

    void refresh();

    LogListView* list() const { return list_; }
    QLabel* placeholder() const { return placeholder_; }
    Panel* panel() const { return panel_; }

private:
    DesktopHomeState& state_;
    QStringListModel model_;
    LogListView* list_;
    QLabel* placeholder_;
    QStackedLayout* stack_;
    Panel* panel_;
};

LogPanel* buildLogPanel(DesktopHomeState& state, QWidget* parent);

}
