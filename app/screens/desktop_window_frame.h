#pragma once

#include <QFrame>
#include <QPointer>

#include <array>
#include <memory>

namespace dovetrail {

class DesktopTitleBar;
class PreferenceStore;

// A strip along an edge or corner of the frameless window that resizes it from there.
class ResizeGrip : public QWidget {
    Q_OBJECT
public:
    ResizeGrip(Qt::Edges edges, QWidget* parent);

    Qt::Edges edges() const { return edges_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    Qt::Edges edges_;
};

// The window's own chrome: a 1-wide border in the line colour around everything, the title bar
// at the top and the content filling the rest. The frameless window keeps resizable edges.
class DesktopWindowFrame : public QFrame {
    Q_OBJECT
public:
    explicit DesktopWindowFrame(std::shared_ptr<PreferenceStore> store, QWidget* parent = nullptr);

    DesktopTitleBar* titleBar() const { return titleBar_; }
    QWidget* content() const { return content_; }
    // Puts the content in place of the one shown; the old one is deleted.
    void setContent(QWidget* content);
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void placeGrips();

    DesktopTitleBar* titleBar_;
    QPointer<QWidget> content_;
    std::array<ResizeGrip*, 8> grips_{};
    QPointer<QWidget> watchedWindow_;
};

}
