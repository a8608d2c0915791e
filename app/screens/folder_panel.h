#pragma once

#include "screens/folder_actions.h"
#include "screens/panel.h"

class QLabel;
class QPushButton;
class QStackedLayout;

namespace dovetrail {

class DesktopHomeState;
class ElidedLabel;
class FileListModel;
class FileListView;
class InfoRow;
class ProgressStrip;
class StorageSummaryRow;
class UsageBar;

// The local folder panel: the folder's path and status line in the header, the storage figures,
// the five action buttons with their enabling rules, the running operation's progress and Stop,
// the file count with the selection's clear button, and the file list.
class FolderPanel : public Panel {
    Q_OBJECT
public:
    FolderPanel(DesktopHomeState& state, const FolderActions& actions, QWidget* parent = nullptr);

    void refresh();

    // The folder's path, cut in the middle when long, whole in its tooltip.
    ElidedLabel* pathField() const { return path_; }
    // Opens the folder with the system's file manager; shown while there is a folder.
    QPushButton* openFolderButton() const { return openFolder_; }
    QLabel* statusLabel() const;
    StorageSummaryRow* storageSummary() const { return summary_; }
    InfoRow* accountRow() const { return account_; }
    UsageBar* usageBar() const { return usage_; }
    QPushButton* changeFolderButton() const { return changeFolder_; }
    QPushButton* syncButton() const { return sync_; }
    QPushButton* downloadButton() const { return download_; }
    QPushButton* cleanButton() const { return clean_; }
    QPushButton* deleteSelectedButton() const { return deleteSelected_; }
    ProgressStrip* progressStrip() const { return progress_; }
    QLabel* fileCountLabel() const { return fileCount_; }
    QPushButton* clearSelectionButton() const { return clearSelection_; }
    FileListView* fileList() const { return list_; }
    FileListModel* fileModel() const { return model_; }
    QLabel* emptyLabel() const { return empty_; }

private:
    DesktopHomeState& state_;
    ElidedLabel* path_;
    QPushButton* openFolder_;
    ElidedLabel* status_;
    StorageSummaryRow* summary_;
    InfoRow* account_;
    UsageBar* usage_;
    QPushButton* changeFolder_;
    QPushButton* sync_;
    QPushButton* download_;
    QPushButton* clean_;
    QPushButton* deleteSelected_;
    ProgressStrip* progress_;
    QLabel* fileCount_;
    QPushButton* clearSelection_;
    FileListModel* model_;
    FileListView* list_;
    QLabel* empty_;
    QStackedLayout* listStack_;
};

FolderPanel* buildFolderPanel(DesktopHomeState& state, const FolderActions& actions, QWidget* parent);

}
