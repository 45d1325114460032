// The program file as the system and Explorer read it: its manifest, its version information, its icon
// group, and no debugging information in it.
#include "platform/win32/ResourceIds.h"

#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Paths relative to this test program's folder (CMakeLists.txt).
std::wstring besideThisProgram(const char* relative) {
    wchar_t module[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::wstring path(module, length);
    path.erase(path.find_last_of(L"\\/") + 1);
    for (const char* c = relative; *c; ++c) path += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
    return path;
}

const std::wstring kProgram = besideThisProgram(FENNELPAD_PROGRAM);
const std::wstring kDebugFile = besideThisProgram(FENNELPAD_DEBUG_FILE);

std::string readAll(const std::wstring& path) {
    std::string bytes;
    if (FILE* in = _wfopen(path.c_str(), L"rb")) {
        char buffer[65536];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, got);
        std::fclose(in);
    }
    return bytes;
}

// The system's own reading of the manifest: the activation context it makes from the program file.
class Manifest : public ::testing::Test {
protected:
    void SetUp() override {
        ACTCTXW request{};
        request.cbSize = sizeof request;
        request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        request.lpSource = kProgram.c_str();
        request.lpResourceName = MAKEINTRESOURCEW(1);  // what CreateProcess reads
        context_ = CreateActCtxW(&request);
        ASSERT_NE(context_, INVALID_HANDLE_VALUE) << "no valid manifest in the program file: " << GetLastError();
    }
    void TearDown() override {
        if (context_ != INVALID_HANDLE_VALUE) ReleaseActCtx(context_);
    }
    std::wstring setting(const wchar_t* space, const wchar_t* name) const {
        wchar_t value[256] = {};
        SIZE_T written = 0;
        if (!QueryActCtxSettingsW(0, context_, space, name, value, std::size(value), &written)) return L"(none)";
        return value;
    }
    HANDLE context_ = INVALID_HANDLE_VALUE;
};

TEST_F(Manifest, AsksForAwarenessOfEachMonitorsDpiFallingBackToTheSystems) {
    EXPECT_EQ(setting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"),
              L"PerMonitorV2, PerMonitor");
    EXPECT_EQ(setting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"), L"true/pm");
}

// Quick-save names beside a deep folder pass MAX_PATH: the system lets them where it allows long paths.
TEST_F(Manifest, DeclaresItselfAwareOfLongPaths) {
    EXPECT_EQ(setting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"longPathAware"), L"true");
}

