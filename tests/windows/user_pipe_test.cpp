#include "windows/user_pipe.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <string>

namespace dovetrail::test {
namespace {

// A pipe name of the test's own.
std::wstring freshPipePath(const wchar_t* what)
{
    return L"\\\\.\\pipe\\dovetrail-test-" + std::wstring(what) + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-"
           + std::to_wstring(GetTickCount64());
}

struct Handle {
    HANDLE value = INVALID_HANDLE_VALUE;
    ~Handle()
    {
        if (value != INVALID_HANDLE_VALUE && value)
            CloseHandle(value);
    }
};

TEST(UserPipe, NamedByTheUsersSidAndSession)
{
    const std::wstring sid = currentUserSid();
    ASSERT_EQ(sid.rfind(L"S-1-", 0), 0u);
    DWORD session = 0;
    ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &session));
    EXPECT_EQ(currentUserPipeKey(), sid + L"." + std::to_wstring(session));
}

bool runsUnderWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The pipe's first instance takes a name nobody has made; a name that exists, whoever made it
// and however it is opened, is refused.
TEST(UserPipe, FirstInstanceRefusesANameThatExists)
{
    if (runsUnderWine())
        GTEST_SKIP() << "Wine 8 adds an instance to an existing pipe whatever FILE_FLAG_FIRST_PIPE_INSTANCE says";
    const std::wstring path = freshPipePath(L"first");
    Handle own{createUserPipe(path)};
    ASSERT_NE(own.value, INVALID_HANDLE_VALUE) << GetLastError();
    Handle again{createUserPipe(path)};
    EXPECT_EQ(again.value, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));

    const std::wstring taken = freshPipePath(L"taken");
    Handle other{CreateNamedPipeW(taken.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT,
                                  PIPE_UNLIMITED_INSTANCES, 512, 512, 0, nullptr)};
    ASSERT_NE(other.value, INVALID_HANDLE_VALUE);
    Handle refused{createUserPipe(taken)};
    EXPECT_EQ(refused.value, INVALID_HANDLE_VALUE);
}

// Only the user may open the pipe: its access list holds one entry, the user's, and none is
// inherited.
TEST(UserPipe, OnlyTheUserMayOpenIt)
{
    const std::wstring path = freshPipePath(L"acl");
    Handle pipe{createUserPipe(path)};
    ASSERT_NE(pipe.value, INVALID_HANDLE_VALUE);
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetSecurityInfo(pipe.value, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                              &descriptor),
              DWORD(ERROR_SUCCESS));
    const std::unique_ptr<void, decltype(&LocalFree)> freed(descriptor, &LocalFree);
    ASSERT_NE(dacl, nullptr);
    ASSERT_EQ(dacl->AceCount, 1);
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, 0, &ace));
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    wchar_t* text = nullptr;
    ASSERT_TRUE(ConvertSidToStringSidW(const_cast<DWORD*>(&allowed->SidStart), &text));
    EXPECT_EQ(std::wstring(text), currentUserSid());
    LocalFree(text);
}

// A client asks who serves the pipe before it says anything: this process's own pipe is served by
// its user, not by the system account. (Under Wine every process runs as one user, so a pipe of
// another user's process cannot be made here; the system account's SID stands for that user.)
TEST(UserPipe, TellsWhoServesThePipe)
{
    const std::wstring path = freshPipePath(L"served");
    Handle server{createUserPipe(path)};
    ASSERT_NE(server.value, INVALID_HANDLE_VALUE);
    Handle client{CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)};
    ASSERT_NE(client.value, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_TRUE(pipeServedBy(client.value, currentUserSid()));
    EXPECT_FALSE(pipeServedBy(client.value, L"S-1-5-18"));
    EXPECT_FALSE(pipeServedBy(client.value, L""));
}

}
}
