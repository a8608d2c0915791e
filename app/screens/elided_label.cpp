/*
 * Fits text into a given width and number of lines, and paints the result in a label.
 * elideToLines() wraps the text and cuts the last allowed line; in middle mode that cut goes
 * through elidePath(), which tries to keep the last folder's name. The label works its lines out
 * anew at each paint, so they follow its width, font and text without stored state.
 */
#include "screens/elided_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace dovetrail {

namespace {

QString elideLine(const QString& text, const QFontMetrics& metrics, int width, Qt::TextElideMode mode)
{
    return mode == Qt::ElideMiddle ? elidePath(text, metrics, width) : metrics.elidedText(text, mode, width);
}

}

QString elidePath(const QString& path, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    // Either kind of separator counts, whichever comes later; with neither, cut is -1 and the
    // plain middle cut below is used.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    // The separator stays with the last part: "/data/work/photos" gives "/photos", so a shortened
    // path can read "/data/w…/photos".
    const QString last = cut >= 0 ? path.mid(cut) : QString();
    const QString ellipsis(QChar(0x2026));
    const int room = width - metrics.horizontalAdvance(last) - metrics.horizontalAdvance(ellipsis);
    if (last.isEmpty() || room <= 0)
        return metrics.elidedText(path, Qt::ElideMiddle, width);
    // The start of the path as far as it fits, then the last folder whole.
    QString start = path.left(cut);
    // The start may shrink to nothing, which leaves the ellipsis and the last folder.
    while (!start.isEmpty() && metrics.horizontalAdvance(start) > room)
        start.chop(1);
    return start + ellipsis + last;
}

QStringList elideToLines(const QString& text, const QFont& font, int width, int maxLines,
                         Qt::TextElideMode mode)
{
    const QFontMetrics metrics(font);
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (maxLines <= 1 || width <= 0)
        return {elideLine(flat, metrics, std::max(width, 0), mode)};

    QTextLayout layout(flat, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The last allowed line takes all the remaining text, not just its own wrapped share.
        // Otherwise it would always fit and no ellipsis would show that something was cut.
        if (lines.size() == maxLines - 1) {
            lines << elideLine(flat.mid(line.textStart()), metrics, width, mode);
            break;
        }
        lines << flat.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

ElidedLabel::ElidedLabel(QWidget* parent, int maxLines) : QLabel(parent), maxLines_(maxLines)
{
    // Ignoring the width hint lets the layout make the label narrower than its text; the height
    // stays fixed at the hint.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    elideMode_ = mode;
    update();
}

QSize ElidedLabel::sizeHint() const
{
    // Room for every allowed line, so the layout does not jump when the text changes.
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    return {metrics.horizontalAdvance(text()) + margins.left() + margins.right(),
            metrics.height() * maxLines_ + margins.top() + margins.bottom()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

QStringList ElidedLabel::shownLines() const
{
    return elideToLines(text(), font(), contentsRect().width(), maxLines_, elideMode_);
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    const QRect area = contentsRect();
    const QFontMetrics metrics(font());
    const QStringList lines = shownLines();
    const int blockHeight = metrics.height() * static_cast<int>(lines.size());
    int y = area.top();
    // Centres the lines actually shown: two lines of 15 in an area of 40 start 5 below its top.
    // Without this flag they start at the top.
    if (alignment() & Qt::AlignVCenter)
        y += (area.height() - blockHeight) / 2;
    for (const QString& line : lines) {
        painter.drawText(QRect(area.left(), y, area.width(), metrics.height()),
                         (alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, line);
        y += metrics.height();
    }
}

}
