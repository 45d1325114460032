// One contract for every system's file system: how replaceFile, createNewFile, writePrivateFile and
// renameToNewName keep files safe (platform/FileSystem.h, platform/files/FileRules.h). Built once per
// system, on that system's harness (FileSystemHarness.h).
#include "tests/files/FileSystemHarness.h"

#include "tests/core/CaseName.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fennelpad::filetest {
namespace {

using namespace std::string_literals;

// What happened, as text, so that a child process can report it the same way.
template <typename Action>
std::string outcome(Action&& action) {
    // The catch clauses run from the narrowest type to the widest. NameTaken is itself a Failure,
    // so catching Failure first would report a taken name as a plain failure. An exception that is
    // no std::exception passes through uncaught.
    try {
        action();
    } catch (const platform::NameTaken& taken) {
        // The prefix is a tag that isTaken and failsWith look for at the very start of the text,
        // so a change of wording here must be made there too.
        return "NameTaken: "s + taken.what();
    } catch (const platform::Failure& failure) {
        return "Failure: "s + failure.what();
    } catch (const std::exception& other) {
        return "other exception: "s + other.what();
    }
    // The tests compare with this exact text, alone or as one part of a longer report.
    return "no failure";
}

::testing::AssertionResult isTaken(const std::string& what) {
    // Searching backwards from position 0 can match at position 0 only, so this asks whether the
    // text starts with the tag. A message that merely mentions the tag further on does not count.
    if (what.rfind("NameTaken: ", 0) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected NameTaken, got: " << what;
}

// A Failure other than NameTaken that gives the reason.
::testing::AssertionResult failsWith(const std::string& what, const std::string& reason) {
    // The tag keeps out NameTaken and foreign exceptions, and the reason may stand anywhere after
    // it. An empty reason would be found in every text, so any Failure would then pass.
    if (what.rfind("Failure: ", 0) == 0 && what.find(reason) != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected a Failure saying \"" << reason << "\", got: " << what;
}

// A set iterates in sorted order, so the text does not depend on the order in which the folder
// lists its entries: second and memo give "memo,second". An empty set gives an empty string.
std::string joined(const std::set<std::string>& names) {
    std::string out;
    for (const std::string& name : names) out += (out.empty() ? "" : ",") + name;
    return out;
}

// Undoes the joining with bars that the actions below use to return several results as one string.
// Empty parts are kept, so a part's index stays fixed: "kept||memo" gives "kept", "" and "memo". A
// bar inside a part would shift the rest, which is why callers check the count before they index.
std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t bar; (bar = text.find('|', from)) != std::string::npos; from = bar + 1)
        parts.push_back(text.substr(from, bar - from));
    // What follows the last bar is added even when it is empty. A report that ends in a bar,
    // because a folder had no entries, therefore still has its last part, and an empty text gives
    // one empty part.
    parts.push_back(text.substr(from));
    return parts;
}

// GoogleTest builds a new fixture object for each test, so each test gets its own harness and
// names such as memo can be used again without clashing.
class FileSystemContract : public ::testing::Test {
protected:
    Harness& h() { return *harness_; }
    platform::FileSystem& fs() { return harness_->files(); }
    std::u16string path(const std::string& name) { return harness_->path(name); }
    // How the system words a full disk.
    std::string noRoom() {
        // The expected wording is asked of the system through its own error code, so the tests
        // hold no fixed message that would differ between systems.
        files::Primitives& os = harness_->script();
        return os.reason(os.code(files::Reason::NoRoom));
    }

