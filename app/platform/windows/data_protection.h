#pragma once

#include <optional>
#include <vector>

namespace dovetrail {

using ByteVector = std::vector<unsigned char>;

// Windows' per-user data protection: only the same user on the same machine can unprotect.
// None when Windows refuses: for unprotect also when the value was changed or is not one of
// ours.
std::optional<ByteVector> dpapiProtect(const ByteVector& plain);
std::optional<ByteVector> dpapiUnprotect(const ByteVector& sealed);

}
