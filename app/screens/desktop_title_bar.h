#pragma once

#include <QPoint>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;

namespace dovetrail {

class DesktopWindowButtons;
class LanguageSelector;
class PreferenceStore;

// The height of the application's own caption, as tall as the system's.
int titleBarHeight();

// The logo and the name: pressing and dragging here moves the window, a double click maximises
// or restores it.
class TitleMoveArea : public QWidget {
    Q_OBJECT
public:
    explicit TitleMoveArea(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;

signals:
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QLabel* title_;
    // Where a move by hand started, when the platform cannot move the window itself.
    std::optional<QPoint> manualMoveOffset_;
};

// The caption of the frameless window: move area, language selector, window buttons.
class DesktopTitleBar : public QWidget {
    Q_OBJECT
public:
    explicit DesktopTitleBar(std::shared_ptr<PreferenceStore> store, QWidget* parent = nullptr);

    TitleMoveArea* moveArea() const { return moveArea_; }
    LanguageSelector* languageSelector() const { return languageSelector_; }
    DesktopWindowButtons* windowButtons() const { return windowButtons_; }

    void refresh();

private:
    TitleMoveArea* moveArea_;
    LanguageSelector* languageSelector_;
    DesktopWindowButtons* windowButtons_;
};

}
