#pragma once

#include <QFrame>
#include <QPropertyAnimation>
#include <QTimer>

class QGraphicsOpacityEffect;
class QLabel;
class QToolButton;

namespace dovetrail {

// The notice floating above the bottom of the window: it fades in, stays for the usual few seconds
// (a lasting one until dismissed) and fades out, or leaves early when asked to or when its close
// button is pressed. Its text can be selected and copied. It reports closed() once gone.
class NoticeBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int displayMs = 4000;
    static constexpr int fadeMs = 150;

    explicit NoticeBar(QWidget* parent);

    void present(const QString& message, bool lasting = false);
    // Starts the early exit; nothing happens when no notice is on screen or it is leaving.
    void dismiss();
    QString message() const;
    bool showing() const { return showing_; }
    bool lasting() const { return lasting_; }
    QLabel* label() const { return label_; }
    QToolButton* closeButton() const { return close_; }
    // Texts in the language in effect.
    void refresh();

    // Places the bar at the bottom centre of its parent.
    void reposition();

signals:
    void closed();

private:
    QLabel* label_;
    QToolButton* close_;
    QGraphicsOpacityEffect* opacity_;
    QPropertyAnimation fade_;
    QTimer displayTimer_;
    bool showing_ = false;
    bool leaving_ = false;
    bool lasting_ = false;
};

}
