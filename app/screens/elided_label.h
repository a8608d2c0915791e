#pragma once

#include <QLabel>

namespace dovetrail {

// A label that keeps to its lines and cuts what does not fit with an ellipsis instead of
// growing. Text that breaks nowhere (paths) wraps anywhere when more than one line is allowed.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr, int maxLines = 1);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int maxLines_;
};

// The text laid out in the width on at most maxLines lines, the last one cut with an ellipsis.
QStringList elideToLines(const QString& text, const QFont& font, int width, int maxLines);

}
