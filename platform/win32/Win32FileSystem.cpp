#include "platform/win32/Win32FileSystem.h"

#include "platform/win32/Wide.h"

#include <windows.h>
#include <aclapi.h>

#include <algorithm>
#include <atomic>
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
    // The handle is gone afterwards whatever CloseHandle says.
    bool close() {
        const BOOL closed = CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return closed != FALSE;
    }

private:
    HANDLE handle_;
};

void writeAll(HANDLE file, std::string_view bytes, const std::wstring& path) {
    constexpr std::size_t kChunk = 1u << 30;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD part = static_cast<DWORD>(std::min(bytes.size() - done, kChunk));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, part, &written, nullptr)) fail("cannot write", path, GetLastError());
        if (written == 0) fail("cannot write", path, ERROR_WRITE_FAULT);
        done += written;
    }
}

bool isMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
           error == ERROR_BAD_PATHNAME || error == ERROR_BAD_NETPATH || error == ERROR_BAD_NET_NAME ||
           error == ERROR_INVALID_DRIVE || error == ERROR_NOT_READY || error == ERROR_CANT_RESOLVE_FILENAME;
}

std::wstring folderOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return {};
    return path.substr(0, slash + 1);
}

std::wstring nameOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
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

// Over the existing file, which keeps its identity, links, attributes and security; what lies past the
// new end is cut off last, so that a failure leaves no more of the old bytes lost than were overwritten.
void writeInPlace(const std::wstring& name, std::string_view bytes) {
    Handle file(CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) fail("cannot open", name, GetLastError());
    // The room for longer bytes is taken before any old byte is overwritten: a full disk fails here.
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(file.get(), &length)) fail("cannot look at", name, GetLastError());
    if (bytes.size() > static_cast<std::uint64_t>(length.QuadPart)) {
        LARGE_INTEGER end{};
        end.QuadPart = static_cast<LONGLONG>(bytes.size());
        if (!SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) || !SetEndOfFile(file.get()))
            fail("cannot write", name, GetLastError());
        const LARGE_INTEGER start{};
        if (!SetFilePointerEx(file.get(), start, nullptr, FILE_BEGIN)) fail("cannot write", name, GetLastError());
    }
    writeAll(file.get(), bytes, name);
    if (!SetEndOfFile(file.get())) fail("cannot write", name, GetLastError());
    if (!FlushFileBuffers(file.get())) fail("cannot write", name, GetLastError());
    if (!file.close()) fail("cannot write", name, GetLastError());
}

// A save's temporary for the file `target` (a name without folder): "<target>.~<process>-<n>.tmp".
const wchar_t kTemporaryMark[] = L".~";
const wchar_t kTemporaryEnd[] = L".tmp";

std::wstring temporaryName(const std::wstring& target, DWORD process, unsigned n) {
    return target + kTemporaryMark + std::to_wstring(process) + L"-" + std::to_wstring(n) + kTemporaryEnd;
}

