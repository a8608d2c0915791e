/*
 * Converts the version constants set at build time from UTF-8.
 */
#include "core/package_info.h"

#include "build_config.h"

namespace dovetrail {

PackageInfo builtPackageInfo()
{
    return {QString::fromUtf8(buildConfig::version), QString::fromUtf8(buildConfig::buildNumber)};
}

}
