// The file system through the Win32 API, on a private temporary folder.
#include "platform/win32/Win32FileSystem.h"
#include "platform/win32/Wide.h"
#include "platform/win32/tests/RemoveTree.h"

#include <windows.h>
#include <aclapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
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

// A file the test finds there, made without the code under test.
void put(const std::u16string& file, const std::string& bytes) {
    HANDLE h =
        CreateFileW(wide(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                written == bytes.size());
    CloseHandle(h);
}

TEST_F(FileSystem, WritesReadsAndTellsFilesFromFolders) {
    const std::string bytes("\x83\x81\x83\x82\r\n\0end", 9);
    const std::u16string file = path(u"メモ.txt");
    EXPECT_EQ(files_.entryKind(file), EntryKind::None);
    files_.createNewFile(file, bytes);
    EXPECT_EQ(files_.entryKind(file), EntryKind::File);
    EXPECT_EQ(files_.fileLength(file), bytes.size());
    EXPECT_EQ(files_.readAll(file), bytes);

    files_.createFolder(path(u"HozonData"));
    EXPECT_EQ(files_.entryKind(path(u"HozonData")), EntryKind::Folder);
    EXPECT_EQ(files_.entryKind(path(u"missing\\deeper")), EntryKind::None);
    EXPECT_THROW(files_.createFolder(path(u"HozonData")), platform::Failure) << "it exists";
    EXPECT_THROW(files_.fileLength(path(u"HozonData")), platform::Failure);
    EXPECT_THROW(files_.readAll(path(u"nothing.txt")), platform::Failure);
    EXPECT_THROW(files_.entryKind(std::u16string(u"a\0b", 3)), platform::Failure) << "a NUL cuts no path short";
}

// A folder may be written when a file can be made in it and removed again; nothing is left behind. Under
// Wine the system refuses new files in Z:\sys even to root, with the error an ordinary user gets in a
// folder of another; scripts/test-windows.sh runs this test again as an ordinary user, with a folder that
// user may only read in FENNELPAD_READ_ONLY_FOLDER.
TEST_F(FileSystem, CanWriteTriesAFileInAFolderAndAsksAFileItself) {
    put(path(u"memo.txt"), "memo");
    put(path(u"locked.txt"), "memo");
    ASSERT_TRUE(SetFileAttributesW(wide(path(u"locked.txt")).c_str(), FILE_ATTRIBUTE_READONLY));
    files_.createFolder(path(u"HozonData"));
    const std::vector<std::wstring> before = sortedEntries();
    struct Case {
        const char* what;
        std::u16string path;
        bool writable;
    };
    std::vector<Case> cases = {
        {"a folder of the user's", utf16(folder_), true},
        {"a folder inside it, with a separator at its end", path(u"HozonData\\"), true},
        {"a folder that does not exist", path(u"missing"), false},
        {"a file", path(u"memo.txt"), true},
        {"a read-only file", path(u"locked.txt"), false},
    };
    if (const DWORD sys = GetFileAttributesW(L"Z:\\sys");
        sys != INVALID_FILE_ATTRIBUTES && (sys & FILE_ATTRIBUTE_DIRECTORY))
        cases.push_back({"a folder that takes no new file", u"Z:\\sys", false});
    wchar_t readOnly[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"FENNELPAD_READ_ONLY_FOLDER", readOnly, MAX_PATH))
        cases.push_back({"a folder the user may only read", utf16(readOnly), false});
    for (const Case& c : cases) EXPECT_EQ(files_.canWrite(c.path), c.writable) << c.what;
    EXPECT_EQ(sortedEntries(), before) << "the tries leave nothing behind";
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(wide(path(u"HozonData\\*")).c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    int names = 0;
    do ++names;
    while (FindNextFileW(search, &found));
    FindClose(search);
    EXPECT_EQ(names, 2) << "only . and .. in the folder tried";
}

// Wine takes paths past MAX_PATH in their short form as well, so what Windows refuses shows here only as
// the form every call is given.
TEST(LongPath, EveryPathTakesTheLongFormAbsoluteAndMadeAsTheSystemMakesAShortOne) {
    wchar_t current[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, current), 0u);
    std::wstring here = current;
    if (here.back() != L'\\') here += L'\\';
    const std::wstring deep = L"C:\\" + std::wstring(228, L'd') + L"\\HozonData\\2027-01-03-12-34-56.txt";
    struct Case {
        std::wstring path, expected;
    };
    const std::vector<Case> cases = {
        {L"C:\\fennelpad\\fennelpad.txt", L"\\\\?\\C:\\fennelpad\\fennelpad.txt"},
        {L"C:/fennelpad/HozonData/../fennelpad.txt", L"\\\\?\\C:\\fennelpad\\fennelpad.txt"},
        {L"C:\\fennelpad\\HozonData\\", L"\\\\?\\C:\\fennelpad\\HozonData\\"},
        {L"\\\\server\\share\\memo.txt", L"\\\\?\\UNC\\server\\share\\memo.txt"},
        {L"\\\\?\\C:\\a\\..\\b", L"\\\\?\\C:\\a\\..\\b"},
        {L"memo.txt", L"\\\\?\\" + here + L"memo.txt"},
        {deep, L"\\\\?\\" + deep},
    };
    for (const Case& c : cases) EXPECT_EQ(longPath(c.path), c.expected) << std::string(c.path.begin(), c.path.end());
    EXPECT_EQ(deep.size(), 265u);
}

