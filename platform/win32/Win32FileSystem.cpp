#include "platform/win32/Win32FileSystem.h"

#include "platform/win32/Wide.h"

#include <windows.h>

#include <atomic>
#include <limits>
#include <string>

namespace fennelpad::win32 {

namespace {

using platform::Failure;

std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                            nullptr);
    return out;
}

std::string reason(DWORD error) {
    wchar_t* message = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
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
    return wide(path);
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
           error == ERROR_INVALID_DRIVE || error == ERROR_NOT_READY;
}

std::wstring folderOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return {};
    return path.substr(0, slash + 1);
}

std::atomic<unsigned> temporaryCounter{0};

}  // namespace

platform::EntryKind Win32FileSystem::entryKind(const std::u16string& path) {
    const std::wstring name = native(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (isMissing(error)) return platform::EntryKind::None;
        fail("cannot look at", name, error);
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? platform::EntryKind::Folder : platform::EntryKind::File;
}

void Win32FileSystem::createFolder(const std::u16string& path) {
    const std::wstring name = native(path);
    if (!CreateDirectoryW(name.c_str(), nullptr)) fail("cannot create the folder", name, GetLastError());
}

std::uint64_t Win32FileSystem::fileLength(const std::u16string& path) {
    const std::wstring name = native(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data))
        fail("cannot look at", name, GetLastError());
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) fail("cannot take the length of", name, ERROR_DIRECTORY);
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::string Win32FileSystem::readAll(const std::u16string& path) {
    const std::wstring name = native(path);
    Handle file(CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) fail("cannot open", name, GetLastError());
    if (GetFileType(file.get()) != FILE_TYPE_DISK) throw Failure("cannot read \"" + utf8(name) + "\": not a file");
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) fail("cannot look at", name, GetLastError());
    const auto length = static_cast<std::uint64_t>(size.QuadPart);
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

void Win32FileSystem::writeFile(const std::u16string& path, std::string_view bytes) {
    const std::wstring name = native(path);
    // The system refuses to open a read-only file for writing; Wine run by root would not, so the
    // attribute is honoured here as well.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        fail("cannot open", name, ERROR_ACCESS_DENIED);
    Handle file(CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) fail("cannot open", name, GetLastError());
    writeAll(file.get(), bytes, name);
    if (!file.close()) fail("cannot write", name, GetLastError());
}

void Win32FileSystem::replaceFile(const std::u16string& path, std::string_view bytes) {
    const std::wstring target = native(path);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    bool exists = true;
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) fail("cannot replace", target, error);
        exists = false;
    } else {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) fail("cannot replace", target, ERROR_DIRECTORY);
        if (attributes & FILE_ATTRIBUTE_READONLY) fail("cannot replace", target, ERROR_ACCESS_DENIED);
    }

    const std::wstring folder = folderOf(target);
    std::wstring temporary;
    HANDLE created = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && created == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = folder + L".fennelpad-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                    std::to_wstring(++temporaryCounter) + L".tmp";
        created = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            fail("cannot create a file beside", target, GetLastError());
    }
    if (created == INVALID_HANDLE_VALUE) fail("cannot create a file beside", target, ERROR_FILE_EXISTS);
    Handle file(created);
    try {
        writeAll(file.get(), bytes, target);
        if (!FlushFileBuffers(file.get())) fail("cannot write", target, GetLastError());
        if (!file.close()) fail("cannot write", target, GetLastError());
        if (exists) {
            if (!ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                              nullptr))
                fail("cannot replace", target, GetLastError());
        } else if (!MoveFileExW(temporary.c_str(), target.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            fail("cannot replace", target, GetLastError());
        }
    } catch (...) {
        if (file.valid()) file.close();
        DeleteFileW(temporary.c_str());
        throw;
    }
}

}  // namespace fennelpad::win32
