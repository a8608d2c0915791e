#pragma once

#include <QColor>
#include <QLabel>

namespace dovetrail {

// An input's label followed by a red " *": the field must be filled in.
class RequiredInputLabel : public QLabel {
    Q_OBJECT
public:
    explicit RequiredInputLabel(QWidget* parent = nullptr);

    void setLabel(const QString& text);
    const QString& label() const { return label_; }
    void setTextColor(const QColor& color);

private:
    void render();

    QString label_;
    QColor color_;
};

}
