#include "windows/user_pipe.h"

#include <memory>
#include <vector>

#include <sddl.h>

namespace dovetrail {

namespace {

struct LocalFreeDeleter {
    void operator()(void* memory) const { LocalFree(memory); }
};

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

// The user SID of the process's token as text; empty when it cannot be read.
std::wstring tokenUserSid(HANDLE process)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return {};
    const OwnedHandle owned(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0)
        return {};
    std::vector<unsigned char> buffer(size);
    if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        return {};
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid, &text))
        return {};
    const std::unique_ptr<wchar_t, LocalFreeDeleter> freed(text);
    return text;
}

}

std::wstring currentUserSid()
{
    return tokenUserSid(GetCurrentProcess());
}

std::wstring currentUserPipeKey()
{
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    return currentUserSid() + L"." + std::to_wstring(session);
}

HANDLE createUserPipe(const std::wstring& pipePath)
{
    const std::wstring sid = currentUserSid();
    if (sid.empty())
        return INVALID_HANDLE_VALUE;
    // Protected (P): no entry inherited; one entry: the user, every right.
    const std::wstring descriptorText = L"D:P(A;;GA;;;" + sid + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(descriptorText.c_str(), SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        return INVALID_HANDLE_VALUE;
    const std::unique_ptr<void, LocalFreeDeleter> freed(descriptor);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    // Byte mode and unlimited instances, as the program's local server makes its own instances
    // of the same pipe: every instance of a pipe must agree on both.
    return CreateNamedPipeW(pipePath.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
                            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                            PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, &attributes);
}

bool pipeServedBy(HANDLE pipe, const std::wstring& userSid)
{
    ULONG processId = 0;
    if (userSid.empty() || !GetNamedPipeServerProcessId(pipe, &processId))
        return false;
    const OwnedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    return process && tokenUserSid(process.get()) == userSid;
}

}
