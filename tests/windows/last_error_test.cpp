#include "platform/windows/last_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include <windows.h>

namespace dovetrail::test {
namespace {

const std::error_code fallback(EIO, std::generic_category());

std::error_code windowsCode(DWORD code)
{
    return std::error_code(int(code), std::system_category());
}

// A path of this run's own in the temporary folder; whatever is there is removed at the end.
class TemporaryPath {
public:
    explicit TemporaryPath(const std::wstring& name)
    {
        wchar_t folder[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, folder);
        path_ = folder + std::wstring(L"dovetrail-") + std::to_wstring(GetCurrentProcessId()) + L"-" + name;
    }
    ~TemporaryPath()
    {
        SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path_.c_str());
    }
    const wchar_t* get() const { return path_.c_str(); }

private:
    std::wstring path_;
};

HANDLE createFile(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD attributes)
{
    return CreateFileW(path, access, share, nullptr, disposition, attributes, nullptr);
}

// The code the failed open leaves, read as the product reads it; the handle is closed if the open
// unexpectedly succeeded.
std::error_code failedOpenCode(const wchar_t* path, DWORD access)
{
    clearLastWindowsFileError();
    const HANDLE handle = createFile(path, access, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    const std::error_code error = lastWindowsFileError(fallback);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        ADD_FAILURE() << "the open succeeded";
    }
    return error;
}

TEST(LastWindowsError, FailedOpensLeaveTheirCodeInTheWindowsDomain)
{
    // Held open by a handle that shares nothing: another program has it, which is no refusal of rights.
    const TemporaryPath held(L"held.txt");
    const HANDLE holder = createFile(held.get(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const std::error_code sharing = failedOpenCode(held.get(), GENERIC_READ);
    CloseHandle(holder);
    EXPECT_EQ(sharing, windowsCode(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(isWindowsPermissionError(sharing.value()));

    const TemporaryPath missing(L"missing.txt");
    const std::error_code notFound = failedOpenCode(missing.get(), GENERIC_READ);
    EXPECT_EQ(notFound, windowsCode(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(isWindowsPermissionError(notFound.value()));

    // A folder opened as a file: Windows refuses with access denied, whoever asks.
    const TemporaryPath folder(L"folder");
    ASSERT_TRUE(CreateDirectoryW(folder.get(), nullptr));
    const std::error_code denied = failedOpenCode(folder.get(), GENERIC_READ);
    RemoveDirectoryW(folder.get());
    EXPECT_EQ(denied, windowsCode(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(isWindowsPermissionError(denied.value()));
}

TEST(LastWindowsError, ClearedCodesAreNotBlamedOnALaterCall)
{
    const TemporaryPath missing(L"missing.txt");
    ASSERT_EQ(createFile(missing.get(), GENERIC_READ, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL), INVALID_HANDLE_VALUE);
    errno = ENOENT;
    clearLastWindowsFileError();
    EXPECT_EQ(lastWindowsFileError(fallback), fallback);
}

}
}
