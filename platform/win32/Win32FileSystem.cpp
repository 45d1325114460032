#include "platform/win32/Win32FileSystem.h"

#include "platform/files/FileRules.h"
#include "platform/win32/Wide.h"

#include <windows.h>
#include <aclapi.h>
#include <ntsecapi.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace fennelpad::win32 {

namespace {

using platform::Failure;

std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::string reason(DWORD error) {
    wchar_t* message = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::wstring text = length && message ? std::wstring(message, length) : std::wstring();
    if (message) LocalFree(message);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
    return "error " + std::to_string(error) + (text.empty() ? "" : " (" + utf8(text) + ")");
}

[[noreturn]] void fail(const char* what, const std::wstring& path, DWORD error) {
    throw Failure(std::string(what) + " \"" + utf8(path) + "\": " + reason(error));
}

// A NUL would cut the path short and name some other file.
std::wstring native(const std::u16string& path) {
    if (path.find(u'\0') != std::u16string::npos) throw Failure("the path contains a NUL character");
    if (path.empty()) throw Failure("the path is empty");
    return longPath(wide(path));
}

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (valid()) CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }

private:
    HANDLE handle_;
};

bool isMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
           error == ERROR_BAD_PATHNAME || error == ERROR_BAD_NETPATH || error == ERROR_BAD_NET_NAME ||
           error == ERROR_INVALID_DRIVE || error == ERROR_NOT_READY || error == ERROR_CANT_RESOLVE_FILENAME;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The attributes of the name itself; nullopt when nothing has that name.
std::optional<DWORD> ownAttributes(const std::wstring& name) {
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return attributes;
    const DWORD error = GetLastError();
    if (isMissing(error)) return std::nullopt;
    fail("cannot look at", name, error);
}

// What a reparse point leads to, opened for its attributes only; an invalid handle when it leads nowhere.
HANDLE openFollowing(const std::wstring& name) {
    return CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

BY_HANDLE_FILE_INFORMATION information(HANDLE file, const std::wstring& name) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) fail("cannot look at", name, GetLastError());
    return info;
}

// The path of the file a symbolic link names, for a temporary beside that file rather than the link.
std::wstring resolved(const std::wstring& name) {
    Handle file(openFollowing(name));
    if (!file.valid()) fail("cannot replace", name, GetLastError());
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(file.get(), path.data(), static_cast<DWORD>(path.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) fail("cannot replace", name, GetLastError());
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length + 1);
    }
}

std::string readUpTo(const std::wstring& name, std::uint64_t limit) {
    Handle file(
        CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) fail("cannot open", name, GetLastError());
    if (GetFileType(file.get()) != FILE_TYPE_DISK) throw Failure("cannot read \"" + utf8(name) + "\": not a file");
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) fail("cannot look at", name, GetLastError());
    const auto length = std::min(static_cast<std::uint64_t>(size.QuadPart), limit);
    std::string buffer;
    try {
        if (length > buffer.max_size()) throw std::bad_alloc();
        buffer.resize(static_cast<std::size_t>(length));
    } catch (const std::exception&) {
        throw Failure("cannot read \"" + utf8(name) + "\": " + std::to_string(length) + " bytes do not fit in memory");
    }
    std::size_t done = 0;
    constexpr std::size_t kChunk = 1u << 30;
    while (done < buffer.size()) {
        DWORD got = 0;
        const DWORD part = static_cast<DWORD>(std::min(buffer.size() - done, kChunk));
        if (!ReadFile(file.get(), buffer.data() + done, part, &got, nullptr)) fail("cannot read", name, GetLastError());
        if (got == 0) break;  // cut short since its length was taken
        done += got;
    }
    buffer.resize(done);
    return buffer;
}

// The name of a file canWrite makes for a moment: "<name>.~<process>-<n>.tmp", of no other process's.
std::wstring probeName(const std::wstring& name, DWORD process, unsigned n) {
    return name + L".~" + std::to_wstring(process) + L"-" + std::to_wstring(n) + L".tmp";
}

std::atomic<unsigned> probeCounter{0};

