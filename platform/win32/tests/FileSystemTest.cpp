// The file system through the Win32 API, on a private temporary folder.
#include "platform/win32/Win32FileSystem.h"
#include "platform/win32/Wide.h"

#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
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
            if (CreateDirectoryW(candidate.c_str(), nullptr))
                folder_ = candidate;
            else
                ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
        }
    }
    void TearDown() override { removeTree(folder_); }
    static void removeTree(const std::wstring& folder) {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..") continue;
                // The long path form: some names in the tests are too long for the short one.
                const std::wstring full = L"\\\\?\\" + folder + L"\\" + name;
                SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                    !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                    removeTree(folder + L"\\" + name);
                else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveDirectoryW(full.c_str());
                else
                    DeleteFileW(full.c_str());
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(folder.c_str());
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

    std::vector<std::wstring> sortedEntries() const {
        std::vector<std::wstring> names = entries();
        std::sort(names.begin(), names.end());
        return names;
    }
    // A symbolic link made by the system, or false where the system makes none (Wine 8 says it made one
    // and makes nothing), so that the cases with links run wherever links exist.
    bool link(const std::u16string& name, const std::u16string& target, bool folder) const {
        const std::wstring at = wide(path(name));
        if (!CreateSymbolicLinkW(
                at.c_str(), wide(target).c_str(),
                (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
            return false;
        const DWORD attributes = GetFileAttributesW(at.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    }

    std::wstring folder_;
    Win32FileSystem files_;
};

std::string readBack(const std::u16string& file) {
    HANDLE h = CreateFileW(wide(file).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    std::string bytes(4096, '\0');
    DWORD got = 0;
    ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(h);
    bytes.resize(got);
    return bytes;
}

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

    // Through a symbolic link (where the system makes them; Wine 8 does not): the link stays.
    files_.createFolder(path(u"real"));
    const std::u16string real = path(u"real\\fennelpad.txt");
    files_.writeFile(real, "old");
    if (link(u"linked.txt", real, false)) {
        files_.replaceFile(path(u"linked.txt"), "new");
        EXPECT_EQ(files_.readAll(real), "new");
        EXPECT_NE(GetFileAttributesW(wide(path(u"linked.txt")).c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    }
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

TEST_F(FileSystem, NameKindTellsWhatTheNameItselfIsAndEntryKindWhatItLeadsTo) {
    files_.writeFile(path(u"memo.txt"), "x");
    files_.createFolder(path(u"HozonData"));
    struct Case {
        std::u16string name;
        EntryKind name_, entry;
    };
    std::vector<Case> cases = {
        {u"memo.txt", EntryKind::File, EntryKind::File},
        {u"HozonData", EntryKind::Folder, EntryKind::Folder},
        {u"nothing.txt", EntryKind::None, EntryKind::None},
        {u"missing\\deeper", EntryKind::None, EntryKind::None},
    };
    if (link(u"to-memo", path(u"memo.txt"), false) && link(u"to-folder", path(u"HozonData"), true) &&
        link(u"dangling", path(u"gone.txt"), false)) {
        cases.push_back({u"to-memo", EntryKind::File, EntryKind::File});
        cases.push_back({u"to-folder", EntryKind::File, EntryKind::Folder});
        cases.push_back({u"dangling", EntryKind::File, EntryKind::None});
    }
    for (const Case& c : cases) {
        EXPECT_EQ(files_.nameKind(path(c.name)), c.name_) << std::string(c.name.begin(), c.name.end());
        EXPECT_EQ(files_.entryKind(path(c.name)), c.entry) << std::string(c.name.begin(), c.name.end());
    }
}

TEST_F(FileSystem, ReadStartReadsNoMoreThanItIsAllowed) {
    const std::u16string file = path(u"long.txt");
    files_.writeFile(file, std::string("0123456789", 10));
    struct Case {
        std::size_t maxBytes;
        std::string expected;
    };
    const std::vector<Case> cases = {{0, ""},
                                     {1, "0"},
                                     {4, "0123"},
                                     {10, "0123456789"},
                                     {11, "0123456789"},
                                     {static_cast<std::size_t>(-1), "0123456789"}};
    for (const Case& c : cases) EXPECT_EQ(files_.readStart(file, c.maxBytes), c.expected) << c.maxBytes;
    EXPECT_THROW(files_.readStart(path(u"nothing.txt"), 4), platform::Failure);
    EXPECT_THROW(files_.readStart(path(u"missing\\x.txt"), 4), platform::Failure);
}

TEST_F(FileSystem, CreateNewFileMakesOnlyNewNamesAndTellsATakenOne) {
    const std::u16string fresh = path(u"2024-01-02-03-04-05.txt");
    files_.createNewFile(fresh, "memo\r\n");
    EXPECT_EQ(files_.readAll(fresh), "memo\r\n");

    files_.createFolder(path(u"folder"));
    std::vector<std::u16string> taken = {fresh, path(u"folder")};
    if (link(u"link", path(u"target.txt"), false)) taken.push_back(path(u"link"));  // dangling: nothing is made
    for (const std::u16string& name : taken) {
        EXPECT_THROW(files_.createNewFile(name, "other"), platform::NameTaken) << std::string(name.begin(), name.end());
    }
    EXPECT_EQ(files_.readAll(fresh), "memo\r\n") << "a taken name keeps its file";
    EXPECT_EQ(files_.nameKind(path(u"target.txt")), EntryKind::None) << "the link was not followed";

    try {
        files_.createNewFile(path(u"missing\\x.txt"), "x");
        ADD_FAILURE() << "a missing folder makes nothing";
    } catch (const platform::NameTaken&) {
        ADD_FAILURE() << "a missing folder is not a taken name";
    } catch (const platform::Failure&) {
    }
}

// Both names of a hard link, a file that another program holds open without letting it go, and a name
// too long for a temporary beside it: each gets the new bytes written into the file itself.
TEST_F(FileSystem, ReplaceFileWritesInPlaceWhereNoNewFileCanTakeTheName) {
    const std::u16string linked = path(u"linked.txt"), other = path(u"other-name.txt");
    files_.writeFile(linked, "old bytes, longer than the new");
    ASSERT_TRUE(CreateHardLinkW(wide(other).c_str(), wide(linked).c_str(), nullptr));
    files_.replaceFile(linked, "new");
    EXPECT_EQ(readBack(linked), "new");
    EXPECT_EQ(readBack(other), "new") << "the other name still shares the file";

    const std::u16string held = path(u"held.txt");
    files_.writeFile(held, "old bytes");
    HANDLE holder = CreateFileW(wide(held).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    files_.replaceFile(held, "new");
    char seen[16] = {};
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(holder, seen, sizeof seen, &got, nullptr));
    CloseHandle(holder);
    EXPECT_EQ(std::string(seen, got), "new") << "the holder's file itself got the bytes";

    // 250 characters: the name fits, the temporary's longer one does not.
    const std::u16string longName = u"\\\\?\\" + path(std::u16string(246, u'n') + u".txt");
    files_.writeFile(longName, "old bytes");
    files_.replaceFile(longName, "new");
    EXPECT_EQ(readBack(longName), "new");
    EXPECT_EQ(sortedEntries(), (std::vector<std::wstring>{L"held.txt", L"linked.txt", std::wstring(246, L'n') + L".txt",
                                                          L"other-name.txt"}))
        << "no temporary is left";
    EXPECT_THROW(files_.replaceFile(u"\\\\?\\" + path(std::u16string(250, u'm') + u".txt"), "x"), platform::Failure)
        << "a new file needs the temporary";
}

DWORD anotherRunningProcess() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    DWORD found = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry))
        if (entry.th32ProcessID != 0 && entry.th32ProcessID != GetCurrentProcessId()) found = entry.th32ProcessID;
    CloseHandle(snapshot);
    return found;
}

TEST_F(FileSystem, ASavesTemporaryLeftByAProcessThatEndedIsRemovedByTheNextSave) {
    const std::wstring self = std::to_wstring(GetCurrentProcessId());
    const DWORD running = anotherRunningProcess();
    ASSERT_NE(running, 0u);
    const std::wstring live = std::to_wstring(running);
    // 999999999 is no process's id: the system hands out multiples of four.
    struct Case {
        std::wstring name;
        bool removed;
    };
    const std::vector<Case> cases = {
        {L"fennelpad.txt.~999999999-1.tmp", true},
        {L"fennelpad.txt.~" + self + L"-12.tmp", true},
        {L"FENNELPAD.TXT.~999999999-3.TMP", true},
        {L"fennelpad.txt.~" + live + L"-1.tmp", false},  // perhaps still being written
        {L"fennelpad.txt.~999999999-1.tmp.bak", false},
        {L"fennelpad.txt.~999999999.tmp", false},
        {L"fennelpad.txt.~999999999-x.tmp", false},
        {L"fennelpad.txt.~-1.tmp", false},
        {L"fennelpad.txt.~99999999999-1.tmp", false},
        {L"xfennelpad.txt.~999999999-1.tmp", false},
        {L"other.txt.~999999999-1.tmp", false},
    };
    for (const Case& c : cases) files_.writeFile(utf16(folder_ + L"\\" + c.name), "left over");
    const std::wstring folderLike = L"fennelpad.txt.~999999999-2.tmp";
    ASSERT_TRUE(CreateDirectoryW((folder_ + L"\\" + folderLike).c_str(), nullptr));

    std::vector<std::wstring> expected = {L"fennelpad.txt", folderLike};
    for (const Case& c : cases)
        if (!c.removed) expected.push_back(c.name);
    std::sort(expected.begin(), expected.end());
    files_.writeFile(path(u"fennelpad.txt"), "old");
    for (const bool exists : {true, false}) {
        if (!exists) {
            DeleteFileW(wide(path(u"fennelpad.txt")).c_str());
            for (const Case& c : cases) files_.writeFile(utf16(folder_ + L"\\" + c.name), "left over");
        }
        files_.replaceFile(path(u"fennelpad.txt"), "1\r\n");
        EXPECT_EQ(files_.readAll(path(u"fennelpad.txt")), "1\r\n");
        EXPECT_EQ(sortedEntries(), expected) << (exists ? "replacing" : "creating");
    }
}

}  // namespace
}  // namespace fennelpad::win32
