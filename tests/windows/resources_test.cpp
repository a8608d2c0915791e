/*
 * Reads the icon group, version block and manifest out of the running test program itself, so they
 * pass only if that program is linked with these resources. The icon and manifest are looked up in
 * the loaded module, while the version block and the manifest's parse go through the program's
 * file path.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include <windows.h>

namespace dovetrail::test {
namespace {

// The layout of an icon group resource (RT_GROUP_ICON).
#pragma pack(push, 2)
struct IconGroupHeader {
    WORD reserved;
    WORD type;
    WORD count;
};
// Packing to 2 keeps an entry at 14 bytes. Default alignment would pad it to 16 for the DWORD, and
// entries[1] would then be read 2 bytes too late.
struct IconGroupEntry {
    BYTE width;
    BYTE height;
    BYTE colorCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytesInResource;
    WORD id;
};
#pragma pack(pop)

std::string resourceText(LPCWSTR name, LPCWSTR type)
{
    HRSRC found = FindResourceW(nullptr, name, type);
    if (!found)
        return {};
    // The memory belongs to the loaded module and is not freed; the bytes are copied by size, as a
    // resource need not end in a zero.
    const auto* data = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
    return std::string(data, SizeofResource(nullptr, found));
}

TEST(ExecutableResources, IconGroup101HoldsFourImagesOf32Bits)
{
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(101), RT_GROUP_ICON);
    ASSERT_NE(found, nullptr);
    const auto* header = static_cast<const IconGroupHeader*>(LockResource(LoadResource(nullptr, found)));
    ASSERT_EQ(header->type, 1);
    ASSERT_EQ(header->count, 4);
    // The entries follow directly after the 6-byte header.
    const auto* entries = reinterpret_cast<const IconGroupEntry*>(header + 1);
    std::set<int> sizes;
    for (int i = 0; i < header->count; ++i) {
        EXPECT_EQ(entries[i].bitCount, 32) << i;
        EXPECT_EQ(entries[i].width, entries[i].height) << i;
        // A width of 256 does not fit in a byte and is stored as 0. Four entries and four
        // different sizes together mean that no size occurs twice.
        sizes.insert(entries[i].width == 0 ? 256 : entries[i].width);
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 32, 48, 256}));

    for (const auto& [width, height] : {std::pair{GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)},
                                        std::pair{GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON)}}) {
        // The system's large and small icon sizes depend on its settings and need not be in the
        // group; LoadImageW then scales an image to fit.
        HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101), IMAGE_ICON, width, height, 0);
        EXPECT_NE(icon, nullptr) << width;
        DestroyIcon(static_cast<HICON>(icon));
    }
}

TEST(ExecutableResources, VersionBlockNamesTheProgram)
{
    wchar_t path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    ASSERT_GT(size, 0u);
    // Used as a plain byte buffer. VerQueryValueW hands back pointers into it, so it must outlive
    // fixed and each value below.
    std::string block(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(0, 1));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(1, 0));
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(0, 1));
    EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(1, 0));

    const std::pair<const wchar_t*, std::wstring> strings[] = {
        {L"FileVersion", L"1.0.0+1"},
        {L"ProductVersion", L"1.0.0+1"},
        {L"FileDescription", L"dovetrail_desktop"},
        {L"InternalName", L"dovetrail_desktop"},
        {L"ProductName", L"dovetrail_desktop"},
        {L"OriginalFilename", L"dovetrail_desktop.exe"},
        {L"CompanyName", L"app.dovetrail"},
    };
    for (const auto& [name, expected] : strings) {
        wchar_t* value = nullptr;
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
        ASSERT_TRUE(VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length)) << name;
        EXPECT_EQ(std::wstring(value), expected);
    }
}

TEST(ExecutableResources, ManifestAsksForPerMonitorV2AndRunsAsInvoker)
{
    const std::string manifest = resourceText(MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_FALSE(manifest.empty());
    // Matched as exact text, so PerMonitorV2 must stand alone in its element; a list of several
    // modes would fail.
    for (const char* part : {">PerMonitorV2</dpiAwareness>", "level=\"asInvoker\"", "uiAccess=\"false\"",
                             "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"})
        EXPECT_NE(manifest.find(part), std::string::npos) << part;

    // A manifest that Windows cannot parse stops the program from starting at all.
    wchar_t path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
    ACTCTXW context{};
    context.cbSize = sizeof(context);
    // Without this flag lpResourceName is ignored and the manifest would not be looked up among
    // the program's resources.
    context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    context.lpSource = path;
    context.lpResourceName = CREATEPROCESS_MANIFEST_RESOURCE_ID;
    HANDLE parsed = CreateActCtxW(&context);
    // CreateActCtxW reports failure with INVALID_HANDLE_VALUE, not null.
    EXPECT_NE(parsed, INVALID_HANDLE_VALUE);
    ReleaseActCtx(parsed);
}

}
}
