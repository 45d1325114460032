// What the user does to a fake form: clicks, keys, typing, the mouse, the border, the caption buttons.
#include "platform/fake/FakeForm.h"
#include "platform/fake/FakePlatform.h"

namespace fennelpad::fake {

using namespace platform;

namespace {

constexpr int kEnter = 13, kBack = 8, kSpace = 32, kLeft = 37, kRight = 39, kInsert = 45, kDelete = 46;
constexpr int kProcessKey = 229;  // a character that an input method delivered

bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The virtual-key code and shift state that type `c`.
int keyFor(char16_t c, int& shift) {
    shift = 0;
    if (c >= u'a' && c <= u'z') return c - u'a' + 'A';
    if (c >= u'A' && c <= u'Z') return shift = vbShiftMask, c;
    if (c >= u'0' && c <= u'9') return c;
    if (c == u' ') return kSpace;
    if (c == u'\t') return 9;
    return kProcessKey;
}

// The length of the character (a CR LF pair or a surrogate pair counts as one) before / at `at`.
std::size_t unitBefore(const std::u16string& text, std::size_t at) {
    if (at >= 2 && text[at - 2] == u'\r' && text[at - 1] == u'\n') return 2;
    if (at >= 2 && isLowSurrogate(text[at - 1]) && isHighSurrogate(text[at - 2])) return 2;
    return at > 0 ? 1 : 0;
}

std::size_t unitAt(const std::u16string& text, std::size_t at) {
    if (at + 1 < text.size() && text[at] == u'\r' && text[at + 1] == u'\n') return 2;
    if (at + 1 < text.size() && isHighSurrogate(text[at]) && isLowSurrogate(text[at + 1])) return 2;
    return at < text.size() ? 1 : 0;
}

}  // namespace

bool FakeForm::reachable() const {
    return loaded_ && visible_ && windowState_ != vbMinimized && !platform_.programEnded();
}

bool FakeForm::reachable(int control) const {
    if (!reachable() || control < 0 || static_cast<std::size_t>(control) >= controls_.size()) return false;
    int at = control;
    // A control inside a disabled or hidden frame cannot be reached either.
    for (std::size_t depth = 0; at != kNoContainer && depth <= controls_.size(); ++depth) {
        const FakeControl& c = *controls_[static_cast<std::size_t>(at)];
        if (!c.enabled() || !c.visible()) return false;
        at = c.design().container;
        if (at != kNoContainer && (at < 0 || static_cast<std::size_t>(at) >= controls_.size())) return false;
    }
    return true;
}

bool FakeForm::userClicks(int control) {
    if (!reachable(control)) return false;
    const std::string which = this->control(control).name();
    logUser("clicks " + name() + "." + which);
    focused_ = control;
    platform_.loop().deliver([&] { raise("Click(" + which + ")", [&](FormEvents& e) { e.Click(control); }); });
    return true;
}

void FakeForm::sessionSaves() {
    logUser("session asks " + name() + " to save");
    platform_.loop().deliver([&] { raise("Form_SessionSave", [](FormEvents& e) { e.Form_SessionSave(); }); });
}

void FakeForm::fileHandedOver(const std::u16string& path) {
    logUser("another start hands " + quoted(path) + " to " + name());
    platform_.loop().deliver([&] { raise("Form_OpenFile", [&](FormEvents& e) { e.Form_OpenFile(path); }); });
}

bool FakeForm::userUndoes(int control) {
    if (!reachable(control) || this->control(control).kind() != ControlKind::TextBox) return false;
    logUser("undoes in " + name() + "." + this->control(control).name());
    focused_ = control;
    bool undone = false;
    platform_.loop().deliver([&] { undone = this->control(control).userUndo(); });
    return undone;
}

void FakeForm::keyStroke(FakeControl& target, int keyCode, int shift, std::u16string_view typed) {
    int code = keyCode;
    raise("KeyDown(" + target.name() + ", " + std::to_string(keyCode) + ", " + std::to_string(shift) + ")",
          [&](FormEvents& e) { e.KeyDown(target.index(), code, shift); });
    if (code == 0 || !loaded_) return;  // swallowed
    if (target.kind() == ControlKind::CommandButton) {
        if ((keyCode == kEnter || keyCode == kSpace) && shift == 0)
            raise("Click(" + target.name() + ")", [&](FormEvents& e) { e.Click(target.index()); });
        return;
    }
    if (target.kind() != ControlKind::TextBox) return;
    if (!typed.empty())
        target.userReplaceSelection(typed);
    else
        textBoxKey(target, keyCode, shift);
}

namespace {

// What a text box does with a key that enters no text, as the system's edit control does.
struct TextBoxKeys {
    FakeControl& box;
    FakeClipboard& clipboard;

