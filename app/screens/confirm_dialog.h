#pragma once

#include "home/home_view.h"

#include <QDialog>

class QPushButton;

namespace dovetrail {

// A modal yes-or-no question: a plain cancelling button and a filled confirming one.
class ConfirmDialog : public QDialog {
    Q_OBJECT
public:
    explicit ConfirmDialog(const ConfirmationRequest& request, QWidget* parent = nullptr);

    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }

private:
    QPushButton* cancel_;
    QPushButton* confirm_;
};

}
