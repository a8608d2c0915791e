#include "screens/transfer_section.h"

#include "core/app_locale.h"
#include "home/desktop_home_state.h"
#include "screens/drop_zone.h"
#include "screens/folder_actions.h"
#include "screens/folder_panel.h"
#include "screens/panel.h"
#include "screens/panel_parts.h"

#include <QBoxLayout>

namespace dovetrail {

TransferSection::TransferSection(DesktopHomeState& state, QWidget* parent)
    : QWidget(parent), state_(state), layout_(new QBoxLayout(QBoxLayout::TopToBottom, this))
{
    const FolderActions actions = folderActions(state);
    auto* addFilesBody = new QWidget;
    dropZone_ = new DropZone(actions.drop, addFilesBody);
    workflow_ = new InlineInfo(IconName::Sync, addFilesBody);
    auto* addFilesLayout = new QVBoxLayout(addFilesBody);
    addFilesLayout->setContentsMargins(0, 0, 0, 0);
    addFilesLayout->setSpacing(12);
    addFilesLayout->addWidget(dropZone_);
    addFilesLayout->addWidget(workflow_);
    addFiles_ = new Panel(IconName::FolderUpload, addFilesBody, nullptr, this);
    folder_ = buildFolderPanel(state, actions, this);

    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(14);
    // Equal stretch gives both panels the same width side by side, and the top alignment keeps
    // each at its own height.
    layout_->addWidget(addFiles_, 1, Qt::AlignTop);
    layout_->addWidget(folder_, 1, Qt::AlignTop);
    refresh();
}

bool TransferSection::sideBySide() const
{
    return layout_->direction() == QBoxLayout::LeftToRight;
}

void TransferSection::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The limit itself counts as wide: 980 puts the panels side by side, 979 stacks them.
    const auto direction = width() >= sideBySideWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (layout_->direction() != direction) {
        layout_->setDirection(direction);
        // Applies the new arrangement now, without waiting for the layout request that Qt would
        // deliver later. The surrounding check skips this on resizes that do not cross the limit.
        layout_->activate();
    }
}

void TransferSection::refresh()
{
    const AppStrings strings = currentAppStrings();
    addFiles_->setTitle(strings.addFiles());
    dropZone_->setState(state_.folder().draggingFiles, state_.folder().localFolderPath);
    workflow_->setContent(strings.process(), strings.dropWorkflow());
    folder_->refresh();
}

TransferSection* buildTransferSection(DesktopHomeState& state, QWidget* parent)
{
    return new TransferSection(state, parent);
}

}
