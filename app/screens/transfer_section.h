#pragma once

#include <QWidget>

class QBoxLayout;

namespace dovetrail {

class DesktopHomeState;
class DropZone;
class FolderPanel;
class InlineInfo;
class Panel;

// The shared-folder page's content: the add-files panel (drop zone and how drops are handled)
// and the folder panel, side by side in equal widths from 980 wide, stacked below that.
class TransferSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int sideBySideWidth = 980;

    explicit TransferSection(DesktopHomeState& state, QWidget* parent = nullptr);

    void refresh();
    bool sideBySide() const;

    Panel* addFilesPanel() const { return addFiles_; }
    DropZone* dropZone() const { return dropZone_; }
    InlineInfo* workflowInfo() const { return workflow_; }
    FolderPanel* folderPanel() const { return folder_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    DesktopHomeState& state_;
    DropZone* dropZone_;
    InlineInfo* workflow_;
    Panel* addFiles_;
    FolderPanel* folder_;
    QBoxLayout* layout_;
};

TransferSection* buildTransferSection(DesktopHomeState& state, QWidget* parent);

}
