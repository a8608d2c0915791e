#include "sync/native_folder_watch.h"

#include "sync/native_folder_watch_backend.h"

namespace dovetrail {

NativeFolderWatch::NativeFolderWatch(std::size_t directoryLimit, QObject* parent)
    : QObject(parent), backend_(makeNativeFolderWatchBackend(*this, directoryLimit))
{
}

// Defined here because unique_ptr can delete Backend only where its full definition is included.
NativeFolderWatch::~NativeFolderWatch() = default;

bool NativeFolderWatch::arm(const QString& folder)
{
    return backend_->arm(folder);
}

void NativeFolderWatch::disarm()
{
    backend_->disarm();
}

bool NativeFolderWatch::armed() const
{
    return backend_->armed();
}

std::size_t NativeFolderWatch::watchedDirectories() const
{
    return backend_->watchedDirectories();
}

bool NativeFolderWatch::coversTree() const
{
    return backend_->coversTree();
}

void NativeFolderWatch::readQueued()
{
    backend_->readQueued();
}

}
