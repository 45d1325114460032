// The forms under a dark colour scheme. The designs fix the backgrounds of the forms, buttons, labels and
// frames; their captions must then be fixed too (black, grey while disabled), or a dark scheme's white
// text vanishes on the fixed white faces. The text box follows the scheme whole.
#include "TestSupport.h"

#include "app/FrmMainDesign.h"
#include "notice/FrmOshiraseDesign.h"
#include "platform/qt/QtForm.h"
#include "platform/qt/QtPlatform.h"

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace fennelpad::qt::test {
namespace {

using platform::ControlKind;

int luminance(QRgb pixel) { return (299 * qRed(pixel) + 587 * qGreen(pixel) + 114 * qBlue(pixel)) / 1000; }

QColor colorOf(std::uint32_t rgb) {
    return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>(rgb & 0xFF));
}

QPalette darkPalette() {
    QPalette dark;
    const QColor window(0x23, 0x26, 0x29), base(0x1b, 0x1e, 0x20), button(0x31, 0x36, 0x3b), text(Qt::white);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        dark.setColor(group, QPalette::Window, window);
        dark.setColor(group, QPalette::Base, base);
        dark.setColor(group, QPalette::AlternateBase, window);
        dark.setColor(group, QPalette::Button, button);
        const QColor foreground = group == QPalette::Disabled ? QColor(0x6e, 0x71, 0x75) : text;
        dark.setColor(group, QPalette::WindowText, foreground);
        dark.setColor(group, QPalette::Text, foreground);
        dark.setColor(group, QPalette::ButtonText, foreground);
        dark.setColor(group, QPalette::Light, QColor(0x40, 0x46, 0x4c));
        dark.setColor(group, QPalette::Mid, QColor(0x28, 0x2c, 0x30));
        dark.setColor(group, QPalette::Dark, QColor(0x10, 0x12, 0x14));
    }
    return dark;
}

// What a control shows on screen: its place in the window, parents' backgrounds included.
struct Shot {
    QImage image;

    int count(int (*test)(int)) const {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += test(luminance(image.pixel(x, y)));
        return n;
    }
    int ink() const {
        return count([](int l) { return l < 80 ? 1 : 0; });
    }
    int greyInk() const {
        return count([](int l) { return l >= 110 && l <= 180 ? 1 : 0; });
    }
    QRgb commonest() const {
        std::map<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
        return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })
            ->first;
    }
    bool contains(QRgb colour) const {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) | 0xFF000000u) == (colour | 0xFF000000u)) return true;
        return false;
    }
};

class DarkSchemeTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = QApplication::palette();
        QApplication::setPalette(darkPalette());
    }
    void TearDown() override {
        forms_.clear();
        QApplication::setPalette(saved_);
        cancelWatchers();
    }

    QtForm& open(const platform::FormDesign& design) {
        forms_.emplace_back(static_cast<QtForm*>(platform_.createForm(design, events_).release()));
        QtForm& form = *forms_.back();
        form.window()->show();
        form.window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.window()));
        platform_.doEvents();
        return form;
    }

    static Shot shot(QtForm& form, QWidget* widget) {
        const QRect place(widget->mapTo(form.window(), QPoint(0, 0)), widget->size());
        return Shot{form.window()->grab(place).toImage().convertToFormat(QImage::Format_RGB32)};
    }
    static Shot face(QtForm& form, QWidget* button) {
        // Inside the border, where only the caption is drawn on the face.
        const QRect inner = QRect(QPoint(0, 0), button->size()).adjusted(3, 3, -3, -3);
        const QRect place(button->mapTo(form.window(), inner.topLeft()), inner.size());
        return Shot{form.window()->grab(place).toImage().convertToFormat(QImage::Format_RGB32)};
    }

    // A frame's caption: the strip along its top, above what the frame holds.
    static Shot title(QtForm& form, QWidget* frame) {
        const QRect strip(frame->mapTo(form.window(), QPoint(0, 0)),
                          QSize(frame->width(), frame->fontMetrics().height()));
        return Shot{form.window()->grab(strip).toImage().convertToFormat(QImage::Format_RGB32)};
    }

    // The background that the design fixes behind a control's caption.
    static std::uint32_t fixedBackground(const platform::FormDesign& design, int index) {
        const platform::ControlDesign& control = design.controls[static_cast<std::size_t>(index)];
        if (control.kind != ControlKind::Label || !control.transparent) return control.backColor;
        if (control.container >= 0) return design.controls[static_cast<std::size_t>(control.container)].backColor;
        return design.backColor;
    }

    QPalette saved_;
    QtPlatform platform_;
    Recorder events_;
    std::vector<std::unique_ptr<QtForm>> forms_;
};

