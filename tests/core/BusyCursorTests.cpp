// The busy pointer while a save, an open or a text command works, and back before any box and on
// every way out.

#include "tests/core/CaseName.h"
#include "tests/core/CoreFixture.h"

#include "editing/FrmMenuDesign.h"

#include <filesystem>
#include <functional>
#include <string>

namespace fennelpad::test {
namespace {

using namespace platform;
namespace fs = std::filesystem;

struct BusyCase {
    const char* name;
    std::function<void(CoreTest&, fake::FakePlatform&, App&, const fs::path&)> run;
    bool boxExpected;
};

class BusyCursorWhileWorking : public CoreTest, public ::testing::WithParamInterface<BusyCase> {
protected:
    void SetUp() override {
        startQuietly();
        restore();
        ctl(Text1).setText(u"memo");
    }
};

TEST_P(BusyCursorWhileWorking, ShownForTheWorkAndBackBeforeAnyBox) {
    const BusyCase& c = GetParam();
    fake.msgBoxes().setDefaultAnswer(vbQuestion, vbYes);
    int depthAtBoxes = 0;
    fake.msgBoxes().whileOpen([&](const fake::MsgBoxCall&) { depthAtBoxes += fake.busyCursorDepth(); });
    const std::size_t from = fake.log().size();
    const std::size_t boxes = fake.msgBoxes().calls().size();
    c.run(*this, fake, *app, folder);
    EXPECT_TRUE(inOrder(fake.log(), {"setBusyCursor(true)", "setBusyCursor(false)"}, from));
    EXPECT_EQ(fake.busyCursorDepth(), 0);
    EXPECT_EQ(depthAtBoxes, 0);
    EXPECT_EQ(fake.msgBoxes().calls().size() > boxes, c.boxExpected);
}

std::u16string at(const fs::path& folder, const char* name) { return u16((folder / name).string()); }

INSTANTIATE_TEST_SUITE_P(Commands, BusyCursorWhileWorking,
                         ::testing::Values(BusyCase{"QuickSave",
                                                    [](CoreTest&, fake::FakePlatform&, App& a, const fs::path&) {
                                                        a.frmMain.Command2_Click();
                                                    },
                                                    true},
                                           BusyCase{"QuickSaveFails",
                                                    [](CoreTest&, fake::FakePlatform& p, App& a, const fs::path&) {
                                                        p.fileSystem().failEvery(fake::FsOp::CreateNewFile);
                                                        a.frmMain.Command2_Click();
                                                    },
                                                    true},
                                           BusyCase{"SaveAs",
                                                    [](CoreTest&, fake::FakePlatform& p, App& a, const fs::path& f) {
                                                        p.fileDialogs().choose(at(f, "a.txt"));
                                                        a.frmMain.Command3_Click();
                                                    },
                                                    false},
                                           BusyCase{"SaveAsFails",
                                                    [](CoreTest&, fake::FakePlatform& p, App& a, const fs::path& f) {
                                                        p.fileSystem().failEvery(fake::FsOp::ReplaceFile);
                                                        p.fileDialogs().choose(at(f, "a.txt"));
                                                        a.frmMain.Command3_Click();
                                                    },
                                                    true},
                                           BusyCase{"Open",
                                                    [](CoreTest&, fake::FakePlatform& p, App& a, const fs::path& f) {
                                                        writeBytes(f / "b.txt", "text");
                                                        p.fileDialogs().choose(at(f, "b.txt"));
                                                        a.frmMain.Command4_Click();
                                                    },
                                                    true},  // the question before discarding the memo
                                           BusyCase{"OpenFails",
                                                    [](CoreTest&, fake::FakePlatform& p, App& a, const fs::path& f) {
                                                        writeBytes(f / "b.txt", "text");
                                                        p.fileSystem().failEvery(fake::FsOp::ReadAll);
                                                        p.fileDialogs().choose(at(f, "b.txt"));
                                                        a.frmMain.Command4_Click();
                                                    },
                                                    true},
                                           BusyCase{"SelectAll",
                                                    [](CoreTest&, fake::FakePlatform&, App& a, const fs::path&) {
                                                        a.frmMenu.MenuClick(mnuMenu, mnuAll);
                                                    },
                                                    false},
                                           BusyCase{"CutFails",
                                                    [](CoreTest&, fake::FakePlatform& p, App& a, const fs::path&) {
                                                        p.form("frmMain").userSelects(Text1, 0, 2);
                                                        p.clipboard().failNext(fake::ClipboardOp::Clear);
                                                        a.frmMenu.MenuClick(mnuMenu, mnuCut);
                                                    },
                                                    true}),
                         caseName<BusyCase>);

}  // namespace
}  // namespace fennelpad::test
