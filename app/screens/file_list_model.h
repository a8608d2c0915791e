#pragma once

#include "core/app_strings.h"
#include "sync/local_file_entry.h"
#include "sync/remote_file_entry.h"

#include <QAbstractListModel>
#include <QHash>
#include <QSet>

#include <optional>
#include <vector>

namespace dovetrail {

class DesktopHomeState;

// The local files as rows for the file list. It keeps a shallow copy of the controller's list
// (the texts are shared, not copied) so that a redraw can tell cheaply whether the list itself
// changed: only a new list resets the model; a new selection, server listing or busy state only
// repaints the rows on screen.
class FileListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        RelPathRole = Qt::UserRole + 1,
        SubtitleRole,
        SizeRole,
        OwnUploadRole,
        SelectedRole,
        SelectableRole,
    };

    explicit FileListModel(QObject* parent = nullptr);

    // Takes over what the controller holds now.
    void sync(const DesktopHomeState& state);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Whether the row's file is an upload of the signed-in member.
    bool ownUpload(int row) const;
    const LocalFileEntry& entry(int row) const { return files_[static_cast<size_t>(row)]; }

private:
    std::vector<LocalFileEntry> files_;
    std::vector<RemoteFileEntry> remote_;
    // Uploader of each server path; the later entry wins where two share a path.
    QHash<QString, qint64> uploaderByPath_;
    QSet<QString> selected_;
    std::optional<qint64> memberId_;
    bool busy_ = false;
    AppStrings strings_;
};

}
