#pragma once

#include <QPushButton>

namespace dovetrail {

class ProgressRing;

// A filled button that shows a small white progress ring instead of its label while busy.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    explicit BusyButton(QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setBusy(bool busy);
    bool busy() const { return busy_; }
    ProgressRing* ring() const { return ring_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();

    ProgressRing* ring_;
    QString label_;
    bool busy_ = false;
};

}
