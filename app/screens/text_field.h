#pragma once

#include "core/text_input.h"

#include <QLineEdit>
#include <QWidget>

namespace dovetrail {

class RequiredInputLabel;

// A text box bound both ways to one of the controller's inputs, with a required-field label
// that rests inside the box while it is empty and floats onto its top edge once the box has
// the focus or holds text.
class TextField : public QWidget {
    Q_OBJECT
public:
    TextField(TextInput& input, QWidget* parent = nullptr);

    void setLabel(const QString& text);
    QString label() const;
    QLineEdit* edit() const { return edit_; }

signals:
    // Enter was pressed in the box.
    void submitted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeLabel();

    QLineEdit* edit_;
    RequiredInputLabel* label_;
};

}
