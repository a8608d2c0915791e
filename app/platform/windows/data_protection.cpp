/*
 * Encrypts and decrypts byte vectors through DPAPI; both directions lend the input to Windows as a
 * blob, copy the output into a vector and free the system's buffer.
 */
#include "platform/windows/data_protection.h"

#include <windows.h>
#include <dpapi.h>

namespace dovetrail {

namespace {

// An empty vector has no buffer, and a blob without one is refused even when empty.
DATA_BLOB blobOf(const ByteVector& bytes)
{
    static BYTE none = 0;
    // The cast is needed because DATA_BLOB has no const form; DPAPI only reads its input.
    return DATA_BLOB{DWORD(bytes.size()), bytes.empty() ? &none : const_cast<BYTE*>(bytes.data())};
}

}

std::optional<ByteVector> dpapiProtect(const ByteVector& plain)
{
    DATA_BLOB in = blobOf(plain);
    DATA_BLOB out{};
    if (!CryptProtectData(&in, L"Dovetrail", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    ByteVector sealed(out.pbData, out.pbData + out.cbData);
    LocalFree(out.pbData);
    return sealed;
}

std::optional<ByteVector> dpapiUnprotect(const ByteVector& sealed)
{
    DATA_BLOB in = blobOf(sealed);
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    ByteVector plain(out.pbData, out.pbData + out.cbData);
    // LocalFree does not clear memory, so the plain bytes are wiped first.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return plain;
}

}