// A program folder of 232 characters with its separator, which the program accepts, makes quick-save
// names of 265: every call takes them (and one given with forward slashes and a "..") beyond MAX_PATH.
TEST_F(FileSystem, EveryCallTakesANameBesideADeepFolderPastMaxPath) {
    // Folders of up to 40 characters, each made in the long form, down to 231 characters in all.
    ASSERT_LT(folder_.size(), 229u);
    const std::size_t left = 231 - folder_.size(), levels = (left + 40) / 41;
    std::wstring deep = folder_;
    for (std::size_t level = 0; level < levels; ++level) {
        const std::size_t length = (left - levels) / levels + (level < (left - levels) % levels ? 1 : 0);
        deep += L"\\" + std::wstring(length, static_cast<wchar_t>(L'a' + level));
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr)) << GetLastError();
    }
    ASSERT_EQ(deep.size(), 231u);
    const std::u16string hozon = utf16(deep) + u"\\HozonData";
    const std::u16string name = hozon + u"\\2027-01-03-12-34-56.txt";
    ASSERT_EQ(name.size(), 265u);
    files_.createFolder(hozon);
    EXPECT_EQ(files_.entryKind(hozon), EntryKind::Folder);
    EXPECT_TRUE(files_.canWrite(hozon));
    files_.createNewFile(name, "memo\r\n");
    EXPECT_EQ(files_.nameKind(name), EntryKind::File);
    EXPECT_EQ(files_.fileLength(name), 6u);
    EXPECT_EQ(files_.readAll(name), "memo\r\n");
    EXPECT_EQ(files_.readStart(name, 2), "me");
    EXPECT_TRUE(files_.canWrite(name));
    EXPECT_TRUE(files_.ownedByUser(name));
    EXPECT_FALSE(files_.writableByEveryone(hozon));
    files_.replaceFile(name, "replaced\r\n");
    EXPECT_EQ(files_.readAll(name), "replaced\r\n");
    files_.writePrivateFile(utf16(deep) + u"\\fennelpad.recovery.txt", "copy");
    files_.replaceFile(utf16(deep) + u"\\fennelpad.txt", "1\r\n");
    std::u16string slashed = utf16(deep) + u"/HozonData/../fennelpad.txt";
    EXPECT_EQ(files_.readAll(slashed), "1\r\n") << "forward slashes and .. as a short path has them";
    const std::u16string renamed = hozon + u"\\2027-01-03-12-34-56-2.txt";
    files_.renameToNewName(name, renamed);
    EXPECT_EQ(files_.nameKind(name), EntryKind::None);
    EXPECT_EQ(files_.readAll(renamed), "replaced\r\n");
    files_.removeFile(renamed);
    EXPECT_EQ(files_.nameKind(renamed), EntryKind::None);
}

