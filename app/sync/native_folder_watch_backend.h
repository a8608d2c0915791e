#pragma once

#include "sync/native_folder_watch.h"

#include <cstddef>
#include <memory>

namespace dovetrail {

// What each platform's source file provides behind NativeFolderWatch; it reports through the
// owner's signals.
class NativeFolderWatch::Backend {
public:
    virtual ~Backend() = default;
    virtual bool arm(const QString& folder) = 0;
    virtual void disarm() = 0;
    virtual bool armed() const = 0;
    virtual std::size_t watchedDirectories() const = 0;
    // Whether a change anywhere below the folder is reported (NativeFolderWatch::coversTree).
    virtual bool coversTree() const { return armed(); }
    // Clears the changes the system has queued (NativeFolderWatch::readQueued), where it can.
    virtual void readQueued() {}
};

std::unique_ptr<NativeFolderWatch::Backend> makeNativeFolderWatchBackend(NativeFolderWatch& owner,
                                                                         std::size_t directoryLimit);

}
