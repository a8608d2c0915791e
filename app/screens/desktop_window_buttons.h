#pragma once

#include "screens/palette.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

namespace dovetrail {

// One caption button: a flat square whose background and symbol colours follow its colour set
// at rest, under the mouse and while pressed, without animation.
class WindowButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Symbol { Minimize, Maximize, Restore, Close };

    WindowButton(Symbol symbol, const WindowButtonColors& colors, QWidget* parent = nullptr);

    void setSymbol(Symbol symbol);
    Symbol symbol() const { return symbol_; }
    // The background and symbol colours for the button's state now.
    QColor currentBackground() const;
    QColor currentIcon() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Symbol symbol_;
    const WindowButtonColors& colors_;
};

// Minimise, maximise or restore, and close, acting on the top-level window. The middle button's
// symbol follows the window: restore while maximised, maximise otherwise.
class DesktopWindowButtons : public QWidget {
    Q_OBJECT
public:
    explicit DesktopWindowButtons(QWidget* parent = nullptr);

    WindowButton* minimizeButton() const { return minimize_; }
    WindowButton* maximizeButton() const { return maximize_; }
    WindowButton* closeButton() const { return close_; }

    // Maximises a normal window, restores a maximised one, and redraws the symbol.
    void maximizeOrRestore();
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    WindowButton* minimize_;
    WindowButton* maximize_;
    WindowButton* close_;
    QPointer<QWidget> watchedWindow_;
};

}
