#pragma once

#include <QLabel>

namespace dovetrail {

// A label that keeps to its lines and cuts what does not fit with an ellipsis instead of
// growing. Text that breaks nowhere (paths) wraps anywhere when more than one line is allowed.
// A path's label (Qt::ElideMiddle) cuts within the path instead, keeping its last folder's name.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr, int maxLines = 1);

    void setElideMode(Qt::TextElideMode mode);
    // The lines as the label draws them in its present width.
    QStringList shownLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int maxLines_;
    Qt::TextElideMode elideMode_ = Qt::ElideRight;
};

// The path as it fits in the width: whole, or its start and its last folder whole with an
// ellipsis between them, or, when the last folder alone does not fit, cut in the middle.
QString elidePath(const QString& path, const QFontMetrics& metrics, int width);

// The text laid out in the width on at most maxLines lines, the last one cut with an ellipsis where
// the mode says.
QStringList elideToLines(const QString& text, const QFont& font, int width, int maxLines,
                         Qt::TextElideMode mode = Qt::ElideRight);

}