bool sameName(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() && CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                                        static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool nameTaken(const std::wstring& name, DWORD error) {
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return true;
    // A folder of that name is refused with other codes on some systems.
    return !isMissing(error) && GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// What the name itself (a link there not followed) or what it leads to keeps of its security. Read: it was
// read, or the volume keeps none (FAT); it is no folder when one was asked for.
class Security {
public:
    Security(const std::wstring& name, SECURITY_INFORMATION wanted, bool folder) {
        Handle file(CreateFileW(name.c_str(), READ_CONTROL, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | (folder ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr));
        if (!file.valid()) return;
        if (folder && !(information(file.get(), name).dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return;
        DWORD flags = 0;
        if (GetVolumeInformationByHandleW(file.get(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
            !(flags & FILE_PERSISTENT_ACLS)) {
            read_ = true;
            return;
        }
        read_ = GetSecurityInfo(file.get(), SE_FILE_OBJECT, wanted, &owner_, nullptr, &dacl_, nullptr, &descriptor_) ==
                ERROR_SUCCESS;
        kept_ = read_;
    }
    ~Security() {
        if (descriptor_) LocalFree(descriptor_);
    }
    Security(const Security&) = delete;
    Security& operator=(const Security&) = delete;
    bool read() const { return read_; }
    bool kept() const { return kept_; }
    PSID owner() const { return owner_; }
    PACL dacl() const { return dacl_; }

private:
    bool read_ = false;
    bool kept_ = false;
    PSID owner_ = nullptr;
    PACL dacl_ = nullptr;
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

// ---- the primitives of the file rules (platform/files/FileRules.h) ----

using files::FileHandle;
using files::Kind;
using files::NativeView;
using files::Opened;
using files::Outcome;
using files::Result;
using files::SystemError;

HANDLE handleOf(FileHandle file) { return reinterpret_cast<HANDLE>(file); }
FileHandle fileOf(HANDLE handle) { return reinterpret_cast<FileHandle>(handle); }

Result failed(DWORD error) {
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) return {Outcome::NoRoom, error};
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return {Outcome::NameTaken, error};
    return {Outcome::Failed, error};
}

Result doneOr(BOOL done) { return done ? Result{} : failed(GetLastError()); }

std::int64_t seconds(const FILETIME& time) {
    return static_cast<std::int64_t>(((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) /
                                     10'000'000u);
}

// Who owns the open file, as the bytes of the owner's SID; empty on a volume that keeps no security.
std::string ownerOf(HANDLE file) {
    DWORD flags = 0;
    if (GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
        !(flags & FILE_PERSISTENT_ACLS))
        return {};
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
        return files::kUnknownOwner;
    std::string bytes = owner && IsValidSid(owner) ? std::string(static_cast<const char*>(owner), GetLengthSid(owner))
                                                   : files::kUnknownOwner;
    LocalFree(descriptor);
    return bytes;
}

// What of a file's attributes a replacement takes over (a read-only file is never replaced).
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

files::Facts factsOf(HANDLE file, const std::wstring& name) {
    const BY_HANDLE_FILE_INFORMATION info = information(file, name);
    files::Facts facts;
    facts.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? Kind::Link
                 : (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)   ? Kind::Folder
                                                                        : Kind::File;
    facts.links = info.nNumberOfLinks;
    facts.owner = ownerOf(file);
    facts.written = seconds(info.ftLastWriteTime);
    facts.permissions = info.dwFileAttributes & kKeptAttributes;
    return facts;
}

// A replacement takes the old file's attributes before it takes its place, and keeps its security through
// ReplaceFileW (Wine's keeps neither); a new file takes its folder's security.
class Win32Primitives final : public files::Primitives {
public:
    std::string display(NativeView path) override { return utf8(std::wstring(path)); }
    std::string reason(SystemError error) override { return win32::reason(error); }
    SystemError code(files::Reason reason) override {
        switch (reason) {
            case files::Reason::IsFolder: return ERROR_DIRECTORY;
            case files::Reason::NameTaken: return ERROR_FILE_EXISTS;
            case files::Reason::NoRoom: return ERROR_DISK_FULL;
            case files::Reason::Denied: return ERROR_ACCESS_DENIED;
        }
        return ERROR_INVALID_PARAMETER;
    }
    bool isSeparator(wchar_t c) override { return c == L'\\' || c == L'/'; }
    // A name of a folder on NTFS or FAT; a path in the long form.
    std::size_t longestName() override { return 255; }
    std::size_t longestPath() override { return 32766; }
    std::uint64_t randomNumber() override {
        std::uint64_t number = 0;
        if (RtlGenRandom(&number, sizeof number)) return number;
        // Unique names come from the exclusive create; this only spreads the tries.
        static std::atomic<std::uint64_t> counter{0};
        LARGE_INTEGER now{};
        QueryPerformanceCounter(&now);
        return static_cast<std::uint64_t>(now.QuadPart) ^ (static_cast<std::uint64_t>(GetCurrentProcessId()) << 40) ^
               (++counter * 0x9E3779B97F4A7C15ULL);
    }

    Kind nameKind(NativeView path) override {
        const std::optional<DWORD> attributes = ownAttributes(std::wstring(path));
        if (!attributes) return Kind::None;
        if (*attributes & FILE_ATTRIBUTE_REPARSE_POINT) return Kind::Link;
        return (*attributes & FILE_ATTRIBUTE_DIRECTORY) ? Kind::Folder : Kind::File;
    }

    std::wstring followLink(NativeView path) override { return resolved(std::wstring(path)); }

    files::Facts facts(NativeView path) override {
        const std::wstring name(path);
        constexpr DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
        Handle file(CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL, kShareAll, nullptr, OPEN_EXISTING,
                                flags, nullptr));
        if (file.valid()) return factsOf(file.get(), name);
        // A file whose security this user may not read still has the rest to tell, and an unknown owner.
        const DWORD error = GetLastError();
        if (error != ERROR_ACCESS_DENIED) fail("cannot look at", name, error);
        Handle attributes(
            CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr));
        if (!attributes.valid()) fail("cannot look at", name, GetLastError());
        files::Facts facts = factsOf(attributes.get(), name);
        facts.owner = files::kUnknownOwner;
        return facts;
    }

    files::Facts facts(FileHandle file) override { return factsOf(handleOf(file), L"a new file"); }

    // The system refuses to write a read-only file; Wine run by root would not, so the attribute is
    // honoured here as well.
    Result mayWrite(NativeView path) override {
        const std::optional<DWORD> attributes = ownAttributes(std::wstring(path));
        if (attributes && (*attributes & FILE_ATTRIBUTE_READONLY)) return {Outcome::Failed, ERROR_ACCESS_DENIED};
        return {};
    }

    void listNames(NativeView folder, NativeView prefix, const std::function<void(NativeView)>& each) override {
        WIN32_FIND_DATAW found;
        const std::wstring pattern = std::wstring(folder) + std::wstring(prefix) + L"*";
        HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
        if (search == INVALID_HANDLE_VALUE) return;
        do {
            // The pattern may also match a short name; the long one must begin with the prefix.
            const std::wstring_view name(found.cFileName);
            if (name.size() >= prefix.size() && sameName(name.substr(0, prefix.size()), prefix)) each(name);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }

    // Shared with no one while it is written: another save cannot delete it meanwhile.
    Opened createNew(NativeView path) override {
        const HANDLE created =
            CreateFileW(std::wstring(path).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES | READ_CONTROL, 0, nullptr,
                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created == INVALID_HANDLE_VALUE) return {files::kNoFile, failed(GetLastError())};
        return {fileOf(created), {}};
    }

    Opened createAnonymous(NativeView) override { return {files::kNoFile, {Outcome::Unsupported, 0}}; }

    Opened openForWriting(NativeView path) override {
        const HANDLE opened = CreateFileW(std::wstring(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (opened == INVALID_HANDLE_VALUE) return {files::kNoFile, failed(GetLastError())};
        if (GetFileType(opened) != FILE_TYPE_DISK) {
            CloseHandle(opened);
            return {files::kNoFile, {Outcome::NotAFile, 0}};
        }
        return {fileOf(opened), {}};
    }

    Result writeAt(FileHandle file, std::uint64_t offset, std::string_view bytes) override {
        LARGE_INTEGER at{};
        at.QuadPart = static_cast<LONGLONG>(offset);
        if (!SetFilePointerEx(handleOf(file), at, nullptr, FILE_BEGIN)) return failed(GetLastError());
        constexpr std::size_t kChunk = 1u << 30;
        std::size_t done = 0;
        while (done < bytes.size()) {
            const DWORD part = static_cast<DWORD>(std::min(bytes.size() - done, kChunk));
            DWORD written = 0;
            if (!WriteFile(handleOf(file), bytes.data() + done, part, &written, nullptr)) return failed(GetLastError());
            if (written == 0) return failed(ERROR_WRITE_FAULT);
            done += written;
        }
        return {};
    }

    // The clusters for a longer file are taken without moving its end, which an allocation smaller than
    // the file would. Wine has no such call.
    Result reserve(FileHandle file, std::uint64_t length) override {
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(handleOf(file), &size)) return failed(GetLastError());
        if (length <= static_cast<std::uint64_t>(size.QuadPart)) return {};
        FILE_ALLOCATION_INFO allocation{};
        allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(length);
        if (SetFileInformationByHandle(handleOf(file), FileAllocationInfo, &allocation, sizeof allocation)) return {};
        const DWORD error = GetLastError();
        if (error == ERROR_CALL_NOT_IMPLEMENTED || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ||
            error == ERROR_INVALID_PARAMETER)
            return {Outcome::Unsupported, error};
        return failed(error);
    }

    Result length(FileHandle file, std::uint64_t& length) override {
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(handleOf(file), &size)) return failed(GetLastError());
        length = static_cast<std::uint64_t>(size.QuadPart);
        return {};
    }

    Result setLength(FileHandle file, std::uint64_t length) override {
        LARGE_INTEGER end{};
        end.QuadPart = static_cast<LONGLONG>(length);
        return doneOr(SetFilePointerEx(handleOf(file), end, nullptr, FILE_BEGIN) && SetEndOfFile(handleOf(file)));
    }

    Result flush(FileHandle file) override { return doneOr(FlushFileBuffers(handleOf(file))); }
    Result close(FileHandle file) override { return doneOr(CloseHandle(handleOf(file))); }
    Result givePermissions(FileHandle file, std::uint32_t permissions) override {
        if (permissions == 0) return {};
        FILE_BASIC_INFO basic{};  // times of 0 stay as they are
        basic.FileAttributes = permissions;
        return doneOr(SetFileInformationByHandle(handleOf(file), FileBasicInfo, &basic, sizeof basic));
    }
    std::uint32_t newFilePermissions() override { return 0; }
    std::uint32_t privatePermissions() override { return 0; }

    // A file of another owner that this user may write: only an administrator could give the new file
    // that owner.
    bool giveOwner(FileHandle file, NativeView old) override {
        const std::wstring name(old);
        Handle existing(CreateFileW(name.c_str(), READ_CONTROL, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!existing.valid()) return false;
        const std::string owner = ownerOf(existing.get());
        return owner != files::kUnknownOwner && owner == ownerOf(handleOf(file));
    }

    Result replaceName(NativeView from, NativeView to) override {
        const std::wstring source(from), target(to);
        if (!ownAttributes(target))
            return doneOr(
                MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
        {
            // The name can go only when no program holds the file without delete sharing and we may delete
            // it; otherwise ReplaceFileW would refuse (and Wine's leaves a file of its own behind).
            Handle file(CreateFileW(target.c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
            if (!file.valid()) {
                const DWORD error = GetLastError();
                if (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED) return {Outcome::Refused, error};
                return failed(error);
            }
        }
        if (ReplaceFileW(target.c_str(), source.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
            return {};
        const DWORD error = GetLastError();
        if (ownAttributes(target)) return {Outcome::Refused, error};  // the old file untouched
        // The old file has gone from its name and the new bytes wait under the temporary's.
        if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return {};
        return {Outcome::Stranded, GetLastError()};
    }

    // The system refuses to replace a read-only file; Wine does not, so the attribute is honoured here.
    Result moveOver(NativeView from, NativeView to) override {
        const std::wstring source(from), target(to);
        const std::optional<DWORD> attributes = ownAttributes(target);
        if (attributes && (*attributes & FILE_ATTRIBUTE_READONLY)) return {Outcome::Failed, ERROR_ACCESS_DENIED};
        return doneOr(MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    }

    // Follows no reparse point at the name.
    Result moveToNewName(NativeView from, NativeView to) override {
        const std::wstring source(from), target(to);
        if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return {};
        const DWORD error = GetLastError();
        if (nameTaken(target, error)) return {Outcome::NameTaken, error};
        return failed(error);
    }

    Result nameAnonymous(FileHandle, NativeView) override { return {Outcome::Unsupported, 0}; }
    void remove(NativeView path) override { DeleteFileW(std::wstring(path).c_str()); }
    // Every rename is written through.
    void syncFolder(NativeView) override {}
};

}  // namespace

std::wstring longPath(const std::wstring& path) {
    if (path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\\\.\\", 0) == 0) return path;
    std::wstring full(path.size() + MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) fail("cannot use the path", path, GetLastError());
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length + 1);
    }
    if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) return full;
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return L"\\\\?\\" + full;
    return full;
}

// The user's own SID, and the owner the user's new files get (the Administrators group for an elevated
// administrator).
bool isUsersOwnSid(const void* sid) {
    const auto owner = const_cast<PSID>(sid);
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    bool own = false;
    for (const TOKEN_INFORMATION_CLASS kind : {TokenUser, TokenOwner}) {
        DWORD size = 0;
        GetTokenInformation(token, kind, nullptr, 0, &size);
        std::string buffer(size, '\0');
        if (size == 0 || !GetTokenInformation(token, kind, buffer.data(), size, &size)) continue;
        const PSID sid = kind == TokenUser ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid
                                           : reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
        own = own || EqualSid(owner, sid);
    }
    CloseHandle(token);
    return own;
}

namespace {

// Whether the list lets every user of the machine (Everyone, the authenticated, the local users, the
// interactive ones) make a file in the folder: an allowing entry for one of them that no earlier denying
// entry for it takes back.
bool letsEveryoneAddFiles(const ACL& dacl) {
    GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    for (const WELL_KNOWN_SID_TYPE group :
         {WinWorldSid, WinAuthenticatedUserSid, WinBuiltinUsersSid, WinInteractiveSid}) {
        BYTE sid[SECURITY_MAX_SID_SIZE];
        DWORD size = sizeof sid;
        BYTE world[SECURITY_MAX_SID_SIZE];
        DWORD worldSize = sizeof world;
        if (!CreateWellKnownSid(group, nullptr, sid, &size) ||
            !CreateWellKnownSid(WinWorldSid, nullptr, world, &worldSize))
            continue;
        ACCESS_MASK allowed = 0, denied = 0;
        for (DWORD i = 0; i < dacl.AceCount; ++i) {
            void* entry = nullptr;
            if (!GetAce(const_cast<ACL*>(&dacl), i, &entry)) continue;
            const auto* header = static_cast<const ACE_HEADER*>(entry);
            if (header->AceFlags & INHERIT_ONLY_ACE) continue;
            if (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_DENIED_ACE_TYPE) continue;
            // Both kinds keep the mask and the SID at the same place.
            const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
            const PSID whose = const_cast<DWORD*>(&ace->SidStart);
            if (!EqualSid(whose, sid) && !EqualSid(whose, world)) continue;
            ACCESS_MASK mask = ace->Mask;
            MapGenericMask(&mask, &mapping);
            if (header->AceType == ACCESS_DENIED_ACE_TYPE)
                denied |= mask & ~allowed;
            else
                allowed |= mask & ~denied;
        }
        if (allowed & FILE_ADD_FILE) return true;
    }
    return false;
}

}  // namespace

bool Win32FileSystem::ownedByUser(const std::u16string& path) {
    const std::wstring name = native(path);
    if (GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES) return isMissing(GetLastError());
    const Security security(name, OWNER_SECURITY_INFORMATION, false);
    if (!security.read()) return false;
    return !security.kept() || (security.owner() && isUsersOwnSid(security.owner()));
}

bool Win32FileSystem::writableByEveryone(const std::u16string& path) {
    const Security security(native(path), DACL_SECURITY_INFORMATION, true);
    if (!security.kept()) return false;
    // No list at all lets everyone do anything.
    return !security.dacl() || letsEveryoneAddFiles(*security.dacl());
}

platform::EntryKind Win32FileSystem::entryKind(const std::u16string& path) {
    const std::wstring name = native(path);
    const std::optional<DWORD> attributes = ownAttributes(name);
    if (!attributes) return platform::EntryKind::None;
    DWORD kind = *attributes;
    if (kind & FILE_ATTRIBUTE_REPARSE_POINT) {
        Handle target(openFollowing(name));
        if (!target.valid()) {
            const DWORD error = GetLastError();
            if (isMissing(error)) return platform::EntryKind::None;  // a dangling link
            fail("cannot look at", name, error);
        }
        kind = information(target.get(), name).dwFileAttributes;
    }
    return (kind & FILE_ATTRIBUTE_DIRECTORY) ? platform::EntryKind::Folder : platform::EntryKind::File;
}

platform::EntryKind Win32FileSystem::nameKind(const std::u16string& path) {
    const std::optional<DWORD> attributes = ownAttributes(native(path));
    if (!attributes) return platform::EntryKind::None;
    if (*attributes & FILE_ATTRIBUTE_REPARSE_POINT) return platform::EntryKind::File;
    return (*attributes & FILE_ATTRIBUTE_DIRECTORY) ? platform::EntryKind::Folder : platform::EntryKind::File;
}

void Win32FileSystem::createFolder(const std::u16string& path) {
    const std::wstring name = native(path);
    if (!CreateDirectoryW(name.c_str(), nullptr)) fail("cannot create the folder", name, GetLastError());
}

bool Win32FileSystem::canWrite(const std::u16string& path) {
    const std::wstring name = native(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (attributes & FILE_ATTRIBUTE_READONLY) return false;
        const HANDLE file =
            CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
        CloseHandle(file);
        return true;
    }
    // A folder's permissions are only known by trying: a new file of a name no other process uses, which
    // the system removes as its handle closes. Every step must succeed. (GetTempFileNameW is no such try:
    // under Wine it returns a number for a folder the user may not write, and makes no file.)
    std::wstring folder = name;
    if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring probe = folder + probeName(L"fennelpad-write-test", GetCurrentProcessId(), ++probeCounter);
        const HANDLE file =
            CreateFileW(probe.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            return false;
        }
        const bool closed = CloseHandle(file) != FALSE;
        // A system that kept the file after all is told so, and the file goes.
        const bool gone = GetFileAttributesW(probe.c_str()) == INVALID_FILE_ATTRIBUTES && isMissing(GetLastError());
        if (!gone) DeleteFileW(probe.c_str());
        return closed;
    }
    return false;
}

std::uint64_t Win32FileSystem::fileLength(const std::u16string& path) {
    const std::wstring name = native(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data)) fail("cannot look at", name, GetLastError());
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) fail("cannot take the length of", name, ERROR_DIRECTORY);
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::string Win32FileSystem::readAll(const std::u16string& path) {
    return readUpTo(native(path), std::numeric_limits<std::uint64_t>::max());
}

std::string Win32FileSystem::readStart(const std::u16string& path, std::size_t maxBytes) {
    return readUpTo(native(path), maxBytes);
}

void Win32FileSystem::createNewFile(const std::u16string& path, std::string_view bytes) {
    files::createNewFile(*os_, native(path), bytes);
}

void Win32FileSystem::replaceFile(const std::u16string& path, std::string_view bytes) {
    files::replaceFile(*os_, native(path), bytes);
}

void Win32FileSystem::writePrivateFile(const std::u16string& path, std::string_view bytes) {
    files::writePrivateFile(*os_, native(path), bytes);
}

void Win32FileSystem::removeFile(const std::u16string& path) {
    const std::wstring name = native(path);
    if (DeleteFileW(name.c_str())) return;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
    fail("cannot remove", name, error);
}

void Win32FileSystem::renameToNewName(const std::u16string& from, const std::u16string& to) {
    files::renameToNewName(*os_, native(from), native(to));
}

files::Primitives& win32Primitives() {
    static Win32Primitives primitives;
    return primitives;
}

}  // namespace fennelpad::win32
