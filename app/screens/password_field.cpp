/*
 * Adds an eye action to the inherited line edit and switches its echo mode. The flag, echo mode,
 * icon and tooltip change together in setObscured(), so they stay in step.
 */
#include "screens/password_field.h"

#include "core/app_locale.h"
#include "screens/icons.h"
#include "screens/palette.h"

#include <QAction>

namespace dovetrail {

PasswordField::PasswordField(TextInput& input, QWidget* parent) : TextField(input, parent)
{
    toggle_ = edit()->addAction(QIcon(), QLineEdit::TrailingPosition);
    connect(toggle_, &QAction::triggered, this, [this] { setObscured(!obscured_); });
    // The flag is already true; the call applies it to the line edit and gives the still empty
    // action its icon.
    setObscured(true);
}

void PasswordField::setObscured(bool obscured)
{
    obscured_ = obscured;
    edit()->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
    toggle_->setIcon(makeIcon(obscured ? IconName::Eye : IconName::EyeOff, QColor::fromRgb(palette::muted)));
    retranslate();
}

void PasswordField::retranslate()
{
    const AppStrings strings = currentAppStrings();
    toggle_->setToolTip(obscured_ ? strings.showPassword() : strings.hidePassword());
    toggle_->setText(toggle_->toolTip());
}

}