bool sameName(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() && CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                                        static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The process id in a temporary's name of the file `target`, or nullopt when the name is anything else.
std::optional<DWORD> temporaryProcess(std::wstring_view name, std::wstring_view target) {
    const std::wstring_view mark = kTemporaryMark, end = kTemporaryEnd;
    if (name.size() < target.size() + mark.size() + end.size() + 3) return std::nullopt;
    if (!sameName(name.substr(0, target.size()), target)) return std::nullopt;
    name.remove_prefix(target.size());
    if (name.substr(0, mark.size()) != mark || !sameName(name.substr(name.size() - end.size()), end))
        return std::nullopt;
    name = name.substr(mark.size(), name.size() - mark.size() - end.size());
    const std::size_t dash = name.find(L'-');
    if (dash == std::wstring_view::npos) return std::nullopt;
    auto digits = [](std::wstring_view part) {
        return !part.empty() && part.size() <= 10 &&
               std::all_of(part.begin(), part.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
    };
    const std::wstring_view process = name.substr(0, dash), counter = name.substr(dash + 1);
    if (!digits(process) || !digits(counter)) return std::nullopt;
    const unsigned long long id = std::stoull(std::wstring(process));
    if (id > std::numeric_limits<DWORD>::max()) return std::nullopt;
    return static_cast<DWORD>(id);
}

bool running(DWORD process) {
    HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
    if (!handle) return GetLastError() != ERROR_INVALID_PARAMETER;  // no such process, or not ours to ask
    DWORD code = 0;
    const bool alive = GetExitCodeProcess(handle, &code) && code == STILL_ACTIVE;
    CloseHandle(handle);
    return alive;
}

// A temporary of this process is never in use when a save starts (saves run one at a time on the user
// interface's thread); one of a process that has ended was left by a save that was killed. One that is
// still being written is open without delete sharing and stays.
void removeStaleTemporaries(const std::wstring& target) {
    const std::wstring folder = folderOf(target), name = nameOf(target);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW((folder + name + kTemporaryMark + L"*").c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return;
    const DWORD self = GetCurrentProcessId();
    do {
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        const std::optional<DWORD> process = temporaryProcess(found.cFileName, name);
        if (process && (*process == self || !running(*process))) DeleteFileW((folder + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

std::atomic<unsigned> temporaryCounter{0};

// A new temporary beside the target, made only for this call: its name and its open handle, or nothing
// when the folder takes no new file (the error is then the system's last).
std::optional<std::pair<std::wstring, HANDLE>> newTemporary(const std::wstring& target) {
    const std::wstring folder = folderOf(target), name = nameOf(target);
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
        std::wstring temporary = folder + temporaryName(name, GetCurrentProcessId(), ++temporaryCounter);
        HANDLE created =
            CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created != INVALID_HANDLE_VALUE) return std::pair{std::move(temporary), created};
        error = GetLastError();
    }
    SetLastError(error);
    return std::nullopt;
}

// The bytes, whole and flushed to the disk, in the new temporary, whose name is returned; a failure
// leaves no temporary.
std::wstring fillTemporary(const std::pair<std::wstring, HANDLE>& made, const std::wstring& target,
                           std::string_view bytes) {
    Handle file(made.second);
    try {
        writeAll(file.get(), bytes, target);
        if (!FlushFileBuffers(file.get())) fail("cannot write", target, GetLastError());
        if (!file.close()) fail("cannot write", target, GetLastError());
    } catch (...) {
        if (file.valid()) file.close();
        DeleteFileW(made.first.c_str());
        throw;
    }
    return made.first;
}

std::wstring writeTemporary(const std::wstring& target, std::string_view bytes) {
    const std::optional<std::pair<std::wstring, HANDLE>> made = newTemporary(target);
    if (!made) fail("cannot create a file beside", target, GetLastError());
    return fillTemporary(*made, target, bytes);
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
        const std::wstring probe =
            folder + temporaryName(L"fennelpad-write-test", GetCurrentProcessId(), ++temporaryCounter);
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

void Win32FileSystem::writeFile(const std::u16string& path, std::string_view bytes) {
    const std::wstring name = native(path);
    // The system refuses to open a read-only file for writing; Wine run by root would not, so the
    // attribute is honoured here as well.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        fail("cannot open", name, ERROR_ACCESS_DENIED);
    Handle file(CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
    if (!file.valid()) fail("cannot open", name, GetLastError());
    writeAll(file.get(), bytes, name);
    if (!file.close()) fail("cannot write", name, GetLastError());
}

void Win32FileSystem::createNewFile(const std::u16string& path, std::string_view bytes) {
    const std::wstring name = native(path);
    // A taken name is told before any byte is written.
    if (ownAttributes(name)) throw platform::NameTaken("cannot create \"" + utf8(name) + "\": the name is taken");
    removeStaleTemporaries(name);
    const std::wstring temporary = writeTemporary(name, bytes);
    // The whole file takes the name in one step that never replaces anything, nor follows a link there.
    if (MoveFileExW(temporary.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH)) return;
    const DWORD error = GetLastError();
    DeleteFileW(temporary.c_str());
    if (nameTaken(name, error)) throw platform::NameTaken("cannot create \"" + utf8(name) + "\": " + reason(error));
    fail("cannot create", name, error);
}

void Win32FileSystem::replaceFile(const std::u16string& path, std::string_view bytes) {
    std::wstring target = native(path);
    std::optional<DWORD> attributes = ownAttributes(target);
    const bool exists = attributes.has_value();
    if (exists && (*attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        // Replacing the link itself would put a plain file in its place.
        target = resolved(target);
        attributes = ownAttributes(target);
        if (!attributes) fail("cannot replace", target, ERROR_FILE_NOT_FOUND);
    }
    if (exists) {
        if (*attributes & FILE_ATTRIBUTE_DIRECTORY) fail("cannot replace", target, ERROR_DIRECTORY);
        if (*attributes & FILE_ATTRIBUTE_READONLY) fail("cannot replace", target, ERROR_ACCESS_DENIED);
    }
    removeStaleTemporaries(target);
    if (exists) {
        // The name can go only when no program holds the file without delete sharing and we may delete
        // it; otherwise ReplaceFileW would refuse (and Wine's leaves a file of its own behind).
        Handle file(CreateFileW(target.c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!file.valid()) {
            const DWORD error = GetLastError();
            if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) fail("cannot replace", target, error);
            return writeInPlace(target, bytes);
        }
        // A new file in its place would leave the other names with the old bytes.
        if (information(file.get(), target).nNumberOfLinks > 1) {
            file.close();
            return writeInPlace(target, bytes);
        }
    }

    const std::optional<std::pair<std::wstring, HANDLE>> made = newTemporary(target);
    if (!made) {
        // The folder takes no new file (or not one with a longer name): the file itself is written.
        const DWORD error = GetLastError();
        if (exists) return writeInPlace(target, bytes);
        fail("cannot create a file beside", target, error);
    }
    const std::wstring temporary = fillTemporary(*made, target, bytes);
    if (!exists) {
        if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            const DWORD error = GetLastError();
            DeleteFileW(temporary.c_str());
            fail("cannot replace", target, error);
        }
        return;
    }
    if (ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
        return;
    if (!ownAttributes(target)) {
        // The old file has gone from its name and the new bytes wait under the temporary's: they go into
        // place, or stay where they are for the next save to clean up.
        if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
            fail("cannot replace", target, GetLastError());
        return;
    }
    // Refused, the old file untouched (open without delete sharing, or a folder that lets no file go).
    DeleteFileW(temporary.c_str());
    writeInPlace(target, bytes);
}

void Win32FileSystem::writePrivateFile(const std::u16string& path, std::string_view bytes) {
    const std::wstring target = native(path);
    // The system refuses to replace a read-only file; Wine does not, so the attribute is honoured here.
    const std::optional<DWORD> attributes = ownAttributes(target);
    if (attributes && (*attributes & FILE_ATTRIBUTE_READONLY)) fail("cannot replace", target, ERROR_ACCESS_DENIED);
    removeStaleTemporaries(target);
    const std::wstring temporary = writeTemporary(target, bytes);
    if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return;
    const DWORD error = GetLastError();
    DeleteFileW(temporary.c_str());
    fail("cannot replace", target, error);
}

void Win32FileSystem::removeFile(const std::u16string& path) {
    const std::wstring name = native(path);
    if (DeleteFileW(name.c_str())) return;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
    fail("cannot remove", name, error);
}

void Win32FileSystem::renameToNewName(const std::u16string& from, const std::u16string& to) {
    const std::wstring source = native(from), target = native(to);
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return;
    const DWORD error = GetLastError();
    if (nameTaken(target, error))
        throw platform::NameTaken("cannot rename \"" + utf8(source) + "\" to \"" + utf8(target) +
                                  "\": " + reason(error));
    throw Failure("cannot rename \"" + utf8(source) + "\" to \"" + utf8(target) + "\": " + reason(error));
}

}  // namespace fennelpad::win32
