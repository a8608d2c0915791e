/*
 * Draws line icons and the logo as pixmaps from vector shapes. An icon name picks SVG shapes,
 * svgDocument wraps them in a document in the wanted colour, and paintIcon renders that into a
 * rectangle. OutlineIconEngine lets a QIcon do this on demand for its normal and disabled colours,
 * and iconPixmap goes through the same engine but keeps its results in the pixmap cache. The logo
 * has its own path, with a clip for the corners.
 */
#include "screens/icons.h"

#include "screens/palette.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <cmath>

namespace dovetrail {

namespace {

// Outlines on a 24 by 24 grid, stroked 2 wide; "fill" marks the few filled shapes.
const char* outline(IconName name)
{
    // There is no default case, so a compiler that checks enum switches can point out a new icon
    // without an outline.
    switch (name) {
    case IconName::BranchArrow:
        return R"(<path d="M7 4v8a2 2 0 0 0 2 2h10"/><path d="M15 10l4 4-4 4"/>)";
    case IconName::ChevronDown:
        return R"(<path d="M6 9l6 6 6-6"/>)";
    case IconName::Clear:
        return R"(<path d="M6 6l12 12M18 6L6 18"/>)";
    case IconName::CloudDownload:
        return R"(<path d="M8 17H7a4 4 0 0 1-.6-8A6 6 0 0 1 18 10a3.5 3.5 0 0 1-1 7h-1"/>)"
               R"(<path d="M12 11v10M9 18l3 3 3-3"/>)";
    case IconName::CloudOff:
        return R"(<path d="M7 18a4 4 0 0 1-.6-8A6 6 0 0 1 18 10a3.5 3.5 0 0 1-.5 8z"/><path d="M3 3l18 18"/>)";
    case IconName::Delete:
        return R"(<path d="M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13M10 11v5M14 11v5"/>)";
    case IconName::DownloadDone:
        return R"(<path d="M5 20h14"/><path d="M5 11l5 5 9-10"/>)";
    case IconName::Eye:
        return R"(<path d="M2 12s3.6-7 10-7 10 7 10 7-3.6 7-10 7S2 12 2 12z"/><circle cx="12" cy="12" r="3"/>)";
    case IconName::EyeOff:
        return R"(<path d="M2 12s3.6-7 10-7 10 7 10 7-3.6 7-10 7S2 12 2 12z"/><circle cx="12" cy="12" r="3"/>)"
               R"(<path d="M3 3l18 18"/>)";
    case IconName::File:
        return R"(<path d="M6 3h8l5 5v13H6z"/><path d="M14 3v5h5"/>)";
    case IconName::Folder:
        return R"(<path d="M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z"/>)";
    case IconName::FolderFilled:
        return R"(<path fill="@c" d="M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z"/>)";
    case IconName::FolderOpen:
        return R"(<path d="M3 18V6a1 1 0 0 1 1-1h5l2 2h7a1 1 0 0 1 1 1v3"/><path d="M3 19l3-8h16l-3 8z"/>)";
    case IconName::FolderUpload:
        return R"(<path d="M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z"/>)"
               R"(<path d="M12 16v-6M9 12.5l3-3 3 3"/>)";
    case IconName::List:
        return R"(<path d="M6 3h12v18l-3-2-3 2-3-2-3 2z"/><path d="M9 8h6M9 12h6M9 16h3"/>)";
    case IconName::Logout:
        return R"(<path d="M10 4H5v16h5"/><path d="M15 8l4 4-4 4M19 12H9"/>)";
    case IconName::Mail:
        return R"(<rect x="3" y="5" width="18" height="14" rx="2"/><path d="M3 7l9 6 9-6"/>)";
    case IconName::Refresh:
        return R"(<path d="M20 12a8 8 0 1 1-2.4-5.7L20 8.5"/><path d="M20 3.5v5h-5"/>)";
    case IconName::SharedFolder:
        return R"(<path d="M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z"/>)"
               R"(<circle cx="12" cy="11.5" r="1.8"/><path d="M8.8 16.5a3.2 3.2 0 0 1 6.4 0"/>)";
    case IconName::Sync:
        return R"(<path d="M19.5 10A8 8 0 0 0 5.5 7.5L4 9"/><path d="M4 4v5h5"/>)"
               R"(<path d="M4.5 14a8 8 0 0 0 14 2.5L20 15"/><path d="M20 20v-5h-5"/>)";
    case IconName::UploadFile:
        return R"(<path d="M6 3h8l5 5v13H6z"/><path d="M14 3v5h5"/><path d="M12.5 18v-6M10 14.5l2.5-2.5 2.5 2.5"/>)";
    }
    return "";
}

// Strokes take their colour from the root element; a filled shape names its own through the "@c"
// mark, replaced here. QColor::name() gives "#rrggbb" without alpha, so transparency is left to
// paintIcon.
QByteArray svgDocument(IconName name, const QColor& color)
{
    QByteArray shapes(outline(name));
    shapes.replace("@c", color.name().toLatin1());
    return QByteArrayLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" )"
                             R"(stroke-width="2" stroke-linecap="round" stroke-linejoin="round" stroke=")")
           + color.name().toLatin1() + QByteArrayLiteral("\">") + shapes + QByteArrayLiteral("</svg>");
}

void paintIcon(QPainter& painter, const QRectF& rect, IconName name, const QColor& color)
{
    QSvgRenderer renderer(svgDocument(name, color));
    painter.save();
    // The document holds an opaque colour, so alpha is applied as opacity on top of what the
    // painter already has: a half-transparent colour on a painter at 0.5 draws at 0.25. The save
    // and restore around it keep this from reaching later drawing.
    if (color.alphaF() < 1.0)
        painter.setOpacity(painter.opacity() * color.alphaF());
    renderer.render(&painter, rect);
    painter.restore();
}

// Draws the outline at whatever size and scale the control asks for, so icons stay sharp.
class OutlineIconEngine : public QIconEngine {
public:
    OutlineIconEngine(IconName name, QColor color, QColor disabledColor)
        : name_(name), color_(std::move(color)), disabledColor_(std::move(disabledColor))
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // The largest centred square keeps the icon's proportions: a rectangle 30 wide and 20 high
        // gives a side of 20, moved 5 to the right.
        const int side = std::min(rect.width(), rect.height());
        const QRectF square(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0, side,
                            side);
        // The active and selected modes use the normal colour too; the on/off state changes
        // nothing.
        paintIcon(*painter, square, name_, mode == QIcon::Disabled ? disabledColor_ : color_);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // Paints in device pixels: a size of 16 by 16 at scale 2 makes a 32 by 32 pixmap, which counts
    // as 16 by 16 once the ratio is set.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap pixmap(size * scale);
        // A new pixmap has undefined content, so it is cleared before anything is drawn over it.
        pixmap.fill(Qt::transparent);
        {
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            paint(&painter, QRect(QPoint(), pixmap.size()), mode, state);
        }
        // Set after painting, since a ratio set earlier would scale the painter's coordinates and
        // the outline would overrun the pixmap.
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }

