#pragma once

#include "screens/icons.h"

#include <QAbstractButton>

#include <array>

namespace dovetrail {

// One section of the signed-in window.
struct NavItem {
    QString identifier;
    IconName icon;
};

// The two sections in their order: 0 the shared folder ("transfer"), 1 the activity log ("logs").
const std::array<NavItem, 2>& navItems();

// A section button: the item's icon and label in heavy type, filled with the accent colour when
// selected. In the rail it spans the full width; in compact form it is as wide as its content.
class NavButton : public QAbstractButton {
    Q_OBJECT
public:
    NavButton(NavItem item, bool compact, QWidget* parent = nullptr);

    const NavItem& item() const { return item_; }
    bool selected() const { return selected_; }
    void setSelected(bool selected);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    NavItem item_;
    bool compact_;
    bool selected_ = false;
};

// The logo as the brand in the narrow window's bar.
class BrandMark : public QWidget {
    Q_OBJECT
public:
    explicit BrandMark(bool compact, QWidget* parent = nullptr);

    bool compact() const { return compact_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool compact_;
};

}
