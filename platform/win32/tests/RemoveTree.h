#pragma once
// Removing a test's folder with everything below it.

#include "platform/win32/Win32FileSystem.h"

#include <windows.h>

#include <string>

namespace fennelpad::win32 {

// Removes `folder` and everything below it, read-only entries too; a link to a folder goes, never what it
// leads to. Every path is in the long form: some names in the tests are too long for the short one.
inline void removeTree(const std::wstring& folder) {
    const std::wstring at = longPath(folder);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((at + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring full = at + L"\\" + name;
            SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                removeTree(full);
            else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveDirectoryW(full.c_str());
            else
                DeleteFileW(full.c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(at.c_str());
}

}  // namespace fennelpad::win32
