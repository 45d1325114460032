// The file system through the Win32 API, on a private temporary folder.
#include "platform/win32/Win32FileSystem.h"
#include "platform/win32/Wide.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fennelpad::win32 {
namespace {

using platform::EntryKind;

class FileSystem : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1];
        ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
        for (unsigned n = GetTickCount(); folder_.empty(); ++n) {
            std::wstring candidate = std::wstring(temp) + L"fennelpad-fs-" + std::to_wstring(n);
            if (CreateDirectoryW(candidate.c_str(), nullptr)) folder_ = candidate;
            else ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
        }
    }
    void TearDown() override {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((folder_ + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..") continue;
                const std::wstring full = folder_ + L"\\" + name;
                SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveDirectoryW(full.c_str());
                else
                    DeleteFileW(full.c_str());
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(folder_.c_str());
    }
    std::u16string path(const std::u16string& name) const { return utf16(folder_) + u"\\" + name; }
    std::vector<std::wstring> entries() const {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((folder_ + L"\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return names;
        do {
            if (std::wstring(found.cFileName) != L"." && std::wstring(found.cFileName) != L"..")
                names.push_back(found.cFileName);
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return names;
    }

    std::wstring folder_;
    Win32FileSystem files_;
};

TEST_F(FileSystem, WritesReadsAndTellsFilesFromFolders) {
    const std::string bytes("\x83\x81\x83\x82\r\n\0end", 9);
    const std::u16string file = path(u"メモ.txt");
    EXPECT_EQ(files_.entryKind(file), EntryKind::None);
    files_.writeFile(file, bytes);
    EXPECT_EQ(files_.entryKind(file), EntryKind::File);
    EXPECT_EQ(files_.fileLength(file), bytes.size());
    EXPECT_EQ(files_.readAll(file), bytes);
    files_.writeFile(file, "x");
    EXPECT_EQ(files_.readAll(file), "x") << "writing empties the file first";

    files_.createFolder(path(u"HozonData"));
    EXPECT_EQ(files_.entryKind(path(u"HozonData")), EntryKind::Folder);
    EXPECT_EQ(files_.entryKind(path(u"missing\\deeper")), EntryKind::None);
    EXPECT_THROW(files_.createFolder(path(u"HozonData")), platform::Failure) << "it exists";
    EXPECT_THROW(files_.fileLength(path(u"HozonData")), platform::Failure);
    EXPECT_THROW(files_.readAll(path(u"nothing.txt")), platform::Failure);
    EXPECT_THROW(files_.writeFile(path(u"missing\\a.txt"), "x"), platform::Failure);
    EXPECT_THROW(files_.entryKind(std::u16string(u"a\0b", 3)), platform::Failure) << "a NUL cuts no path short";
}

TEST_F(FileSystem, ReplaceFileReplacesOrCreatesAndLeavesNothingBeside) {
    const std::u16string settings = path(u"fennelpad.txt");
    files_.replaceFile(settings, "1\r\n");
    EXPECT_EQ(files_.readAll(settings), "1\r\n");
    files_.replaceFile(settings, "0\r\n10005\r\n");
    EXPECT_EQ(files_.readAll(settings), "0\r\n10005\r\n");
    EXPECT_EQ(entries(), std::vector<std::wstring>{L"fennelpad.txt"}) << "no temporary file is left";
}

TEST_F(FileSystem, AReadOnlyTargetRefusesEveryWriteAndStaysAsItWas) {
    const std::u16string file = path(u"locked.txt");
    files_.writeFile(file, "old");
    ASSERT_TRUE(SetFileAttributesW(wide(file).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_THROW(files_.replaceFile(file, "new"), platform::Failure);
    EXPECT_THROW(files_.writeFile(file, "new"), platform::Failure);
    EXPECT_EQ(files_.readAll(file), "old");
    EXPECT_EQ(entries(), std::vector<std::wstring>{L"locked.txt"});
    EXPECT_THROW(files_.replaceFile(path(u"missing\\x.txt"), "x"), platform::Failure);
}

}  // namespace
}  // namespace fennelpad::win32