TEST_F(DarkSchemeTest, CaptionsAreBlackOnTheFixedFacesAndGreyWhenDisabled) {
    int checked = 0;
    for (const platform::FormDesign* design : {&frmMainDesign(), &frmOshiraseDesign()}) {
        QtForm& form = open(*design);
        for (std::size_t i = 0; i < design->controls.size(); ++i) {
            const platform::ControlDesign& control = design->controls[i];
            QWidget* widget = form.qtControl(static_cast<int>(i)).widget();
            const bool captioned = (control.kind == ControlKind::CommandButton || control.kind == ControlKind::Label ||
                                    control.kind == ControlKind::Frame) &&
                                   !control.caption.empty();
            if (!captioned) continue;
            SCOPED_TRACE(design->name + "." + control.name);
            ASSERT_NE(widget, nullptr);
            ++checked;

            const QPalette& palette = widget->palette();
            const QPalette::ColorGroup group = control.enabled ? QPalette::Active : QPalette::Disabled;
            const QColor caption = palette.color(group, widget->foregroundRole());
            EXPECT_EQ(caption, control.enabled ? QColor(Qt::black) : QColor(0x9a, 0x9a, 0x9a))
                << caption.name().toStdString();

            const Shot seen = control.kind == ControlKind::CommandButton ? face(form, widget)
                              : control.kind == ControlKind::Frame       ? title(form, widget)
                                                                         : shot(form, widget);
            // The style tints a frame's panel by a shade (white becomes #fcfcfc).
            const QColor background(seen.commonest());
            const QColor fixed = colorOf(fixedBackground(*design, static_cast<int>(i)));
            EXPECT_LE(std::abs(background.red() - fixed.red()) + std::abs(background.green() - fixed.green()) +
                          std::abs(background.blue() - fixed.blue()),
                      12)
                << "the caption's background is the design's, not " << background.name().toStdString();
            if (control.enabled) {
                EXPECT_GE(seen.ink(), 20) << "dark caption pixels";
            } else {
                EXPECT_EQ(seen.ink(), 0) << "a greyed caption has no dark pixels";
                EXPECT_GE(seen.greyInk(), 20) << "grey caption pixels";
            }
        }
        // What the design leaves to the scheme follows the scheme: the memo is white on dark.
        if (design == &frmMainDesign()) {
            auto* edit = static_cast<QPlainTextEdit*>(form.qtControl(Text1).widget());
            EXPECT_EQ(edit->palette().color(QPalette::Base), darkPalette().color(QPalette::Base));
            EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(Qt::white));
        }
    }
    EXPECT_EQ(checked, 7 + 6) << "frmMain's seven buttons; the notice's two buttons, three labels and frame";
}

// The fixed colours leave the access key's underline and the focus border as they were.
TEST_F(DarkSchemeTest, TheAccessKeyIsUnderlinedAndTheFocusShows) {
    QtForm& form = open(frmMainDesign());
    auto* open = static_cast<QPushButton*>(form.qtControl(Command4).widget());
    auto* end = static_cast<QPushButton*>(form.qtControl(Command1).widget());

    open->setText(QStringLiteral("開く(O)"));
    const QImage plain = face(form, open).image;
    open->setText(QStringLiteral("開く(&O)"));
    const QImage underlined = face(form, open).image;
    ASSERT_EQ(plain.size(), underlined.size());
    int top = underlined.height(), bottom = -1, changed = 0;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            if (plain.pixel(x, y) == underlined.pixel(x, y)) continue;
            ++changed;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            EXPECT_LT(luminance(underlined.pixel(x, y)), 80) << "the underline is in the caption's colour";
        }
    }
    EXPECT_GE(changed, 4) << "no underline under the access key";
    EXPECT_LE(bottom - top, 1) << "the difference is one line, not a moved caption";

    const QRgb focusBorder = qRgb(0x1e, 0x64, 0xc8);
    end->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(shot(form, end).contains(focusBorder));
    EXPECT_FALSE(shot(form, open).contains(focusBorder));
}

}  // namespace
}  // namespace fennelpad::qt::test
