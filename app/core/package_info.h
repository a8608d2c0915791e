#pragma once

#include <QString>

#include <functional>

namespace dovetrail {

struct PackageInfo {
    QString version;
    QString buildNumber;
};

// Reads the application's version; may throw when the information is unavailable.
using PackageInfoSource = std::function<PackageInfo()>;

// The version and build number this program was built with.
PackageInfo builtPackageInfo();

}
