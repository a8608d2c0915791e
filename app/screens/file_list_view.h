#pragma once

#include <QListView>
#include <QStyledItemDelegate>

namespace dovetrail {

// Paints one compact file row: a tick box (own uploads) or a file icon, the relative path over
// the subtitle, both cut with an ellipsis, the size at the end and a thin line below.
class FileListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 52;
    static constexpr int leadingWidth = 44;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the tick box of a row in this rectangle sits.
    static QRect tickBoxRect(const QRect& row);
};

// The file list: rows of one height, made only as they scroll into view. A tap on a tick box
// reports the new value; a tap elsewhere on an own upload's row reports a toggle. Nothing is
// reported for other files or while the rows are not selectable (an operation is running).
class FileListView : public QListView {
    Q_OBJECT
public:
    explicit FileListView(QWidget* parent = nullptr);

signals:
    void tickChanged(const QString& relPath, bool selected);
    void rowToggled(const QString& relPath);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPersistentModelIndex pressed_;
};

}