TEST_F(FileSystem, AReadOnlyTargetRefusesEveryWriteAndStaysAsItWas) {
    const std::u16string file = path(u"locked.txt");
    put(file, "old");
    ASSERT_TRUE(SetFileAttributesW(wide(file).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_THROW(files_.replaceFile(file, "new"), platform::Failure);
    EXPECT_EQ(files_.readAll(file), "old");
    EXPECT_EQ(entries(), std::vector<std::wstring>{L"locked.txt"});
    EXPECT_THROW(files_.replaceFile(path(u"missing\\x.txt"), "x"), platform::Failure);
}

TEST_F(FileSystem, NameKindTellsWhatTheNameItselfIsAndEntryKindWhatItLeadsTo) {
    put(path(u"memo.txt"), "x");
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
    put(file, "0123456789");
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

// A file that another program holds open without letting its name go gets the new bytes written into the
// file itself.
TEST_F(FileSystem, ReplaceFileWritesInPlaceWhereTheNameCannotLetGoOfTheFile) {
    const std::u16string held = path(u"held.txt");
    put(held, "old bytes");
    HANDLE holder = CreateFileW(wide(held).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    files_.replaceFile(held, "new");
    char seen[16] = {};
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(holder, seen, sizeof seen, &got, nullptr));
    CloseHandle(holder);
    EXPECT_EQ(std::string(seen, got), "new") << "the holder's file itself got the bytes";
    EXPECT_EQ(sortedEntries(), std::vector<std::wstring>{L"held.txt"}) << "no temporary is left";
}

// The recovery copy's file: a new file takes the name in one step, whatever the name held (another name of
// the old file keeping the old bytes: the suite's APrivateFileIsANewFileWholeOrNotAtAll).
TEST_F(FileSystem, WritePrivateFilePutsANewFileInPlaceOfTheNameAndLeavesNothingBeside) {
    const std::u16string copy = path(u"fennelpad.recovery.txt");
    const std::string memo = "\xEF\xBB\xBF\xE3\x83\xA1\xE3\x83\xA2\r\n";
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases = {{"a new name", memo},
                                     {"over the file", "second\r\n"},
                                     {"empty", ""},
                                     {"over the empty file", std::string(100000, 'x') + "\r\n"}};
    for (const Case& c : cases) {
        files_.writePrivateFile(copy, c.bytes);
        EXPECT_EQ(files_.readAll(copy), c.bytes) << c.what;
        EXPECT_EQ(sortedEntries(), std::vector<std::wstring>{L"fennelpad.recovery.txt"}) << c.what;
    }
}

// Whatever stops the write, the name keeps what it held and no temporary is left.
TEST_F(FileSystem, AFailedWritePrivateFileLeavesTheOldFileWholeAndNoTemporary) {
    put(path(u"held.txt"), "old held");
    put(path(u"locked.txt"), "old locked");
    ASSERT_TRUE(SetFileAttributesW(wide(path(u"locked.txt")).c_str(), FILE_ATTRIBUTE_READONLY));
    files_.createFolder(path(u"folder"));
    // Another program has the file open and does not let its name go.
    HANDLE holder = CreateFileW(wide(path(u"held.txt")).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    struct Case {
        std::u16string name;
        std::string before;  // what readBack finds there afterwards
    };
    const std::vector<Case> cases = {
        {u"held.txt", "old held"},
        {u"locked.txt", "old locked"},
        {u"folder", "<missing>"},  // a folder is no file to read
        {u"missing\\copy.txt", "<missing>"},
    };
    const std::vector<std::wstring> entries = sortedEntries();
    for (const Case& c : cases) {
        EXPECT_THROW(files_.writePrivateFile(path(c.name), "new bytes"), platform::Failure)
            << std::string(c.name.begin(), c.name.end());
        EXPECT_EQ(readBack(path(c.name)), c.before) << std::string(c.name.begin(), c.name.end());
        EXPECT_EQ(sortedEntries(), entries)
            << "no temporary is left beside " << std::string(c.name.begin(), c.name.end());
    }
    CloseHandle(holder);
    EXPECT_EQ(files_.entryKind(path(u"folder")), EntryKind::Folder);
}

TEST_F(FileSystem, RemoveFileRemovesAFileAndTakesANameThatHoldsNothingAsDone) {
    put(path(u"fennelpad.recovery.txt"), "copy");
    files_.createFolder(path(u"folder"));
    files_.removeFile(path(u"fennelpad.recovery.txt"));
    EXPECT_EQ(files_.nameKind(path(u"fennelpad.recovery.txt")), EntryKind::None);
    for (const auto& [name, what] :
         {std::pair{u"fennelpad.recovery.txt", "no file"}, std::pair{u"missing\\fennelpad.recovery.txt", "no folder"}})
        EXPECT_NO_THROW(files_.removeFile(path(name))) << what;
    EXPECT_THROW(files_.removeFile(path(u"folder")), platform::Failure) << "a folder is not a file";
    EXPECT_EQ(files_.entryKind(path(u"folder")), EntryKind::Folder);
}

// A quick save's file appears whole under its name or not at all: it is written beside the name first,
// nothing is left beside it, and a taken name is refused before anything is written.
TEST_F(FileSystem, CreateNewFileLeavesNothingButTheWholeFile) {
    const std::u16string saved = path(u"2024-01-02-03-04-05.txt");
    const std::string memo = std::string(300000, 'x') + "\r\n";
    files_.createNewFile(saved, memo);
    EXPECT_EQ(files_.readAll(saved), memo);
    EXPECT_EQ(sortedEntries(), std::vector<std::wstring>{L"2024-01-02-03-04-05.txt"});
    EXPECT_THROW(files_.createNewFile(saved, "other"), platform::NameTaken);
    EXPECT_THROW(files_.createNewFile(path(u"missing\\x.txt"), "x"), platform::Failure);
    EXPECT_EQ(sortedEntries(), std::vector<std::wstring>{L"2024-01-02-03-04-05.txt"});
}

// Whether a temporary of the name is in the folder.
bool temporaryOf(const std::wstring& folder, const std::wstring& name) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\." + name + L".fennelpad-*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

// Watched while it is written: the name holds nothing until it holds the whole file. A name another
// program takes meanwhile keeps that program's file, and the save's bytes go.
TEST_F(FileSystem, WhileCreateNewFileWritesTheNameHoldsNothingOrTheWholeFile) {
    const std::string memo(64u << 20, 'm');
    for (const bool takenMeanwhile : {false, true}) {
        const std::wstring name = takenMeanwhile ? L"taken.txt" : L"saved.txt";
        const std::u16string target = path(utf16(name));
        bool taken = false, failed = false;
        std::atomic<bool> finished{false};
        std::thread save([&] {
            try {
                files_.createNewFile(target, memo);
            } catch (const platform::NameTaken&) {
                taken = true;
            } catch (const platform::Failure&) {
                failed = true;
            }
            finished = true;
        });
        bool cut = false, sawTemporary = false;
        for (bool done = false; !done;) {
            done = finished;
            WIN32_FILE_ATTRIBUTE_DATA data{};
            if (!takenMeanwhile && GetFileAttributesExW(wide(target).c_str(), GetFileExInfoStandard, &data))
                cut = cut || data.nFileSizeLow != memo.size() || data.nFileSizeHigh != 0;
            if (takenMeanwhile && !sawTemporary && temporaryOf(folder_, name)) {
                sawTemporary = true;
                files_.createNewFile(target, "theirs");
            }
        }
        save.join();
        EXPECT_FALSE(cut) << "the name held a part of the file";
        EXPECT_FALSE(failed);
        EXPECT_EQ(taken, takenMeanwhile);
        if (takenMeanwhile) {
            EXPECT_TRUE(sawTemporary);
            EXPECT_EQ(files_.readAll(target), "theirs");
        } else {
            EXPECT_EQ(files_.fileLength(target), memo.size());
        }
        EXPECT_FALSE(temporaryOf(folder_, name)) << "nothing is left beside";
    }
}

// The owner of a name against this user; what everyone may do in a folder, from its access list (Wine
// keeps only the entries for Everyone, as the Unix folder's permissions for others).
TEST_F(FileSystem, OwnedByUserAndWritableByEveryoneReadTheNamesSecurity) {
    put(path(u"mine.txt"), "x");
    EXPECT_TRUE(files_.ownedByUser(path(u"mine.txt")));
    EXPECT_TRUE(files_.ownedByUser(path(u"nothing.txt"))) << "nothing there";
    EXPECT_FALSE(files_.writableByEveryone(utf16(folder_)));
    EXPECT_FALSE(files_.writableByEveryone(utf16(folder_) + u"\\")) << "with the separator the core ends it with";

    // Another user's SID, as a file another user made has for its owner (Wine, which keeps the owner of
    // the Unix file, sets none other).
    for (const WELL_KNOWN_SID_TYPE other : {WinLocalSystemSid, WinAnonymousSid, WinBuiltinUsersSid}) {
        BYTE sid[SECURITY_MAX_SID_SIZE];
        DWORD size = sizeof sid;
        ASSERT_TRUE(CreateWellKnownSid(other, nullptr, sid, &size));
        EXPECT_FALSE(isUsersOwnSid(sid)) << other;
    }
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    BYTE user[256];
    DWORD size = sizeof user;
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, user, size, &size));
    CloseHandle(token);
    EXPECT_TRUE(isUsersOwnSid(reinterpret_cast<TOKEN_USER*>(user)->User.Sid));

    // A folder whose list lets every user add files, and one that lets them read only.
    struct Case {
        const wchar_t* name;
        WELL_KNOWN_SID_TYPE group;
        DWORD rights;
        bool everyone;
    };
    const std::vector<Case> cases = {
        {L"shared", WinWorldSid, FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | SYNCHRONIZE, true},
        {L"all", WinWorldSid, GENERIC_ALL, true},
        {L"readable", WinWorldSid, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE, false},
    };
    for (const Case& c : cases) {
        std::wstring folder = folder_ + L"\\" + c.name;
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        BYTE group[SECURITY_MAX_SID_SIZE];
        DWORD groupSize = sizeof group;
        ASSERT_TRUE(CreateWellKnownSid(c.group, nullptr, group, &groupSize));
        EXPLICIT_ACCESSW access{};
        access.grfAccessPermissions = c.rights;
        access.grfAccessMode = GRANT_ACCESS;
        access.grfInheritance = NO_INHERITANCE;
        access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
        access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(group);
        PACL before = nullptr, after = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_EQ(GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                        &before, nullptr, &descriptor),
                  static_cast<DWORD>(ERROR_SUCCESS));
        ASSERT_EQ(SetEntriesInAclW(1, &access, before, &after), static_cast<DWORD>(ERROR_SUCCESS));
        ASSERT_EQ(SetNamedSecurityInfoW(folder.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                        after, nullptr),
                  static_cast<DWORD>(ERROR_SUCCESS));
        LocalFree(after);
        LocalFree(descriptor);
        EXPECT_EQ(files_.writableByEveryone(utf16(folder)), c.everyone) << std::string(c.name, c.name + 3);
    }
    for (const char16_t* name : {u"missing", u"mine.txt", u"missing\\deeper"})
        EXPECT_FALSE(files_.writableByEveryone(path(name))) << "no folder";
    EXPECT_TRUE(files_.ownedByUser(path(u"missing\\deeper"))) << "nothing there";
}

}  // namespace
}  // namespace fennelpad::win32