    void copy() {
        if (box.selLength() > 0) clipboard.holdText(box.selectedText());
    }
    void cut() {
        if (box.selLength() == 0) return;
        clipboard.holdText(box.selectedText());
        box.userReplaceSelection(u"");
    }
    void paste() {
        if (clipboard.holdsText()) box.userReplaceSelection(clipboard.content());
    }
    void withCtrl(int keyCode) {
        switch (keyCode) {
            case 'A': box.userSelect(0, box.text().size()); break;
            case 'C':
            case kInsert: copy(); break;
            case 'X': cut(); break;
            case 'V': paste(); break;
            default: break;
        }
    }
    void withShift(int keyCode) {
        switch (keyCode) {
            case kInsert: paste(); break;
            case kDelete: cut(); break;
            case kEnter: box.userReplaceSelection(u"\r\n"); break;
            default: break;
        }
    }
    void plain(int keyCode) {
        const std::u16string text = box.text();
        const std::size_t start = box.selStart(), length = box.selLength();
        switch (keyCode) {
            case kEnter: box.userReplaceSelection(u"\r\n"); break;
            case kBack:
                if (length == 0) box.userSelect(start - unitBefore(text, start), unitBefore(text, start));
                box.userReplaceSelection(u"");
                break;
            case kDelete:
                if (length == 0) box.userSelect(start, unitAt(text, start));
                box.userReplaceSelection(u"");
                break;
            case kLeft: box.userSelect(length > 0 ? start : start - unitBefore(text, start), 0); break;
            case kRight: box.userSelect(length > 0 ? start + length : start + unitAt(text, start), 0); break;
            default: break;
        }
    }
};

}  // namespace

void FakeForm::textBoxKey(FakeControl& box, int keyCode, int shift) {
    const bool ctrl = shift & vbCtrlMask, withShift = shift & vbShiftMask;
    if (shift & vbAltMask) return;
    TextBoxKeys keys{box, platform_.clipboard()};
    if (ctrl && !withShift)
        keys.withCtrl(keyCode);
    else if (withShift && !ctrl)
        keys.withShift(keyCode);
    else if (!ctrl && !withShift)
        keys.plain(keyCode);
}

bool FakeForm::userTypes(int control, std::u16string_view text) {
    if (!reachable(control) || this->control(control).kind() != ControlKind::TextBox) return false;
    FakeControl& box = this->control(control);
    logUser("types " + name() + "." + box.name() + " " + quoted(text));
    focused_ = control;
    for (std::size_t i = 0; i < text.size();) {
        if (!reachable(control)) break;  // a handler closed, hid or disabled it
        std::size_t length = 1;
        int shift = 0;
        int key = 0;
        std::u16string_view typed;
        if (text[i] == u'\r' || text[i] == u'\n') {
            length = text.substr(i, 2) == u"\r\n" ? 2 : 1;
            key = kEnter;
        } else {
            if (i + 1 < text.size() && isHighSurrogate(text[i]) && isLowSurrogate(text[i + 1])) length = 2;
            key = length == 2 ? kProcessKey : keyFor(text[i], shift);
            typed = text.substr(i, length);
        }
        platform_.loop().deliver([&] { keyStroke(box, key, shift, typed); });
        i += length;
    }
    return true;
}

bool FakeForm::userPressesKey(int control, int keyCode, int shift) {
    if (!reachable(control)) return false;
    FakeControl& target = this->control(control);
    logUser("presses key " + std::to_string(keyCode) + " shift " + std::to_string(shift) + " on " + name() + "." +
            target.name());
    platform_.loop().deliver([&] { keyStroke(target, keyCode, shift, {}); });
    return true;
}

bool FakeForm::userSelects(int control, std::size_t start, std::size_t length) {
    if (!reachable(control) || this->control(control).kind() != ControlKind::TextBox) return false;
    FakeControl& box = this->control(control);
    logUser("selects " + std::to_string(start) + ", " + std::to_string(length) + " in " + name() + "." + box.name());
    box.userSelect(start, length);
    return true;
}

bool FakeForm::userMovesFocus(int control) {
    if (!reachable(control) || this->control(control).design().tabIndex < 0) return false;
    logUser("moves the focus to " + name() + "." + this->control(control).name());
    focused_ = control;
    return true;
}

bool FakeForm::userReleasesMouse(int control, int button, int shift, float x, float y) {
    if (!reachable(control)) return false;
    const std::string where = this->control(control).name();
    logUser("releases mouse button " + std::to_string(button) + " over " + name() + "." + where);
    platform_.loop().deliver([&] {
        raise("MouseUp(" + where + ", " + std::to_string(button) + ", " + std::to_string(shift) + ", " + number(x) +
                  ", " + number(y) + ")",
              [&](FormEvents& e) { e.MouseUp(control, button, shift, x, y); });
    });
    return true;
}

bool FakeForm::userMovesMouse(int control, int button, int shift, float x, float y) {
    if (!reachable(control)) return false;
    const std::string where = this->control(control).name();
    platform_.loop().deliver([&] {
        raise("MouseMove(" + where + ", " + std::to_string(button) + ", " + std::to_string(shift) + ", " + number(x) +
                  ", " + number(y) + ")",
              [&](FormEvents& e) { e.MouseMove(control, button, shift, x, y); });
    });
    return true;
}

bool FakeForm::userMovesMouseOnForm(int button, int shift, float x, float y) {
    if (!reachable()) return false;
    platform_.loop().deliver([&] {
        raise("Form_MouseMove(" + std::to_string(button) + ", " + std::to_string(shift) + ", " + number(x) + ", " +
                  number(y) + ")",
              [&](FormEvents& e) { e.Form_MouseMove(button, shift, x, y); });
    });
    return true;
}

bool FakeForm::userResizes(float outerWidth, float outerHeight) {
    if (!reachable() || windowState_ != vbNormal || design_.border != BorderStyle::Sizable) return false;
    logUser("resizes " + name() + " to " + number(outerWidth) + " x " + number(outerHeight));
    clientWidth_ = std::max(0.0f, snapX(outerWidth) - frame_.left - frame_.right);
    clientHeight_ = std::max(0.0f, snapY(outerHeight) - frame_.top - frame_.bottom);
    platform_.loop().deliver([&] { raiseResize(); });
    return true;
}

bool FakeForm::userResizesClient(float clientWidth, float clientHeight) {
    return userResizes(clientWidth + frame_.left + frame_.right, clientHeight + frame_.top + frame_.bottom);
}

bool FakeForm::userMinimises() {
    if (!reachable() || !design_.minButton) return false;
    logUser("minimises " + name());
    windowState_ = vbMinimized;
    platform_.loop().deliver([&] { raiseResize(); });
    return true;
}

bool FakeForm::userMaximises() {
    if (!reachable() || !design_.maxButton || windowState_ == vbMaximized) return false;
    logUser("maximises " + name());
    windowState_ = vbMaximized;
    platform_.loop().deliver([&] { raiseResize(); });
    return true;
}

bool FakeForm::userRestores() {
    if (!loaded_ || !visible_ || windowState_ == vbNormal || platform_.programEnded()) return false;
    logUser("restores " + name());
    windowState_ = vbNormal;
    platform_.loop().deliver([&] { raiseResize(); });
    return true;
}

bool FakeForm::userCloses() {
    // The task bar's menu closes a minimised window too.
    if (!loaded_ || !visible_ || platform_.programEnded()) return false;
    logUser("closes " + name());
    platform_.loop().deliver([&] { closeWith(vbFormControlMenu); });
    return !loaded_;
}

bool FakeForm::sessionEnds() {
    if (!loaded_ || platform_.programEnded()) return false;
    logUser("ends the session at " + name());
    platform_.loop().deliver([&] { closeWith(vbAppWindows); });
    return !loaded_;
}

}  // namespace fennelpad::fake
