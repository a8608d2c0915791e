#pragma once

#include <QWidget>

#include <chrono>
#include <functional>

namespace dovetrail {

// How long a theme change takes to appear.
inline constexpr std::chrono::milliseconds themeTransitionDuration{200};

// Applies a theme change to the root and fades the old look out over it, so a language switch
// does not flash. A root that is not on screen takes the change at once.
void animateThemeChange(QWidget& root, const std::function<void()>& change);

// The fading picture of the old look while a transition runs; none otherwise.
QWidget* themeTransitionOverlay(const QWidget& root);

}
