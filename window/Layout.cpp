#include "window/Layout.h"

#include "window/FrmMainControls.h"
#include "platform/Form.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace fennelpad {

using namespace platform;

namespace {
// Packed from the right edge of the text box, right to left.
constexpr std::array<Button, 7> kButtonsFromRight = {Command1, Command2, Command3, Command4,
                                                     Command5, Command6, Command7};

float buttonWidthsPlusAllowance(Form& frmMain) {
    float sum = 0;
    for (Button id : kButtonsFromRight) sum += frmMain.control(id).width();
    return sum + kMinWidthAllowance;
}
}  // namespace

float MinimumWidth(Form& frmMain) { return buttonWidthsPlusAllowance(frmMain); }

std::u16string SingleText(float value) {
    char buffer[32];
    if (value == std::trunc(value) && std::fabs(value) < 1e15f)
        std::snprintf(buffer, sizeof buffer, "%.0f", static_cast<double>(value));
    else
        std::snprintf(buffer, sizeof buffer, "%.7g", static_cast<double>(value));
    const std::string text = buffer;
    return {text.begin(), text.end()};
}

namespace {
// Places the text box and packs the buttons from the right, each step reading back what the one before
// it set.
void placeControls(Form& form) {
    Control& text1 = form.control(Text1);
    Control& command1 = form.control(Command1);
    text1.setLeft(kTextMargin);
    text1.setWidth(form.scaleWidth() - kWidthAllowance);
    text1.setTop(kTextMargin);
    text1.setHeight(form.scaleHeight() - (command1.height() + kHeightAllowance));
    command1.setLeft(text1.width() + text1.left() - command1.width());
    command1.setTop(text1.height() + text1.top());
    for (std::size_t i = 1; i < kButtonsFromRight.size(); ++i) {
        Control& neighbour = form.control(kButtonsFromRight[i - 1]);
        Control& button = form.control(kButtonsFromRight[i]);
        button.setTop(neighbour.top());
        button.setLeft(neighbour.left() - button.width());
    }
}
}  // namespace

// The two size corrections raise a nested Resize that returns at once. The controls are then placed
// again for the corrected size: left placed for the size before it, a window whose size was corrected
// with no later layout pass (a start-up from a settings file with empty sizes, then a restore from the
// tray, which lays nothing out) would show its memo with no height.
void Layout(Form& form, std::u16string& savedWidth, std::u16string& savedHeight) {
    placeControls(form);

    bool corrected = false;
    if (buttonWidthsPlusAllowance(form) > form.width()) {
        form.setWidth(buttonWidthsPlusAllowance(form));
        corrected = true;
    }
    if (form.height() < kMinHeight) {
        form.setHeight(kMinHeight);
        corrected = true;
    }
    if (corrected) placeControls(form);

    savedWidth = SingleText(form.width());
    savedHeight = SingleText(form.height());
}

}  // namespace fennelpad
