#pragma once

#include "screens/text_field.h"

class QAction;

namespace dovetrail {

// A password box: typed characters show as "•" until the eye toggle at its end reveals them.
// The choice belongs to this one field and lasts as long as the field.
class PasswordField : public TextField {
    Q_OBJECT
public:
    PasswordField(TextInput& input, QWidget* parent = nullptr);

    bool obscured() const { return obscured_; }
    QAction* toggle() const { return toggle_; }
    // Re-reads the toggle's tooltip in the language in effect.
    void retranslate();

private:
    void setObscured(bool obscured);

    QAction* toggle_;
    bool obscured_ = true;
};

}
