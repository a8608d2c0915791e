/*
 * Places a line edit and its label by hand in a widget of fixed height. Text travels both ways
 * between the line edit and the bound input, and changes of text, focus, size or label all end in
 * placeLabel(), which works out the label's look and position anew.
 */
#include "screens/text_field.h"

#include "screens/app_theme.h"
#include "screens/palette.h"
#include "screens/required_input_label.h"

#include <QEvent>

namespace dovetrail {

namespace {

// The box starts below the top so that the floating label can sit on its edge.
constexpr int labelOverhang = 8;
constexpr int boxHeight = 48;
constexpr int floatingLabelPixels = 12;

}

TextField::TextField(TextInput& input, QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), label_(new RequiredInputLabel(this))
{
    setFixedHeight(labelOverhang + boxHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Lets callers such as PasswordAuthCard call setFocus() on the field and land in the line
    // edit.
    setFocusProxy(edit_);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->setContentsMargins(4, 0, 4, 0);
    // White like the box, so the floating label cuts the box's top edge.
    label_->setStyleSheet(QStringLiteral("background: white; border-radius: 2px;"));

    edit_->setText(input.text());
    // textEdited fires for the user's edits but not for setText(), so a value that came from the
    // input is not sent back to it.
    connect(edit_, &QLineEdit::textEdited, &input, &TextInput::setText);
    // Without the comparison each typed character would be set again, and setText() moves the
    // cursor to the end.
    connect(&input, &TextInput::textChanged, edit_, [this](const QString& text) {
        if (edit_->text() != text)
            edit_->setText(text);
    });
    connect(edit_, &QLineEdit::textChanged, this, &TextField::placeLabel);
    connect(edit_, &QLineEdit::returnPressed, this, &TextField::submitted);
    edit_->installEventFilter(this);
    placeLabel();
}

void TextField::setLabel(const QString& text)
{
    label_->setLabel(text);
    edit_->setAccessibleName(text);
    placeLabel();
}

QString TextField::label() const
{
    return label_->label();
}

bool TextField::eventFilter(QObject* watched, QEvent* event)
{
    // The focus has already moved when these events arrive, so hasFocus() gives the new state.
    if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        placeLabel();
    return QWidget::eventFilter(watched, event);
}

void TextField::resizeEvent(QResizeEvent*)
{
    edit_->setGeometry(0, labelOverhang, width(), boxHeight);
    placeLabel();
}

void TextField::placeLabel()
{
    const bool focused = edit_->hasFocus();
    const bool floating = focused || !edit_->text().isEmpty();
    setTextStyle(label_, floating ? floatingLabelPixels : bodyTextPixels);
    label_->setTextColor(QColor::fromRgb(floating && focused ? palette::accent : palette::muted));
    // The positions below need the height at the new text size. A floating label 16 high goes to y
    // = 8 - 8 = 0, centred on the box's top edge; a resting one 20 high goes to 8 + (48 - 20) / 2
    // = 22.
    label_->adjustSize();
    if (floating)
        label_->move(10, labelOverhang - label_->height() / 2);
    else
        label_->move(11, labelOverhang + (boxHeight - label_->height()) / 2);
    label_->raise();
}

}
