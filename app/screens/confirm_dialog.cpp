/*
 * Asks one question built from a ConfirmationRequest and reports the answer through QDialog's
 * result: the two buttons lead to accept and reject, and the caller waits for finished.
 */
#include "screens/confirm_dialog.h"

#include "screens/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dovetrail {

ConfirmDialog::ConfirmDialog(const ConfirmationRequest& request, QWidget* parent)
    : QDialog(parent), cancel_(new QPushButton(request.cancelLabel, this)),
      confirm_(new QPushButton(request.confirmLabel, this))
{
    setWindowTitle(request.title);
    setModal(true);

    auto* title = new QLabel(request.title, this);
    setTextStyle(title, 20, QFont::Bold);
    auto* message = new QLabel(request.message, this);
    message->setWordWrap(true);
    setTextStyle(message, bodyTextPixels, QFont::Bold);
    cancel_->setProperty(kindProperty, "text");
    // Buttons in a dialog are auto-default unless told otherwise, and Enter could then trigger
    // one. Both are switched off, so Enter doesn't answer by accident.
    cancel_->setAutoDefault(false);
    confirm_->setProperty(kindProperty, "filled");
    confirm_->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(14);
    layout->addWidget(title);
    layout->addWidget(message);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(cancel_);
    actions->addWidget(confirm_);
    layout->addLayout(actions);
    // 420 for the content plus the left and right margins of 24 each, 468 in all.
    setFixedWidth(420 + 48);

    connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

}
