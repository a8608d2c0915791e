#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace dovetrail {

// The line icons of the screens, drawn from vector outlines in any colour and size.
enum class IconName {
    BranchArrow,
    ChevronDown,
    Clear,
    CloudDownload,
    CloudOff,
    Delete,
    DownloadDone,
    Eye,
    EyeOff,
    File,
    Folder,
    FolderFilled,
    FolderOpen,
    FolderUpload,
    List,
    Logout,
    Mail,
    Refresh,
    SharedFolder,
    Sync,
    UploadFile,
};

// An icon in this colour, and in the disabled colour when its control is disabled.
QIcon makeIcon(IconName name, const QColor& color, const QColor& disabledColor);
QIcon makeIcon(IconName name, const QColor& color);
QPixmap iconPixmap(IconName name, const QColor& color, int size, qreal devicePixelRatio);

// The application's logo at this size with rounded corners.
QPixmap logoPixmap(int size, int cornerRadius, qreal devicePixelRatio);

}
