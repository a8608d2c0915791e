/*
 * Stacks the given widgets in a column inside a frameless scroll area, whose page follows the
 * viewport's width. The children become owned by that page, and so by the returned scroll area.
 */
#include "screens/page_shell.h"

#include <QVBoxLayout>

namespace dovetrail {

QScrollArea* pageShell(const std::vector<QWidget*>& children, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("PageBackground"));
    page->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(18, 14, 18, 24);
    layout->setSpacing(14);
    for (QWidget* child : children)
        layout->addWidget(child);
    // Takes up spare height when the viewport is taller than the content, keeping the children
    // together at the top.
    layout->addStretch();
    scroll->setWidget(page);
    return scroll;
}

}
