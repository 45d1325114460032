// The file-system contract suite on the Windows file system, in a fresh folder below the temporary folder,
// under Wine or Windows. What the system cannot be made to do here goes through the scripted primitives: a
// folder that takes no new file (Wine run by root writes every folder) and a full disk, whose room a write,
// a reservation or a longer length takes beyond what the file holds. Every path the harness uses itself is
// in the long form, since some names in the suite are too long for the short one.
#include "tests/files/FileSystemHarness.h"

#include "platform/win32/Win32FileSystem.h"
#include "platform/win32/Wide.h"
#include "platform/win32/tests/RemoveTree.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <stdexcept>

namespace fennelpad::filetest {
namespace {

std::uint64_t allocatedOf(files::FileHandle file) {
    FILE_STANDARD_INFO info{};
    if (!GetFileInformationByHandleEx(reinterpret_cast<HANDLE>(file), FileStandardInfo, &info, sizeof info)) return 0;
    return static_cast<std::uint64_t>(info.AllocationSize.QuadPart);
}

std::wstring fromUtf8(const std::string& text) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    for (wchar_t& c : out)
        if (c == L'/') c = L'\\';
    return out;
}

std::string toUtf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kShownAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

class Win32Harness : public Harness {
public:
    Win32Harness() : script_(win32::win32Primitives(), allocatedOf), files_(script_) {
        wchar_t temp[MAX_PATH + 1];
        if (GetTempPathW(MAX_PATH + 1, temp) == 0) throw std::runtime_error("no temporary folder");
        for (unsigned n = GetTickCount() ^ (GetCurrentProcessId() << 16); folder_.empty(); ++n) {
            const std::wstring candidate =
                win32::longPath(std::wstring(temp) + L"fennelpad-files-" + std::to_wstring(n));
            if (CreateDirectoryW(candidate.c_str(), nullptr))
                folder_ = candidate;
            else if (GetLastError() != ERROR_ALREADY_EXISTS)
                throw std::runtime_error("cannot make the test's folder");
        }
    }
    ~Win32Harness() override { win32::removeTree(folder_); }

    platform::FileSystem& files() override { return files_; }
    ScriptedPrimitives& script() override { return script_; }
    std::u16string path(const std::string& name) override { return win32::utf16(native(name)); }
    files::NativePath native(const std::string& name) override { return folder_ + L"\\" + fromUtf8(name); }
    bool namesIgnoreCase() override { return true; }
    std::size_t longestName() override { return 255; }

    void put(const std::string& name, const std::string& bytes) override {
        HANDLE file = CreateFileW(native(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << name << ": error " << GetLastError();
        DWORD written = 0;
        EXPECT_TRUE(bytes.empty() ||
                    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
        EXPECT_EQ(written, bytes.size()) << name;
        CloseHandle(file);
    }
    std::string read(const std::string& name) override {
        HANDLE file = CreateFileW(native(name).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return "<missing>";
        LARGE_INTEGER size{};
        GetFileSizeEx(file, &size);
        std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
        DWORD got = 0;
        if (!bytes.empty()) ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
        CloseHandle(file);
        bytes.resize(got);
        return bytes;
    }
    void makeFolder(const std::string& name) override {
        EXPECT_TRUE(CreateDirectoryW(native(name).c_str(), nullptr)) << name << ": error " << GetLastError();
    }
    std::set<std::string> entries(const std::string& folder) override {
        std::set<std::string> names;
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW(((folder.empty() ? folder_ : native(folder)) + L"\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return names;
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..") names.insert(toUtf8(name));
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return names;
    }
    std::string identity(const std::string& name) override {
        HANDLE file = CreateFileW(native(name).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file == INVALID_HANDLE_VALUE) return "<missing>";
        BY_HANDLE_FILE_INFORMATION info{};
        GetFileInformationByHandle(file, &info);
        CloseHandle(file);
        return std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(info.nFileIndexHigh) + ":" +
               std::to_string(info.nFileIndexLow);
    }
    void makeHardLink(const std::string& name, const std::string& existing) override {
        EXPECT_TRUE(CreateHardLinkW(native(name).c_str(), native(existing).c_str(), nullptr))
            << name << ": error " << GetLastError();
    }
    // Wine 8 says it made a link and makes nothing, so only a name that turns out to be a reparse point counts.
    bool makeSymlink(const std::string& name, const std::string& target, bool folder) override {
        const std::wstring at = native(name);
        if (!CreateSymbolicLinkW(
                at.c_str(), fromUtf8(target).c_str(),
                (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
            return false;
        return isSymlink(name);
    }
    bool isSymlink(const std::string& name) override {
        const DWORD attributes = GetFileAttributesW(native(name).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    }
    std::string permissions(const std::string& name) override {
        const DWORD attributes = GetFileAttributesW(native(name).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return "<missing>";
        std::ostringstream out;
        out << std::hex << (attributes & kShownAttributes);
        return out.str();
    }
    void giveUnusualPermissions(const std::string& name) override {
        EXPECT_TRUE(
            SetFileAttributesW(native(name).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED))
            << name;
    }
    void age(const std::string& name, int seconds) override {
        HANDLE file = CreateFileW(native(name).c_str(), FILE_WRITE_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << name;
        FILETIME now{};
        GetSystemTimeAsFileTime(&now);
        ULARGE_INTEGER then{};
        then.LowPart = now.dwLowDateTime;
        then.HighPart = now.dwHighDateTime;
        then.QuadPart -= static_cast<ULONGLONG>(seconds) * 10'000'000u;
        const FILETIME time{then.LowPart, then.HighPart};
        EXPECT_TRUE(SetFileTime(file, nullptr, &time, &time)) << name;
        CloseHandle(file);
    }
    void lockFolder(const std::string& name) override { script_.refuseNewFilesIn(native(name) + L"\\"); }

    // Permissions the harness needs bind through the script, for whoever runs.
    std::string unprivileged(const std::function<std::string()>& body) override { return body(); }

    std::string onSmallDisk(const std::string& name, std::uint64_t bytes, const std::function<void()>& setup,
                            const std::function<std::string()>& body, bool) override {
        makeFolder(name);
        setup();
        const std::uint64_t used = usedBelow(native(name));
        script_.limitRoom(bytes > used ? bytes - used : 0);
        const std::string said = body();
        script_.unlimitedRoom();
        return said;
    }

private:
    // What the files below the folder take, in clusters of 4096 bytes.
    static std::uint64_t usedBelow(const std::wstring& folder) {
        std::uint64_t total = 0;
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return 0;
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                total += 4096 + usedBelow(folder + L"\\" + name);
            } else {
                const std::uint64_t size = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
                total += (size + 4095) / 4096 * 4096;
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return total;
    }

    ScriptedPrimitives script_;
    win32::Win32FileSystem files_;
    std::wstring folder_;
};

}  // namespace

std::unique_ptr<Harness> makeHarness() { return std::make_unique<Win32Harness>(); }

}  // namespace fennelpad::filetest
