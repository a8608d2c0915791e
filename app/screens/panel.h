#pragma once

#include "screens/icons.h"

#include <QFrame>

class QLabel;

namespace dovetrail {

// The titled card of the pages: the icon in the accent colour and the title (18, heavy) in the
// header, an optional trailer filling the rest of the header, and the body below.
class Panel : public QFrame {
    Q_OBJECT
public:
    Panel(IconName icon, QWidget* body, QWidget* trailer = nullptr, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QLabel* titleLabel() const { return title_; }
    QWidget* body() const { return body_; }
    QWidget* trailer() const { return trailer_; }

private:
    QLabel* title_;
    QWidget* body_;
    QWidget* trailer_;
};

}