// The program never asks for an administrator's rights, whatever its name or the system's guesses.
TEST_F(Manifest, RunsWithTheRightsOfTheUserWhoStartsIt) {
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level{};
    SIZE_T needed = 0;
    ASSERT_TRUE(
        QueryActCtxW(0, context_, nullptr, RunlevelInformationInActivationContext, &level, sizeof level, &needed));
    EXPECT_EQ(level.RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
    EXPECT_EQ(level.UiAccess, 0u);
}

TEST_F(Manifest, BringsTheCommonControlsOfVersionSix) {
    ULONG_PTR cookie = 0;
    ASSERT_TRUE(ActivateActCtx(context_, &cookie));
    ACTCTX_SECTION_KEYED_DATA found{};
    found.cbSize = sizeof found;
    const BOOL redirected =
        FindActCtxSectionStringW(FIND_ACTCTX_SECTION_KEY_RETURN_HACTCTX, nullptr,
                                 ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, L"comctl32.dll", &found);
    DeactivateActCtx(0, cookie);
    ASSERT_TRUE(redirected) << "comctl32.dll is not taken from the side-by-side assembly";

    std::vector<char> buffer(4096);
    DWORD index = found.ulAssemblyRosterIndex;
    SIZE_T needed = 0;
    ASSERT_TRUE(QueryActCtxW(0, context_, &index, AssemblyDetailedInformationInActivationContext, buffer.data(),
                             buffer.size(), &needed));
    const auto* assembly = reinterpret_cast<const ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION*>(buffer.data());
    const std::wstring identity(assembly->lpAssemblyEncodedAssemblyIdentity,
                                assembly->ulEncodedAssemblyIdentityLength / sizeof(wchar_t));
    EXPECT_NE(identity.find(L"Microsoft.Windows.Common-Controls"), std::wstring::npos) << identity.c_str();
    EXPECT_NE(identity.find(L"version=\"6.0."), std::wstring::npos) << identity.c_str();
}

// The answer of CompatibilityInformationInActivationContext: a count, then each element's GUID and type
// (1: a supported system), since Windows 10 followed by the highest version tested, 8-byte aligned.
TEST_F(Manifest, NamesWindowsSevenEightEightPointOneAndTenAsSupported) {
    std::vector<char> buffer(1024);
    SIZE_T needed = 0;
    constexpr ULONG kCompatibilityInformation = 6;
    ASSERT_TRUE(QueryActCtxW(0, context_, nullptr, kCompatibilityInformation, buffer.data(), buffer.size(), &needed));
    DWORD count = 0;
    std::memcpy(&count, buffer.data(), sizeof count);
    ASSERT_GT(count, 0u);
    const bool withVersion = needed == 8 + count * 32;
    ASSERT_TRUE(withVersion || needed == 4 + count * 20) << needed << " bytes for " << count;
    const std::size_t first = withVersion ? 8 : 4, stride = withVersion ? 32 : 20;
    std::set<std::wstring> systems;
    for (DWORD i = 0; i < count; ++i) {
        GUID id{};
        DWORD type = 0;
        std::memcpy(&id, buffer.data() + first + i * stride, sizeof id);
        std::memcpy(&type, buffer.data() + first + i * stride + sizeof id, sizeof type);
        if (type != 1) continue;
        wchar_t text[64];
        StringFromGUID2(id, text, 64);
        systems.insert(text);
    }
    EXPECT_EQ(systems, (std::set<std::wstring>{
                           L"{35138B9A-5D96-4FBD-8E2D-A2440225F93A}",  // 7
                           L"{4A2F28E3-53B9-4441-BA9C-D69D4A4A6E38}",  // 8
                           L"{1F676C76-80E1-4239-95BB-83D0F6D0DA78}",  // 8.1
                           L"{8E0F7A12-BFB3-4FE8-B9A5-48FD50A15A9A}",  // 10 and 11
                       }));
}

// What Explorer shows in the file's properties.
TEST(ProgramFile, VersionInformationInJapaneseAndEnglishNamesTheProgramAndItsVersion) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(kProgram.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version information";
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(kProgram.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, FENNELPAD_VERSION_MS);
    EXPECT_EQ(fixed->dwFileVersionLS, FENNELPAD_VERSION_LS);
    EXPECT_EQ(fixed->dwProductVersionMS, FENNELPAD_VERSION_MS);
    EXPECT_EQ(fixed->dwProductVersionLS, FENNELPAD_VERSION_LS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    WORD* languages = nullptr;
    ASSERT_TRUE(
        VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&languages), &length));
    std::vector<std::pair<WORD, WORD>> translations;
    for (UINT i = 0; i + 1 < length / sizeof(WORD); i += 2) translations.emplace_back(languages[i], languages[i + 1]);
    EXPECT_EQ(translations, (std::vector<std::pair<WORD, WORD>>{{0x0411, 1200}, {0x0409, 1200}}));

    auto text = [&](const wchar_t* block, const wchar_t* name) -> std::wstring {
        wchar_t* value = nullptr;
        UINT units = 0;
        const std::wstring path = std::wstring(L"\\StringFileInfo\\") + block + L"\\" + name;
        if (!VerQueryValueW(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &units)) return L"(none)";
        return std::wstring(value, units && value[units - 1] == L'\0' ? units - 1 : units);
    };
    const std::wstring version = L"" FENNELPAD_VERSION;
    struct Block {
        const wchar_t* block;
        const wchar_t* description;
    };
    for (const Block& b : {Block{L"041104B0", L"fennelpad 簡単に保存できるメモ帳"},
                           Block{L"040904B0", L"fennelpad, a memo pad that saves in one click"}}) {
        EXPECT_EQ(text(b.block, L"ProductName"), L"fennelpad") << b.block;
        EXPECT_EQ(text(b.block, L"FileDescription"), b.description) << b.block;
        EXPECT_EQ(text(b.block, L"FileVersion"), version) << b.block;
        EXPECT_EQ(text(b.block, L"ProductVersion"), version) << b.block;
        EXPECT_EQ(text(b.block, L"OriginalFilename"), L"fennelpad.exe") << b.block;
    }
}

#pragma pack(push, 2)
struct GroupEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitsPerPixel;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

