// What a message box leaves behind once it has closed: neither the box itself nor pixmaps that no later
// box can use. The style's standard icons are made once, so every box draws the pixmaps that the first
// one put in the toolkit's pixmap cache.
#include "TestSupport.h"

#include "platform/qt/QtForm.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/StandardIcons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStyle>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace fennelpad::qt::test {
namespace {

using namespace platform;

class MessageBoxMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        form_ = platform_.createForm(testDesign(), events_);
        form_->show();
        platform_.doEvents();
    }
    void TearDown() override { cancelWatchers(); }

    // What one box of the given style showed: its icon's pixmap and the icon of each of its buttons.
    struct Drawn {
        qint64 iconPixmap = 0;
        std::map<int, qint64> buttonIcons;
    };

    Drawn showAndAnswer(platform::MsgBoxStyle style) {
        Drawn drawn;
        whenShown<QMessageBox>([&](QMessageBox* box) {
            drawn.iconPixmap = box->iconPixmap().cacheKey();
            for (QAbstractButton* button : box->buttons())
                drawn.buttonIcons[box->standardButton(button)] = button->icon().cacheKey();
            box->defaultButton()->click();
        });
        platform_.msgBox(u"日付と時間、分、秒のファイル名で簡単保存しました。", style, u"fennelpad",
                         platform::BoxLayer::OverProgram);
        platform_.doEvents();
        return drawn;
    }

    QtPlatform platform_;
    Recorder events_;
    std::unique_ptr<platform::Form> form_;
};

TEST_F(MessageBoxMemoryTest, TheApplicationStyleKeepsItsStandardIcons) {
    QStyle* style = QApplication::style();
    ASSERT_NE(dynamic_cast<StandardIconStyle*>(style), nullptr);
    for (const auto which : {QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxWarning,
                             QStyle::SP_MessageBoxQuestion, QStyle::SP_DialogOkButton, QStyle::SP_DialogYesButton,
                             QStyle::SP_DialogNoButton, QStyle::SP_DialogCancelButton}) {
        const QIcon first = style->standardIcon(which);
        EXPECT_FALSE(first.isNull()) << which;
        EXPECT_EQ(style->standardIcon(which).cacheKey(), first.cacheKey()) << which;
    }
    keepStandardIcons();
    EXPECT_EQ(QApplication::style(), style) << "a second platform keeps the style it finds";
}

TEST_F(MessageBoxMemoryTest, EveryBoxDrawsTheIconsOfTheFirst) {
    for (const MsgBoxStyle style : {vbInformation, vbWarning, vbQuestion}) {
        const Drawn first = showAndAnswer(style);
        EXPECT_NE(first.iconPixmap, 0) << style;
        EXPECT_FALSE(first.buttonIcons.empty()) << style;
        for (int again = 0; again < 3; ++again) {
            const Drawn later = showAndAnswer(style);
            EXPECT_EQ(later.iconPixmap, first.iconPixmap) << style;
            EXPECT_EQ(later.buttonIcons, first.buttonIcons) << style;
        }
    }
}

TEST_F(MessageBoxMemoryTest, NoBoxOutlivesItsCall) {
    for (const MsgBoxStyle style : {vbInformation, vbWarning, vbQuestion}) showAndAnswer(style);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* widget : QApplication::allWidgets())
        EXPECT_EQ(qobject_cast<QMessageBox*>(widget), nullptr) << "a box survived its call";
}

}  // namespace
}  // namespace fennelpad::qt::test
