#pragma once

#include <QObject>
#include <QPoint>

#include <optional>

class QAbstractScrollArea;

namespace dovetrail {

// Lets the user scroll a list by dragging it with the mouse, a pen or a finger (pens and fingers
// reach widgets as mouse input), besides the wheel, the trackpad and the scroll bar. A press
// without movement stays a click; once the pointer has moved past the drag distance the list
// follows it and the release is not a click. A drag that starts sideways is left to the list
// itself (the log selects text with it).
class DesktopDragScrollBehavior : public QObject {
    Q_OBJECT
public:
    explicit DesktopDragScrollBehavior(QAbstractScrollArea* area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractScrollArea* area_;
    QObject* viewport_;
    std::optional<QPoint> pressAt_;
    int startValue_ = 0;
    bool dragging_ = false;
};

}
