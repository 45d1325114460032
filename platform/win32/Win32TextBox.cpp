#include "platform/win32/Win32TextBox.h"

#include "platform/win32/TextMapping.h"
#include "platform/win32/Wide.h"
#include "platform/win32/Win32Form.h"
#include "platform/win32/Win32Platform.h"

#include <commctrl.h>

#include <algorithm>
#include <exception>
#include <limits>

namespace fennelpad::win32 {

void Win32TextBox::createWindow(HWND parent) { createControl(parent, design_.visible); }

void Win32TextBox::createControl(HWND parent, bool shown) {
    // The rich edit control of the system, version 4.1 and later, used as plain multi-line text.
    if (!GetModuleHandleW(L"msftedit.dll") && !LoadLibraryW(L"msftedit.dll"))
        throw platform::Failure("the rich edit control is missing");
    // The scroll bar stays, disabled while the text fits: one that comes and goes as lines wrap makes Wine's
    // control wrap every line again each time, and a long text's filling then takes time that grows with the
    // square of its wrapped lines (docs/performance.md).
    window_ = createChild(WS_EX_CLIENTEDGE, MSFTEDIT_CLASS, u"",
                          (shown ? WS_VISIBLE : 0) | tabStopStyle() | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                              ES_DISABLENOSCROLL | ES_WANTRETURN | ES_NOHIDESEL,
                          parent);
    if (!window_) return;
    SendMessageW(window_, EM_SETTEXTMODE, TM_PLAINTEXT | TM_MULTILEVELUNDO | TM_MULTICODEPAGE, 0);
    SendMessageW(window_, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
    SendMessageW(window_, EM_SETEVENTMASK, 0, ENM_CHANGE);
}

// A new font is no change of the memo's text, whatever the rich edit control reports.
void Win32TextBox::setFont(HFONT font, bool redraw) {
    settingText_ = true;
    Win32Control::setFont(font, redraw);
    settingText_ = false;
}

std::u16string Win32TextBox::controlText() const {
    if (!window_) return {};
    GETTEXTLENGTHEX length{GTL_NUMCHARS | GTL_PRECISE, 1200};
    const auto units = static_cast<std::size_t>(
        std::max<LRESULT>(0, SendMessageW(window_, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0)));
    std::wstring buffer(units + 1, L'\0');
    GETTEXTEX request{};
    request.cb = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    request.flags = GT_DEFAULT;
    request.codepage = 1200;
    const LRESULT got = SendMessageW(window_, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&request),
                                     reinterpret_cast<LPARAM>(buffer.data()));
    buffer.resize(static_cast<std::size_t>(std::clamp<LRESULT>(got, 0, static_cast<LRESULT>(units))));
    return utf16(buffer);
}

std::u16string Win32TextBox::text() const { return fromControlText(controlText()); }

void Win32TextBox::setText(const std::u16string& text) {
    if (!window_) return;
    // The control reports its own change; Change is raised here instead, exactly once, even for equal
    // text. The text replaced is kept for the user's undo, which brings it back as one step.
    std::wstring content = wide(toControlText(text));
    std::wstring before = wide(controlText());
    replaceWholeText(content);
    replaced_ = std::move(before);
    form_.raise([&](platform::FormEvents& events) { events.Change(index_); });
}

// Under Wine every way of deleting a long text from a rich edit control (replacing the selection, WM_SETTEXT,
// EM_SETTEXTEX, EM_STREAMIN) takes time that grows with the square of its lines, while filling an empty
// control grows with its length (docs/performance.md): a new control takes the old one's place, and then
// the text. The new control's undo is empty, and the text goes in as no step of it.
void Win32TextBox::replaceWholeText(const std::wstring& content) {
    const HWND old = window_;
    const HWND parent = GetParent(old);
    const bool focused = GetFocus() == old;
    const bool shown = (GetWindowLongPtrW(old, GWL_STYLE) & WS_VISIBLE) != 0;
    const auto font = reinterpret_cast<WPARAM>(reinterpret_cast<HFONT>(SendMessageW(old, WM_GETFONT, 0, 0)));
    // The old control keeps the memo until the new one exists.
    settingText_ = true;
    try {
        createControl(parent, false);
        if (!window_) throw platform::Failure("cannot create the text box again");
    } catch (...) {
        window_ = old;
        settingText_ = false;
        throw;
    }
    subclass();
    SendMessageW(window_, WM_SETFONT, font, FALSE);
    EnableWindow(window_, design_.enabled ? TRUE : FALSE);
    // Its place in the tab order is the old one's.
    SetWindowPos(window_, old, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (focused) SetFocus(window_);
    form_.childReplaced(old, window_);
    unsubclass(old);
    DestroyWindow(old);
    if (!content.empty()) SendMessageW(window_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(content.c_str()));
    CHARRANGE start{0, 0};
    SendMessageW(window_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&start));
    if (shown) ShowWindow(window_, SW_SHOWNA);
    settingText_ = false;
    toolAdded_ = false;
    applyToolTip();
}

// Ctrl+Z: the control's own steps (typing, its own pastes) come first; once it has none left, the text
// that the core's last setting replaced comes back.
bool Win32TextBox::undoSetting() {
    if (!replaced_ || SendMessageW(window_, EM_CANUNDO, 0, 0)) return false;
    const std::wstring back = std::move(*replaced_);
    replaced_.reset();
    replaceWholeText(back);
    form_.deliver([&](platform::FormEvents& events) { events.Change(index_); });
    return true;
}

std::size_t Win32TextBox::textLength() const {
    if (!window_) return 0;
    // With CR LF counted for every paragraph break, without copying the text.
    GETTEXTLENGTHEX length{GTL_NUMCHARS | GTL_PRECISE | GTL_USECRLF, 1200};
    const LRESULT units = SendMessageW(window_, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
    return units > 0 ? static_cast<std::size_t>(units) : 0;
}

// The control's text from `from` to `to` (control positions, `to` clamped to its end), read by the control
// itself: the part of the text a position needs, never more.
std::u16string Win32TextBox::controlRange(std::size_t from, std::size_t to) const {
    GETTEXTLENGTHEX length{GTL_NUMCHARS | GTL_PRECISE, 1200};
    const auto units = static_cast<std::size_t>(
        std::max<LRESULT>(0, SendMessageW(window_, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0)));
    to = std::min(to, units);
    if (from >= to) return {};
    std::wstring buffer(to - from + 1, L'\0');
    TEXTRANGEW range{{static_cast<LONG>(from), static_cast<LONG>(to)}, buffer.data()};
    const LRESULT got = SendMessageW(window_, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
    buffer.resize(static_cast<std::size_t>(std::clamp<LRESULT>(got, 0, static_cast<LRESULT>(to - from))));
    return utf16(buffer);
}

// The selection as the control keeps it, one CR a paragraph; in the port's string each line break counts
// two: a control position counts once more for every CR before it.
CHARRANGE Win32TextBox::controlSelection() const {
    CHARRANGE range{};
    SendMessageW(window_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    range.cpMin = std::max<LONG>(0, range.cpMin);
    range.cpMax = std::max(range.cpMin, range.cpMax);
    return range;
}

std::size_t Win32TextBox::selStart() const {
    if (!window_) return 0;
    const auto start = static_cast<std::size_t>(controlSelection().cpMin);
    return textPosition(controlRange(0, start), start);
}

std::size_t Win32TextBox::selLength() const {
    if (!window_) return 0;
    const CHARRANGE range = controlSelection();
    const auto start = static_cast<std::size_t>(range.cpMin), end = static_cast<std::size_t>(range.cpMax);
    return textPosition(controlRange(start, end), end - start);
}

// A control position is never past the text position it stands for: the text up to the later one is all
// the mapping needs.
void Win32TextBox::select(std::size_t textStart, std::size_t textEnd) {
    const std::u16string control = controlRange(0, std::max(textStart, textEnd));
    const std::size_t start = controlPosition(control, textStart);
    const std::size_t end = std::max(start, controlPosition(control, textEnd));
    CHARRANGE range{static_cast<LONG>(start), static_cast<LONG>(end)};
    SendMessageW(window_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

void Win32TextBox::setSelStart(std::size_t start) {
    if (!window_) return;
    select(start, start);
}

void Win32TextBox::setSelLength(std::size_t length) {
    if (!window_) return;
    const std::size_t start = selStart();
    const std::size_t end = length > std::numeric_limits<std::size_t>::max() - start ? textLength() : start + length;
    select(start, end);
}

// The text box pastes the clipboard's text at the selection by replacing it, which raises Change once. The
// control's own paste would stream the text in, and a plain-text rich edit control under Wine then replaces
// its whole content instead of the selection.
void Win32TextBox::pasteText() {
    std::u16string text;
    try {
        text = form_.platform().clipboardText();
    } catch (const std::exception&) {
        return;  // a clipboard that cannot be read pastes nothing
    }
    if (text.empty()) return;
    const std::wstring content = wide(toControlText(text));
    SendMessageW(window_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(content.c_str()));
}

void Win32TextBox::command(WORD code) {
    if (code == EN_CHANGE && !settingText_) form_.deliver([&](platform::FormEvents& events) { events.Change(index_); });
}

// The core sees the key first and may swallow it; the adapter's paste and undo take their keys.
std::optional<LRESULT> Win32TextBox::keyDown(HWND window, UINT message, WPARAM wParam) {
    int keyCode = static_cast<int>(wParam);
    const int shift = shiftState();
    form_.deliver([&](platform::FormEvents& events) { events.KeyDown(index_, keyCode, shift); });
    // A swallowed key reaches the control neither as the key nor as the character it makes (which goes to
    // this window: to none, should the key have put a new control in its place).
    swallowCharOf_ = keyCode == 0 ? window : nullptr;
    if (keyCode == 0) return 0;
    const bool paste =
        (wParam == 'V' && shift == platform::vbCtrlMask) || (wParam == VK_INSERT && shift == platform::vbShiftMask);
    if (message == WM_KEYDOWN && paste) {
        pasteText();
        swallowCharOf_ = window;
        return 0;
    }
    if (message == WM_KEYDOWN && wParam == 'Z' && shift == platform::vbCtrlMask && undoSetting()) {
        swallowCharOf_ = window;
        return 0;
    }
    return std::nullopt;
}

std::optional<LRESULT> Win32TextBox::handleOwn(HWND window, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_GETDLGCODE:
            // Every key belongs to the text box, Enter, Tab and Escape included; asked without the message,
            // the control stays out of its dialog mode, in which Escape would close the form.
            return DefSubclassProc(window, message, wParam, 0) | DLGC_WANTALLKEYS;
        case WM_CONTEXTMENU:
            // The program has its own menu; the control's is never shown.
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: return keyDown(window, message, wParam);
        case WM_UNDO:
        case EM_UNDO:
            if (undoSetting()) return TRUE;
            return std::nullopt;
        case WM_PASTE: pasteText(); return 0;
        case WM_CHAR:
        case WM_SYSCHAR:
            if (swallowCharOf_ != window) return std::nullopt;
            swallowCharOf_ = nullptr;
            return 0;
        default: return std::nullopt;
    }
}

}  // namespace fennelpad::win32