    // Built with the fixture object, thus before SetUp runs. NewFileContract relies on this when
    // its SetUp already reaches for the script.
    std::unique_ptr<Harness> harness_ = makeHarness();
};

// ---- replacing through a temporary ----

TEST_F(FileSystemContract, AReplacedFileIsANewFileThatKeepsThePermissionsAndNothingIsLeftBeside) {
    // The old text is 5003 bytes and its replacement 3, so old bytes left behind the new ones
    // would show up when the file is read back.
    h().put("memo", "2\r\n" + std::string(5000, 'o'));
    h().giveUnusualPermissions("memo");
    const std::string permissions = h().permissions("memo");
    // Permissions and identity must be read before the replace, since afterwards the name belongs
    // to another file.
    const std::string before = h().identity("memo");
    fs().replaceFile(path("memo"), "0\r\n");
    EXPECT_EQ(h().read("memo"), "0\r\n");
    EXPECT_EQ(h().permissions("memo"), permissions);
    EXPECT_NE(h().identity("memo"), before) << "the new file took the name";
    EXPECT_EQ(h().entries(""), std::set<std::string>{"memo"});

    fs().replaceFile(path("new"), "a new file");
    // An empty text must give an empty file. The harness reads a file that is not there as
    // "<missing>", so the check below tells the two apart.
    fs().replaceFile(path("memo"), "");
    EXPECT_EQ(h().read("new"), "a new file");
    EXPECT_EQ(h().read("memo"), "");
    EXPECT_EQ(h().permissions("memo"), permissions);
    EXPECT_EQ(h().entries(""), (std::set<std::string>{"memo", "new"}));
}

TEST_F(FileSystemContract, AReplaceThatFailsLeavesTheOldFileWholeAndNothingBeside) {
    // The sizes decide the case: 20482 old bytes fit on the 64 KiB disk, while the 200 KiB written
    // later are more than the whole disk holds and must fail wherever they go.
    const std::string old = std::string(20 * 1024, 'o') + "\r\n";
    const std::string said = h().onSmallDisk(
        "small", 64 * 1024,
        [&] {
            h().put("small/memo", old);
            h().giveUnusualPermissions("small/memo");
        },
        [&] {
            const std::string permissions = h().permissions("small/memo");
            const std::string full =
                outcome([&] { fs().replaceFile(path("small/memo"), std::string(200 * 1024, 'n')); });
            // Reduced to one word, so that the report stays short and the file's bytes cannot
            // bring a bar into it.
            const std::string kept = h().read("small/memo") == old ? "kept" : "damaged";
            const std::string same = h().permissions("small/memo") == permissions ? "same" : "changed";
            const std::string fresh =
                outcome([&] { fs().replaceFile(path("small/new"), std::string(200 * 1024, 'n')); });
            return full + "|" + kept + "|" + same + "|" + fresh + "|" + joined(h().entries("small"));
        },
        false);
    // This has to come before the parts are counted: without a small disk there is no report to
    // take apart.
    if (!h().smallDiskMissing().empty()) GTEST_SKIP() << h().smallDiskMissing();
    const std::vector<std::string> parts = split(said);
    // An assertion and not an expectation, because the lines below index the parts and must not
    // run when one is absent. The whole report is printed to show what came instead.
    ASSERT_EQ(parts.size(), 5u) << said;
    EXPECT_TRUE(failsWith(parts[0], noRoom()));
    EXPECT_EQ(parts[1], "kept");
    EXPECT_EQ(parts[2], "same");
    EXPECT_TRUE(failsWith(parts[3], noRoom())) << "a new file on a full disk";
    EXPECT_EQ(parts[4], "memo") << "no temporary is left";
}

TEST_F(FileSystemContract, TheLongestNameGetsATemporaryBesideIt) {
    // In the pattern the clean-up test uses, such as .memo.fennelpad-Ab12Cd, a temporary's name is
    // 18 characters longer than the file's. For a name already at the limit, that much cannot
    // simply be added.
    const std::string name(h().longestName(), 'n');
    fs().replaceFile(path(name), "new file");
    const std::string before = h().identity(name);
    fs().replaceFile(path(name), "replaced");
    EXPECT_EQ(h().read(name), "replaced");
    // The bytes alone would also be right after a write in place. The changed identity is what
    // shows that a temporary was used.
    EXPECT_NE(h().identity(name), before) << "renamed into place: there was room for the temporary's name";
    EXPECT_EQ(h().entries(""), std::set<std::string>{name});
}

// ---- writing in place ----

TEST_F(FileSystemContract, WhereNoTemporaryCanBeMadeTheFileIsWrittenInPlaceButNoNewOneIsMade) {
    h().makeFolder("locked");
    h().put("locked/memo", "old bytes, longer than the new");
    // The lock comes after the file is put there, since a locked folder takes no new file.
    h().lockFolder("locked");
    const std::string before = h().identity("locked/memo");
    // A privileged process, such as root on a POSIX system, is not held back by a folder's
    // permissions, so the lock has to be met without privileges.
    const std::string said = h().unprivileged([&] {
        return outcome([&] { fs().replaceFile(path("locked/memo"), "new"); }) + "|" +
               outcome([&] { fs().replaceFile(path("locked/new"), "new"); });
    });
    const std::vector<std::string> parts = split(said);
    ASSERT_EQ(parts.size(), 2u) << said;
    EXPECT_EQ(parts[0], "no failure");
    // Any reason will do, as the wording for a refused folder is not fixed here, but the tag still
    // rules out NameTaken.
    EXPECT_TRUE(parts[1].rfind("Failure: ", 0) == 0) << parts[1];
    // Three bytes replace thirty, so this also shows that the old tail was cut off.
    EXPECT_EQ(h().read("locked/memo"), "new");
    EXPECT_EQ(h().identity("locked/memo"), before);
    EXPECT_EQ(h().entries("locked"), std::set<std::string>{"memo"});
}

TEST_F(FileSystemContract, AFileWithSeveralNamesIsWrittenInPlaceSoThatEveryNameHasTheNewBytes) {
    h().put("memo", "old bytes, longer than the new");
    h().makeHardLink("other", "memo");
    const std::string before = h().identity("memo");
    // The first text is shorter than the old one and the second much longer than the first, so the
    // file has to shrink and then grow while staying the same file. A rename into place would
    // leave the other name with the old bytes.
    for (const std::string& text : {"new"s, std::string(100000, 'l') + "\r\n"}) {
        fs().replaceFile(path("memo"), text);
        EXPECT_EQ(h().read("memo"), text);
        EXPECT_EQ(h().read("other"), text) << "the other name still shares the file";
        EXPECT_EQ(h().identity("memo"), before);
    }
    EXPECT_EQ(h().entries(""), (std::set<std::string>{"memo", "other"})) << "no temporary is left";
}

// Where the old file must be written in place, a full disk refuses the write before an old byte is touched,
// and a shorter text afterwards leaves no tail of the old one.
TEST_F(FileSystemContract, InPlaceOnAFullDiskTheOldFileStaysWhole) {
    const std::string old = std::string(20 * 1024, 'o') + "\r\n";
    const struct {
        const char* what;
        std::string folder;
        bool locked;  // else the file has a second name
    } cases[] = {
        {"a file with a second name", "linked", false},
        {"a file in a folder that takes no new file", "locked", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file lies one folder below the top of the small disk, so the lock falls on a folder
        // made here and not on the disk's own top.
        const std::string file = c.folder + "/in/memo";
        const std::string said = h().onSmallDisk(
            c.folder, 64 * 1024,
            [&] {
                h().makeFolder(c.folder + "/in");
                h().put(file, old);
                // Locking is the last step of the preparation, because the put before it needs a
                // folder that still takes new files. The second name needs no lock: it is itself
                // the reason to write in place.
                if (c.locked)
                    h().lockFolder(c.folder + "/in");
                else
                    h().makeHardLink(c.folder + "/in/second", file);
            },
            [&] {
                const std::string full = outcome([&] { fs().replaceFile(path(file), std::string(200 * 1024, 'n')); });
                const std::string kept = h().read(file) == old ? "kept" : "damaged";
                // Run after the refused write and on the same file, so it also shows that the
                // refusal left the file writable. Seven bytes replace 20482.
                const std::string shorter = outcome([&] { fs().replaceFile(path(file), "short\r\n"); });
                // With a second name, the bytes are read through that name, which proves that both
                // still share one file. The locked file has one name, so it is read directly.
                return full + "|" + kept + "|" + shorter + "|" + h().read(c.locked ? file : c.folder + "/in/second") +
                       "|" + joined(h().entries(c.folder + "/in"));
            },
            c.locked);
        // The skip returns from the whole test, so the remaining cases are not tried either.
        if (!h().smallDiskMissing().empty()) GTEST_SKIP() << h().smallDiskMissing();
        const std::vector<std::string> parts = split(said);
        ASSERT_EQ(parts.size(), 5u) << said;
        EXPECT_TRUE(failsWith(parts[0], noRoom()));
        EXPECT_EQ(parts[1], "kept");
        EXPECT_EQ(parts[2], "no failure");
        EXPECT_EQ(parts[3], "short\r\n");
        EXPECT_EQ(parts[4], c.locked ? "memo" : "memo,second");
    }
}

// ---- symbolic links ----

TEST_F(FileSystemContract, ASymbolicLinkStaysAndTheFileItNamesGetsTheBytes) {
    h().makeFolder("real");
    h().put("real/memo", "old");
    h().giveUnusualPermissions("real/memo");
    const std::string permissions = h().permissions("real/memo");
    // The last argument says whether the target is a folder, which some systems need to know when
    // they make a link. Here it is a file.
    if (!h().makeSymlink("link", "real/memo", false)) GTEST_SKIP() << "the system makes no symbolic links here";
    fs().replaceFile(path("link"), "new");
    // Renaming a temporary onto the link's own name would replace the link and leave the real file
    // with its old bytes. The save therefore has to follow the link first.
    EXPECT_TRUE(h().isSymlink("link"));
    EXPECT_EQ(h().read("real/memo"), "new");
    EXPECT_EQ(h().read("link"), "new");
    EXPECT_EQ(h().permissions("real/memo"), permissions);
    EXPECT_EQ(h().entries(""), (std::set<std::string>{"link", "real"}));
    EXPECT_EQ(h().entries("real"), std::set<std::string>{"memo"}) << "the temporary was made beside the file";
}

// ---- temporaries left behind ----

TEST_F(FileSystemContract, ASaveRemovesTheTemporariesThatKilledSavesOfItsFileLeftAndNothingElse) {
    const int hour = 3600;
    const bool ignoreCase = h().namesIgnoreCase();
    // Each row is one entry that lies beside memo before the save. The ages bracket the limit: 660
    // seconds is old enough to be removed and 540 is not. No two rows may differ in case alone, or
    // they would be one file where names ignore case.
    const struct {
        std::string name;
        char kind;  // 'f' file, 'd' folder, 'l' symbolic link, 'h' file with a second name
        int age;
        bool removed;
    } cases[] = {
        {".memo.fennelpad-Ab12Cd", 'f', hour, true},
        {".memo.fennelpad-zzzzzz", 'f', 11 * 60, true},
        // Young enough to be a live save's, which is still writing or flushing it.
        {".memo.fennelpad-Xy34Zw", 'f', 0, false},
        {".memo.fennelpad-Xy34Zv", 'f', 9 * 60, false},
        // Not a plain file of one name, or not the exact name.
        {".memo.fennelpad-Fold11", 'd', hour, false},
        {".memo.fennelpad-Link11", 'l', hour, false},
        {".memo.fennelpad-Hard11", 'h', hour, false},
        {".memo.fennelpad-Abc12", 'f', hour, false},
        {".memo.fennelpad-Abc1234", 'f', hour, false},
        {".memo.fennelpad-Ab_12C", 'f', hour, false},
        {"memo.fennelpad-Ab12Cd", 'f', hour, false},
        {".memo2.fennelpad-Ab12Cd", 'f', hour, false},
        {".fennelpad-Ab12Cd", 'f', hour, false},
        {".other.fennelpad-Ab12Cd", 'f', hour, false},
        // Where names differ only in case, these are the same file's.
        {".memo.Fennelpad-Cs12Ab", 'f', hour, ignoreCase},
        {".Memo.fennelpad-Cs34Ab", 'f', hour, ignoreCase},
    };
    // Each way of saving gets its own folder, so what one save removes or leaves cannot affect the
    // next one's count.
    const struct {
        const char* what;
        std::string folder;
        bool exists;  // the file is there before the save
        std::function<void(const std::u16string&)> save;
    } saves[] = {
        {"replaceFile", "replaced", true, [&](const std::u16string& file) { fs().replaceFile(file, "new"); }},
        {"writePrivateFile", "private", true, [&](const std::u16string& file) { fs().writePrivateFile(file, "new"); }},
        {"createNewFile through a temporary", "created", false,
         [&](const std::u16string& file) {
             // Sends createNewFile through a temporary even on a system that could make the file
             // without a name.
             h().script().withoutNamelessFiles();
             fs().createNewFile(file, "new");
         }},
    };
    for (const auto& save : saves) {
        SCOPED_TRACE(save.what);
        h().makeFolder(save.folder);
        // createNewFile needs the name free, or it would fail with NameTaken, so its folder starts
        // without memo.
        if (save.exists) h().put(save.folder + "/memo", "old");
        // The names expected after the save. memo is among them from the start, since each of the
        // three saves ends with a file of that name.
        std::set<std::string> kept{"memo"};
        for (const auto& c : cases) {
            const std::string at = save.folder + "/" + c.name;
            if (c.kind == 'd') {
                h().makeFolder(at);
            } else if (c.kind == 'l') {
                // Where no link can be made, the row is passed over before its name is added to
                // the expected ones.
                if (!h().makeSymlink(at, "memo", false)) continue;
            } else {
                h().put(at, "left behind");
            }
            if (c.kind == 'h') {
                // The second name is expected to stay as well. It is the same for any such row, so
                // a second row of this kind would need another name.
                h().makeHardLink(save.folder + "/second name", at);
                kept.insert("second name");
            }
            // Set last, because writing the file gives it a fresh time and would undo the ageing.
            h().age(at, c.age);
            if (!c.removed) kept.insert(c.name);
        }
        save.save(path(save.folder + "/memo"));
        EXPECT_EQ(h().read(save.folder + "/memo"), "new");
        // Comparing the whole folder catches both mistakes at once: a leftover that stayed and an
        // entry that should not have been removed.
        EXPECT_EQ(h().entries(save.folder), kept);
    }
}

// ---- new files ----

// A new file goes through a temporary where the file system has no files without a name; both ways keep
// the rules.
struct NewFileWay {
    const char* name;
    bool nameless;  // as the system makes them, which may be without a name
};

// Each TEST_P below runs once for each entry of kNewFileWays, so both ways are held to the same
// expectations.
class NewFileContract : public FileSystemContract, public ::testing::WithParamInterface<NewFileWay> {
protected:
    void SetUp() override {
        // Set before the test body starts, so it holds for every file the body creates.
        if (!GetParam().nameless) h().script().withoutNamelessFiles();
    }
};

const NewFileWay kNewFileWays[] = {{"as the system makes them", true}, {"through a temporary", false}};
INSTANTIATE_TEST_SUITE_P(Ways, NewFileContract, ::testing::ValuesIn(kNewFileWays), test::caseName<NewFileWay>);

TEST_P(NewFileContract, ANewFileNeverTakesANameThatIsTaken) {
    h().put("file", "keep me");
    h().makeFolder("folder");
    std::vector<std::string> names{"file", "folder"};
    // Links join the list only where the system can make them. The file and the folder are tried
    // everywhere.
    if (h().makeSymlink("toFile", "file", false)) names.push_back("toFile");
    if (h().makeSymlink("toFolder", "folder", true)) names.push_back("toFolder");
    if (h().makeSymlink("dangling", "gone", false)) names.push_back("dangling");
    // Taken once all names exist, so the comparison at the end shows both lost entries and stray
    // ones.
    const std::set<std::string> before = h().entries("");
    for (const std::string& name : names)
        EXPECT_TRUE(isTaken(outcome([&] { fs().createNewFile(path(name), "new"); }))) << name;
    EXPECT_EQ(h().read("file"), "keep me");
    EXPECT_EQ(h().read("gone"), "<missing>") << "a dangling link's target is not made through it";
    // The link to the folder is tried as well, so this also shows that nothing was put into the
    // folder through it.
    EXPECT_TRUE(h().entries("folder").empty());
    EXPECT_EQ(h().entries(""), before);
}

// Another program takes the name after the check and before the new file would take it: that program's
// file stays, and the save's bytes go.
TEST_P(NewFileContract, ANameTakenWhileANewFileIsWrittenKeepsWhatTookIt) {
    // The name is still free when createNewFile begins, so an early check alone would pass. The
    // step that gives the file its name must itself refuse a name that exists by then.
    h().script().beforeNaming([&] { h().put("memo", "theirs"); });
    EXPECT_TRUE(isTaken(outcome([&] { fs().createNewFile(path("memo"), "ours"); })));
    EXPECT_EQ(h().read("memo"), "theirs");
    EXPECT_EQ(h().entries(""), std::set<std::string>{"memo"}) << "nothing is left beside";
}

TEST_P(NewFileContract, ANewFileIsWholeUnderItsNameOrNothingIsLeft) {
    const std::string full = h().onSmallDisk(
        "small", 64 * 1024, [] {},
        [&] {
            // 1 MiB is sixteen times the size of the disk, so the write cannot succeed.
            return outcome([&] { fs().createNewFile(path("small/memo"), std::string(1 << 20, 'm')); }) + "|" +
                   joined(h().entries("small"));
        },
        false);
    if (!h().smallDiskMissing().empty()) GTEST_SKIP() << h().smallDiskMissing();
    const std::vector<std::string> parts = split(full);
    ASSERT_EQ(parts.size(), 2u) << full;
    EXPECT_TRUE(failsWith(parts[0], noRoom()));
    // The folder started empty and must be empty again, so the report ends in its bar and split
    // returns an empty second part.
    EXPECT_EQ(parts[1], "") << "nothing under the name or any other";

    // The counterpart to the failure above: 100 KiB fit on a 256 KiB disk, so a small disk as such
    // does not make the call fail.
    const std::string bytes(100 * 1024, 'm');
    const std::string roomy = h().onSmallDisk(
        "roomy", 256 * 1024, [] {},
        [&] {
            // Held in a variable so that the file is finished before the folder and the bytes are
            // looked at.
            const std::string result = outcome([&] { fs().createNewFile(path("roomy/memo"), bytes); });
            return result + "|" + joined(h().entries("roomy")) + "|" +
                   (h().read("roomy/memo") == bytes ? "whole" : "cut");
        },
        false);
    EXPECT_EQ(roomy, "no failure|memo|whole");
}

TEST_F(FileSystemContract, RenamingToANewNameNeverReplacesWhatTheNameHolds) {
    h().put("copy", "copy");
    h().put("taken", "taken");
    h().makeFolder("folder");
    std::vector<std::string> names{"taken", "folder"};
    if (h().makeSymlink("dangling", "gone", false)) names.push_back("dangling");
    for (const std::string& name : names)
        EXPECT_TRUE(isTaken(outcome([&] { fs().renameToNewName(path("copy"), path(name)); }))) << name;
    // Checked after all the refused attempts, so none of them may have moved or removed the
    // source.
    EXPECT_EQ(h().read("copy"), "copy") << "both stay as they were";
    EXPECT_EQ(h().read("taken"), "taken");
    EXPECT_EQ(h().read("gone"), "<missing>");
    EXPECT_TRUE(h().entries("folder").empty());

    fs().renameToNewName(path("copy"), path("saved"));
    EXPECT_EQ(h().read("copy"), "<missing>");
    EXPECT_EQ(h().read("saved"), "copy");
    // Nothing to rename, or no folder to rename into: failures, but no taken name.
    for (const auto& [from, to] : {std::pair{"copy"s, "other"s}, std::pair{"saved"s, "missing/other"s}}) {
        // The first pair fails because copy was renamed to saved just above, the second because
        // there is no folder called missing. Neither target exists, so NameTaken would be a wrong
        // answer.
        const std::string said = outcome([&] { fs().renameToNewName(path(from), path(to)); });
        EXPECT_TRUE(said.rfind("Failure: ", 0) == 0) << to << ": " << said;
    }
    EXPECT_EQ(h().read("saved"), "copy");
}

// ---- private files ----

// The recovery copy: a new file takes the name whatever stops the write, so the name holds the old copy or
// the whole new one, another name of the old file keeps the old bytes, and nothing is left beside.
TEST_F(FileSystemContract, APrivateFileIsANewFileWholeOrNotAtAll) {
    h().put("copy", "the old copy");
    h().makeHardLink("other", "copy");
    // replaceFile would write a file with two names in place. Here the same situation must end in
    // a new file, so the two names part.
    fs().writePrivateFile(path("copy"), "the new copy");
    EXPECT_EQ(h().read("copy"), "the new copy");
    EXPECT_EQ(h().read("other"), "the old copy") << "not written in place";
    EXPECT_EQ(h().entries(""), (std::set<std::string>{"copy", "other"}));

    // As in the replace test, the old 20 KiB fit on the disk and the 200 KiB that follow cannot.
    const std::string old = std::string(20 * 1024, 'o');
    const std::string said = h().onSmallDisk(
        "small", 64 * 1024, [&] { h().put("small/copy", old); },
        [&] {
            return outcome([&] { fs().writePrivateFile(path("small/copy"), std::string(200 * 1024, 'n')); }) + "|" +
                   (h().read("small/copy") == old ? "kept" : "damaged") + "|" + joined(h().entries("small"));
        },
        false);
    if (!h().smallDiskMissing().empty()) GTEST_SKIP() << h().smallDiskMissing();
    const std::vector<std::string> parts = split(said);
    ASSERT_EQ(parts.size(), 3u) << said;
    EXPECT_TRUE(failsWith(parts[0], noRoom()));
    // The old copy must survive a failed write, since it is then the one copy the name still
    // holds.
    EXPECT_EQ(parts[1], "kept");
    EXPECT_EQ(parts[2], "copy");
}

}  // namespace
}  // namespace fennelpad::filetest