// The icon as the system draws it at `size` pixels from one image of the group: its pixels as 0xAARRGGBB, top
// down, or none when the system cannot make an icon of it.
std::vector<std::uint32_t> drawnIcon(const std::string& image, int size) {
    HICON icon =
        CreateIconFromResourceEx(reinterpret_cast<BYTE*>(const_cast<char*>(image.data())),
                                 static_cast<DWORD>(image.size()), TRUE, 0x00030000, size, size, LR_DEFAULTCOLOR);
    if (!icon) return {};
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size);
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = size;
    format.bmiHeader.biHeight = -size;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    ICONINFO info{};
    HDC screen = GetDC(nullptr);
    if (GetIconInfo(icon, &info)) {
        BITMAP colour{};
        if (info.hbmColor && GetObjectW(info.hbmColor, sizeof colour, &colour) && colour.bmWidth == size &&
            colour.bmHeight == size)
            GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(size), pixels.data(), &format, DIB_RGB_COLORS);
        else
            pixels.clear();
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
    } else {
        pixels.clear();
    }
    ReleaseDC(nullptr, screen);
    DestroyIcon(icon);
    return pixels;
}

// The window's and the tray's 16-colour images of 16 and 32 pixels as they are, and every size that Windows
// asks for at 125 to 200 % and Explorer shows drawn at that size, smooth.
TEST(ProgramFile, TheIconGroupHoldsTheSixteenColourImagesAndEachLargerSizeDrawnSmooth) {
    HMODULE file = LoadLibraryExW(kProgram.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(file, nullptr);
    auto resource = [&](LPCWSTR name, LPCWSTR type) -> std::string {
        HRSRC found = FindResourceW(file, name, type);
        if (!found) return {};
        const void* bytes = LockResource(LoadResource(file, found));
        return bytes ? std::string(static_cast<const char*>(bytes), SizeofResource(file, found)) : std::string();
    };
    const std::string group = resource(MAKEINTRESOURCEW(FENNELPAD_ICON), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    ASSERT_GE(group.size(), 6u);
    WORD count = 0;
    std::memcpy(&count, group.data() + 4, sizeof count);
    ASSERT_EQ(group.size(), 6 + count * sizeof(GroupEntry));
    // Width (256 written as 0), colours (0: more than 256), bits per pixel.
    std::set<std::tuple<int, int, int>> images;
    std::map<int, WORD> idOfSize;
    std::map<int, std::string> imageOfSize;
    for (WORD i = 0; i < count; ++i) {
        GroupEntry entry{};
        std::memcpy(&entry, group.data() + 6 + i * sizeof entry, sizeof entry);
        const int size = entry.width ? entry.width : 256;
        EXPECT_EQ(entry.width, entry.height);
        images.emplace(size, entry.colours, entry.bitsPerPixel);
        idOfSize[size] = entry.id;
        const std::string image = resource(MAKEINTRESOURCEW(entry.id), MAKEINTRESOURCEW(3));  // RT_ICON
        EXPECT_EQ(image.size(), entry.bytes) << size << " pixels";
        imageOfSize[size] = image;
        if (size == 256) {
            EXPECT_EQ(image.substr(0, 8), "\x89PNG\r\n\x1a\n") << "the large image is compressed";
        }
    }
    EXPECT_EQ(
        images,
        (std::set<std::tuple<int, int, int>>{
            {16, 16, 4}, {20, 0, 32}, {24, 0, 32}, {32, 16, 4}, {40, 0, 32}, {48, 0, 32}, {64, 0, 32}, {256, 0, 32}}));

    for (const auto& [size, id] : idOfSize) {
        SCOPED_TRACE(std::to_string(size) + " pixels");
        // The image the system takes for an icon of that size (the window's and the tray's of 32 and 16
        // pixels among them) is the one of that size.
        EXPECT_EQ(LookupIconIdFromDirectoryEx(reinterpret_cast<BYTE*>(const_cast<char*>(group.data())), TRUE, size,
                                              size, LR_DEFAULTCOLOR),
                  id);
        const std::vector<std::uint32_t> pixels = drawnIcon(imageOfSize[size], size);
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(size) * size) << "no icon of that size made from it";
        std::set<std::uint32_t> alphas, colours;
        for (const std::uint32_t pixel : pixels) {
            alphas.insert(pixel >> 24);
            if (pixel >> 24) colours.insert(pixel & 0xFFFFFF);
        }
        if (size == 16 || size == 32) {
            // Sixteen colours, each pixel shown or not.
            EXPECT_LE(colours.size(), 16u);
            for (const std::uint32_t alpha : alphas) EXPECT_TRUE(alpha == 0 || alpha == 255) << alpha;
        } else {
            // Drawn for the size: edges of every degree of cover and the colours between.
            const auto partly = std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t pixel) {
                return (pixel >> 24) > 0 && (pixel >> 24) < 255;
            });
            EXPECT_GE(partly, size) << "edges as sharp as a 16-colour image's";
            EXPECT_GT(colours.size(), 16u);
            EXPECT_EQ(pixels.front() >> 24, 0u) << "the corner shows through";
            EXPECT_EQ(pixels[static_cast<std::size_t>(size / 2) * size + size / 3] >> 24, 255u) << "the pad";
        }
    }
    FreeLibrary(file);
}