    // QIcon clones its engine when a shared icon has to be detached; the copy needs just the name
    // and the two colours.
    QIconEngine* clone() const override { return new OutlineIconEngine(name_, color_, disabledColor_); }

private:
    IconName name_;
    QColor color_;
    QColor disabledColor_;
};

}

QIcon makeIcon(IconName name, const QColor& color, const QColor& disabledColor)
{
    // The QIcon takes ownership of the engine and deletes it.
    return QIcon(new OutlineIconEngine(name, color, disabledColor));
}

QIcon makeIcon(IconName name, const QColor& color)
{
    return makeIcon(name, color, QColor::fromRgb(palette::disabled));
}

QPixmap iconPixmap(IconName name, const QColor& color, int size, qreal devicePixelRatio)
{
    // Rows and buttons repaint often; the outline is rendered once per look.
    const QString key = QStringLiteral("dovetrail-icon-%1-%2-%3-%4")
                            .arg(static_cast<int>(name))
                            .arg(color.rgba())
                            .arg(size)
                            .arg(devicePixelRatio);
    // The key must name everything that changes the look, or two looks would share one pixmap.
    // rgba() includes the alpha, and the disabled colour can stay out because the pixmap is made
    // in normal mode.
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = makeIcon(name, color).pixmap(QSize(size, size), devicePixelRatio);
        // The cache may drop entries or refuse one, so the result is returned from the local
        // pixmap and a later call can simply render again.
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

QPixmap logoPixmap(int size, int cornerRadius, qreal devicePixelRatio)
{
    // Rounds up so that a fractional ratio does not cut the edge: 33 at 1.25 is 41.25, which
    // becomes 42 pixels.
    const int pixels = static_cast<int>(std::ceil(size * devicePixelRatio));
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        // The ratio is not set on the pixmap yet, so the radius is scaled by hand: 8 at ratio 2 is
        // 16 pixels. What lies outside the clip stays transparent.
        clip.addRoundedRect(QRectF(0, 0, pixels, pixels), cornerRadius * devicePixelRatio,
                            cornerRadius * devicePixelRatio);
        painter.setClipPath(clip);
        QSvgRenderer(QStringLiteral(":/dovetrail/logo.svg")).render(&painter, QRectF(0, 0, pixels, pixels));
    }
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

}
