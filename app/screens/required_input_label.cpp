/*
 * Keeps the plain text and the colour apart and rebuilds the rich text from both whenever either
 * changes.
 */
#include "screens/required_input_label.h"

#include "screens/palette.h"

namespace dovetrail {

RequiredInputLabel::RequiredInputLabel(QWidget* parent)
    : QLabel(parent), color_(QColor::fromRgb(palette::muted))
{
    setTextFormat(Qt::RichText);
}

void RequiredInputLabel::setLabel(const QString& text)
{
    label_ = text;
    render();
}

void RequiredInputLabel::setTextColor(const QColor& color)
{
    color_ = color;
    render();
}

void RequiredInputLabel::render()
{
    // Escaping keeps "<" or "&" in a label from being read as markup, and the single arg() call
    // leaves a "%1" inside it untouched.
    setText(QStringLiteral("<span style=\"color:%1\">%2</span><span style=\"color:%3; font-weight:900\"> *</span>")
                .arg(color_.name(), label_.toHtmlEscaped(), QColor::fromRgb(palette::required).name()));
}

}
