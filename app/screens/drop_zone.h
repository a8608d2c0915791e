#pragma once

#include <QFrame>
#include <QStringList>
#include <QVariantAnimation>

#include <functional>
#include <optional>

class QLabel;
class QMimeData;

namespace dovetrail {

class ElidedLabel;

// What the drop zone tells the controller.
struct DropZoneActions {
    std::function<void(bool)> setDraggingFiles;
    std::function<void(QStringList)> importDroppedFiles;
};

// The 220-high target for files dragged from the desktop. Its look follows draggingFiles over
// 160 ms: tinted with an accent border while files hover over it, white otherwise.
class DropZone : public QFrame {
    Q_OBJECT
public:
    static constexpr int animationMs = 160;

    explicit DropZone(DropZoneActions actions, QWidget* parent = nullptr);

    // draggingFiles from the controller; the local folder's path, or none before it is known.
    void setState(bool dragging, const std::optional<QString>& localFolderPath);
    // 0 at rest, 1 fully highlighted; in between while the look changes.
    qreal highlight() const { return highlight_; }

    QLabel* messageLabel() const { return message_; }
    QLabel* pathLabel() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setDragging(bool dragging);

    DropZoneActions actions_;
    QLabel* icon_;
    QLabel* message_;
    ElidedLabel* path_;
    QVariantAnimation animation_;
    qreal highlight_ = 0.0;
    bool dragging_ = false;
};

// The local files a drag carries, as full paths; empty when it carries none.
QStringList localFilesOf(const QMimeData* mime);

}
