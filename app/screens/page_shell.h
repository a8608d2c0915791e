#pragma once

#include <QScrollArea>

#include <vector>

namespace dovetrail {

// A page's vertically scrolling body: the children in a column with an inner margin of 18 left,
// 14 top, 18 right and 24 bottom.
QScrollArea* pageShell(const std::vector<QWidget*>& children, QWidget* parent = nullptr);

}
