/*
 * Holds a snapshot of the controller's file list, server listing, selection, member, busy flag and
 * language, and answers the view from that snapshot alone. sync() compares the snapshot with the
 * controller and signals the smallest change that covers the difference: a reset for a new file
 * list, dataChanged for the rest. What data() returns is thus as recent as the last sync().
 */
#include "screens/file_list_model.h"

#include "core/app_locale.h"
#include "home/desktop_home_state.h"
#include "screens/byte_format.h"

namespace dovetrail {

namespace {

// The same shared text, a test that costs nothing per row. A list rebuilt by a rescan carries new
// texts and so counts as changed, which is what a rescan should do.
bool sameText(const QString& a, const QString& b)
{
    // Compares length and buffer address, not characters, so equal texts in separate buffers count
    // as different. The model's own copy keeps its buffer alive, so a new text cannot turn up at
    // the old address and pass for the same one.
    return a.size() == b.size() && a.constData() == b.constData();
}

bool sameFiles(const std::vector<LocalFileEntry>& a, const std::vector<LocalFileEntry>& b)
{
    // Given both end iterators, std::equal also returns false for lists of different length.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const LocalFileEntry& x, const LocalFileEntry& y) {
        return sameText(x.relPath, y.relPath) && sameText(x.folderPrefix, y.folderPrefix) && x.sizeBytes == y.sizeBytes;
    });
}

bool sameRemote(const std::vector<RemoteFileEntry>& a, const std::vector<RemoteFileEntry>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const RemoteFileEntry& x, const RemoteFileEntry& y) {
        return sameText(x.relPath, y.relPath) && x.uploaderId == y.uploaderId;
    });
}

}

FileListModel::FileListModel(QObject* parent) : QAbstractListModel(parent), strings_(languageInEffect()) {}

void FileListModel::sync(const DesktopHomeState& state)
{
    // The files come first, so that the row range signalled at the end is that of the new list.
    if (!sameFiles(files_, state.folder().localFiles)) {
        beginResetModel();
        files_ = state.folder().localFiles;
        endResetModel();
    }
    bool rowsChanged = false;
    if (!sameRemote(remote_, state.folder().remoteFiles)) {
        remote_ = state.folder().remoteFiles;
        uploaderByPath_.clear();
        uploaderByPath_.reserve(static_cast<qsizetype>(remote_.size()));
        // insert() replaces an existing value, which is how the later of two entries with one path
        // wins.
        for (const RemoteFileEntry& file : remote_)
            uploaderByPath_.insert(file.relPath, file.uploaderId);
        rowsChanged = true;
    }
    const AppStrings strings(languageInEffect());
    if (selected_ != state.folder().selectedSyncedPaths || memberId_ != state.session().memberId ||
        busy_ != state.operation().busy || strings_.languageCode() != strings.languageCode()) {
        selected_ = state.folder().selectedSyncedPaths;
        memberId_ = state.session().memberId;
        busy_ = state.operation().busy;
        strings_ = strings;
        rowsChanged = true;
    }
    // An empty list has no row 0 to name. With three files the range is rows 0 to 2, and as no
    // roles are listed, all of them count as changed.
    if (rowsChanged && !files_.empty())
        emit dataChanged(index(0), index(rowCount() - 1));
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children, so a valid parent gets 0.
    return parent.isValid() ? 0 : static_cast<int>(files_.size());
}

bool FileListModel::ownUpload(int row) const
{
    if (!memberId_)
        return false;
    // entry() does not check its range, so the row must exist; data() makes sure of that before
    // calling here.
    const auto found = uploaderByPath_.constFind(entry(row).relPath);
    return found != uploaderByPath_.constEnd() && *found == *memberId_;
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const LocalFileEntry& file = entry(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case RelPathRole:
        return file.relPath;
    case Qt::ToolTipRole:
        return file.fullPath();
    case SubtitleRole:
        return ownUpload(index.row()) ? strings_.syncedByMe(file.fullPath()) : file.fullPath();
    case SizeRole:
        return formatBytes(file.sizeBytes);
    case OwnUploadRole:
        return ownUpload(index.row());
    case SelectedRole:
        return selected_.contains(file.relPath);
    case SelectableRole:
        return !busy_;
    default:
        return {};
    }
}

}