// The section names, long ones read from the string table after the symbols.
std::vector<std::string> sectionNames(const std::string& file, std::uint32_t* symbolCount = nullptr) {
    std::vector<std::string> names;
    auto at = [&](std::size_t offset, auto value) {
        if (offset + sizeof value <= file.size()) std::memcpy(&value, file.data() + offset, sizeof value);
        return value;
    };
    if (file.size() < 0x40 || file.compare(0, 2, "MZ") != 0) return names;
    const std::uint32_t header = at(0x3C, std::uint32_t{});
    if (file.compare(header, 4, std::string("PE\0\0", 4)) != 0) return names;
    const std::uint16_t sections = at(header + 6, std::uint16_t{});
    const std::uint32_t symbols = at(header + 12, std::uint32_t{}), count = at(header + 16, std::uint32_t{});
    const std::uint16_t optional = at(header + 20, std::uint16_t{});
    if (symbolCount) *symbolCount = count;
    const std::size_t strings = symbols + count * 18;
    for (std::uint16_t i = 0; i < sections; ++i) {
        const std::size_t entry = header + 24 + optional + i * 40;
        if (entry + 8 > file.size()) break;
        std::string name(file.data() + entry, 8);
        name.resize(name.find('\0') == std::string::npos ? 8 : name.find('\0'));
        if (name.size() > 1 && name[0] == '/' && symbols) {
            const std::size_t offset = strings + std::stoul(name.substr(1));
            name = offset < file.size() ? std::string(file.c_str() + offset) : name;
        }
        names.push_back(name);
    }
    return names;
}

// The debugging information is twenty times the program's size; it stays beside the build, named by the
// program file's debug link with its checksum.
TEST(ProgramFile, HasNoDebuggingInformationAndNamesTheFileThatHasIt) {
    const std::string program = readAll(kProgram);
    std::uint32_t symbols = 1;
    const std::vector<std::string> names = sectionNames(program, &symbols);
    ASSERT_FALSE(names.empty()) << "not a program file";
    for (const std::string& name : names) EXPECT_NE(name.rfind(".debug", 0), 0u) << name;
    EXPECT_EQ(symbols, 0u) << "the symbols are stripped too";
    EXPECT_LT(program.size(), 2u << 20);
    EXPECT_NE(std::find(names.begin(), names.end(), ".text"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), ".rsrc"), names.end());

    // The debug link: the file's name, NUL-padded to four bytes, and its CRC-32.
    const std::string kept = readAll(kDebugFile);
    const std::vector<std::string> keptNames = sectionNames(kept);
    EXPECT_NE(std::find(keptNames.begin(), keptNames.end(), ".debug_info"), keptNames.end());
    EXPECT_NE(std::find(keptNames.begin(), keptNames.end(), ".debug_line"), keptNames.end());
    const auto link = std::find(names.begin(), names.end(), ".gnu_debuglink");
    ASSERT_NE(link, names.end());
    // The section's contents, found through its header.
    std::uint32_t header = 0;
    std::memcpy(&header, program.data() + 0x3C, 4);
    std::uint16_t optional = 0;
    std::memcpy(&optional, program.data() + header + 20, 2);
    const std::size_t entry = header + 24 + optional + static_cast<std::size_t>(link - names.begin()) * 40;
    std::uint32_t rawSize = 0, rawOffset = 0;
    std::memcpy(&rawSize, program.data() + entry + 16, 4);
    std::memcpy(&rawOffset, program.data() + entry + 20, 4);
    const std::string contents = program.substr(rawOffset, rawSize);
    EXPECT_EQ(std::string(contents.c_str()), "fennelpad.exe.debug");
    const std::size_t crcAt = (std::string(contents.c_str()).size() + 1 + 3) / 4 * 4;
    ASSERT_GE(contents.size(), crcAt + 4);
    std::uint32_t crc = 0;
    std::memcpy(&crc, contents.data() + crcAt, 4);
    std::uint32_t computed = 0xFFFFFFFFu;
    for (const unsigned char byte : kept) {
        computed ^= byte;
        for (int bit = 0; bit < 8; ++bit) computed = (computed >> 1) ^ (0xEDB88320u & (0u - (computed & 1u)));
    }
    EXPECT_EQ(crc, ~computed) << "the debug link names another build's file";
}

}  // namespace
