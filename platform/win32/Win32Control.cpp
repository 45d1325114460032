#include "platform/win32/Win32Control.h"

#include "platform/Geometry.h"
#include "platform/win32/LabelLayout.h"
#include "platform/win32/TextMapping.h"
#include "platform/win32/Wide.h"
#include "platform/win32/Win32Form.h"
#include "platform/win32/Win32Platform.h"

#include <commctrl.h>
#include <ocidl.h>
#include <olectl.h>
#include <richedit.h>
#include <uxtheme.h>
#include <vssym32.h>
#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <limits>
#include <vector>

namespace fennelpad::win32 {

using platform::ControlKind;
using platform::pixelsToTwips;
using platform::twipsToPixels;

namespace {

constexpr UINT_PTR kSubclassId = 1;
// What a child window can take: positions and sizes beyond it would overflow its rectangle.
constexpr int kLimit = 1 << 24;

// The banner and any other picture: the program's RCDATA resource of that name.
IPicture* loadPicture(const std::string& name) {
    if (name.empty()) return nullptr;
    std::wstring resource(name.begin(), name.end());
    for (wchar_t& c : resource) c = static_cast<wchar_t>(std::towupper(c));
    const HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, resource.c_str(), MAKEINTRESOURCEW(10));  // RT_RCDATA
    if (!found) return nullptr;
    const DWORD size = SizeofResource(module, found);
    HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes || size == 0) return nullptr;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!copy) return nullptr;
    void* target = GlobalLock(copy);
    if (!target) {
        GlobalFree(copy);
        return nullptr;
    }
    std::memcpy(target, bytes, size);
    GlobalUnlock(copy);
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(copy, TRUE, &stream))) {
        GlobalFree(copy);
        return nullptr;
    }
    IPicture* picture = nullptr;
    const HRESULT result =
        OleLoadPicture(stream, static_cast<LONG>(size), FALSE, IID_IPicture, reinterpret_cast<void**>(&picture));
    stream->Release();
    return SUCCEEDED(result) ? picture : nullptr;
}

}  // namespace

int shiftState() {
    int shift = 0;
    if (GetKeyState(VK_SHIFT) < 0) shift |= platform::vbShiftMask;
    if (GetKeyState(VK_CONTROL) < 0) shift |= platform::vbCtrlMask;
    if (GetKeyState(VK_MENU) < 0) shift |= platform::vbAltMask;
    return shift;
}

int mouseButtons(WPARAM flags) {
    int buttons = 0;
    if (flags & MK_LBUTTON) buttons |= platform::vbLeftButton;
    if (flags & MK_RBUTTON) buttons |= platform::vbRightButton;
    if (flags & MK_MBUTTON) buttons |= platform::vbMiddleButton;
    return buttons;
}

Win32Control::Win32Control(Win32Form& form, int index, const platform::ControlDesign& design)
    : DesignedControl(index, design, form.twipsPerPixelX(), form.twipsPerPixelY(), kLimit), form_(form) {}

Win32Control::~Win32Control() {
    stop();
    if (window_ && IsWindow(window_)) RemoveWindowSubclass(window_, subclassProc, kSubclassId);
    if (picture_) picture_->Release();
}

void Win32Control::build(HWND parent) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const auto id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + index_));
    const DWORD visible = design_.visible ? WS_VISIBLE : 0;
    const DWORD tabStop = design_.tabIndex >= 0 ? WS_TABSTOP : 0;
    backBrush_ = form_.platform().brush(design_.backColor);
    switch (design_.kind) {
        case ControlKind::Timer:
            if (enabled()) applyEnabled();
            return;
        case ControlKind::TextBox: buildTextBox(parent, design_.visible); break;
        case ControlKind::CommandButton:
            window_ =
                CreateWindowExW(0, L"BUTTON", wide(caption()).c_str(), WS_CHILD | visible | tabStop | BS_OWNERDRAW,
                                left_, top_, width_, height_, parent, id, instance, nullptr);
            break;
        case ControlKind::Label:
            // A transparent label is painted after what lies beneath it, which shows through around its
            // caption: its container's background and the frame's edge it may overlap.
            window_ = CreateWindowExW(design_.transparent ? WS_EX_TRANSPARENT : 0, L"STATIC", wide(caption()).c_str(),
                                      WS_CHILD | visible | SS_LEFT, left_, top_, width_, height_, parent, id, instance,
                                      nullptr);
            break;
        case ControlKind::Frame:
            window_ = CreateWindowExW(WS_EX_CONTROLPARENT, L"BUTTON", wide(caption()).c_str(),
                                      WS_CHILD | visible | BS_GROUPBOX | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, left_, top_,
                                      width_, height_, parent, id, instance, nullptr);
            break;
        case ControlKind::Image: buildPicture(parent); break;
    }
    if (!window_) throw platform::Failure("cannot create the control " + design_.name);
    SetWindowSubclass(window_, subclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
    SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(form_.platform().font(fontDesign())), FALSE);
    EnableWindow(window_, enabled() ? TRUE : FALSE);
    applyToolTip();
}

const platform::FontDesign& Win32Control::fontDesign() const {
    return design_.hasFont ? design_.font : form_.design().font;
}

void Win32Control::dpiChanged(float twipsPerPixelX, float twipsPerPixelY, int dpi) {
    rescale(twipsPerPixelX, twipsPerPixelY);
    applyGeometry();
    if (!window_) return;
    // A new font is no change of the memo's text, whatever the rich edit control reports.
    settingText_ = true;
    SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(form_.platform().font(fontDesign(), dpi)), TRUE);
    settingText_ = false;
}

void Win32Control::buildTextBox(HWND parent, bool shown) {
    // The rich edit control of the system, version 4.1 and later, used as plain multi-line text.
    if (!GetModuleHandleW(L"msftedit.dll") && !LoadLibraryW(L"msftedit.dll"))
        throw platform::Failure("the rich edit control is missing");
    const DWORD tabStop = design_.tabIndex >= 0 ? WS_TABSTOP : 0;
    // The scroll bar stays, disabled while the text fits: one that comes and goes as lines wrap makes Wine's
    // control wrap every line again each time, and a long text's filling then takes time that grows with the
    // square of its wrapped lines (docs/performance.md).
    window_ = CreateWindowExW(WS_EX_CLIENTEDGE, MSFTEDIT_CLASS, L"",
                              WS_CHILD | (shown ? WS_VISIBLE : 0) | tabStop | WS_VSCROLL | ES_MULTILINE |
                                  ES_AUTOVSCROLL | ES_DISABLENOSCROLL | ES_WANTRETURN | ES_NOHIDESEL,
                              left_, top_, width_, height_, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + index_)),
                              GetModuleHandleW(nullptr), nullptr);
    if (!window_) return;
    SendMessageW(window_, EM_SETTEXTMODE, TM_PLAINTEXT | TM_MULTILEVELUNDO | TM_MULTICODEPAGE, 0);
    SendMessageW(window_, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
    SendMessageW(window_, EM_SETEVENTMASK, 0, ENM_CHANGE);
}

void Win32Control::buildPicture(HWND parent) {
    window_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | (design_.visible ? WS_VISIBLE : 0) | SS_BITMAP, left_, top_,
                              width_, height_, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + index_)),
                              GetModuleHandleW(nullptr), nullptr);
    if (!window_) return;
    // A picture the program does not hold leaves the image empty; one it holds is shown unscaled.
    picture_ = loadPicture(design_.picture);
    OLE_HANDLE handle = 0;
    short type = PICTYPE_UNINITIALIZED;
    if (picture_ && SUCCEEDED(picture_->get_Type(&type)) && type == PICTYPE_BITMAP &&
        SUCCEEDED(picture_->get_Handle(&handle))) {
        SendMessageW(window_, STM_SETIMAGE, IMAGE_BITMAP,
                     reinterpret_cast<LPARAM>(reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(handle))));
    }
    // Setting the image sizes the control to it; the design's size is the control's.
    applyGeometry();
}

namespace {

// The caption as it shows (an "&" marks the next character as the access key, "&&" is an "&" of its own)
// and which of its characters are access keys.
struct Shown {
    std::u16string text;
    std::vector<bool> accessKey;
};

Shown shownCaption(const std::u16string& caption) {
    Shown shown;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        const bool marked = caption[i] == u'&';
        if (marked && ++i == caption.size()) break;
        shown.text += caption[i];
        shown.accessKey.push_back(marked && caption[i] != u'&');
    }
    return shown;
}

// The characters [start, end) written for DrawText with the access key marked again, or without the
// marks when the keyboard cues are hidden (and drawn with DT_NOPREFIX: DT_HIDEPREFIX is lost on Wine).
std::wstring drawnText(const Shown& shown, std::size_t start, std::size_t end, bool cues) {
    std::wstring out;
    for (std::size_t i = start; i < end; ++i) {
        if (cues && (shown.text[i] == u'&' || shown.accessKey[i])) out += L'&';
        out += static_cast<wchar_t>(shown.text[i]);
    }
    return out;
}

}  // namespace

// A white (the design's colour) face inside the frame of the system's push button, in its visual style
// where one is in use; a black caption, grey while disabled; the focus rectangle and the access key's
// underline unless the keyboard cues are hidden.
void Win32Control::drawButton(const DRAWITEMSTRUCT& item) {
    HDC dc = item.hDC;
    RECT frame = item.rcItem;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    RECT face = frame;
    if (HTHEME theme = OpenThemeData(item.hwndItem, L"BUTTON")) {
        const int state = disabled ? PBS_DISABLED : pressed ? PBS_PRESSED : PBS_NORMAL;
        if (IsThemeBackgroundPartiallyTransparent(theme, BP_PUSHBUTTON, state))
            DrawThemeParentBackground(item.hwndItem, dc, &frame);
        DrawThemeBackground(theme, dc, BP_PUSHBUTTON, state, &frame, nullptr);
        GetThemeBackgroundContentRect(theme, dc, BP_PUSHBUTTON, state, &frame, &face);
        CloseThemeData(theme);
    } else {
        DrawFrameControl(dc, &frame, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
        InflateRect(&face, -2, -2);
    }
    FillRect(dc, &face, backBrush_);

    const Shown shown = shownCaption(caption());
    const bool cues = !(item.itemState & ODS_NOACCEL);
    const std::wstring text = drawnText(shown, 0, shown.text.size(), cues);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0));
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, disabled ? GetSysColor(COLOR_GRAYTEXT) : RGB(0, 0, 0));
    RECT area = face;
    if (pressed) OffsetRect(&area, 1, 1);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | (cues ? 0 : DT_NOPREFIX));
    if (previous) SelectObject(dc, previous);
    if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) {
        RECT focus = face;
        InflateRect(&focus, -1, -1);
        DrawFocusRect(dc, &focus);
    }
}

namespace {

// A label's caption as it shows, broken into lines at `width` with the font selected into `dc`, and the
// height of a line.
struct LabelLines {
    Shown shown;
    std::vector<LineSpan> lines;
    int lineHeight = 0;
};

LabelLines labelLines(HDC dc, const std::u16string& caption, int width) {
    LabelLines label{shownCaption(caption), {}, 0};
    std::vector<int> advances(label.shown.text.size());
    if (!label.shown.text.empty()) {
        std::vector<INT> ends(label.shown.text.size());
        SIZE size{};
        const std::wstring text = wide(label.shown.text);
        GetTextExtentExPointW(dc, text.c_str(), static_cast<int>(text.size()), 0, nullptr, ends.data(), &size);
        for (std::size_t i = 0; i < ends.size(); ++i) advances[i] = ends[i] - (i ? ends[i - 1] : 0);
    }
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    label.lineHeight = metrics.tmHeight;
    label.lines = breakLines(label.shown.text, advances, width);
    return label;
}

}  // namespace

void Win32Control::paintLabel(HDC dc) {
    RECT client{};
    GetClientRect(window_, &client);
    if (!design_.transparent) FillRect(dc, &client, backBrush_);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(window_, WM_GETFONT, 0, 0));
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    const LabelLines label = labelLines(dc, caption(), client.right);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(enabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    const bool cues = !(SendMessageW(window_, WM_QUERYUISTATE, 0, 0) & UISF_HIDEACCEL);
    int top = 0;
    for (const LineSpan& line : label.lines) {
        if (top >= client.bottom) break;
        const std::wstring text = drawnText(label.shown, line.start, line.end, cues);
        RECT area{0, top, client.right, top + label.lineHeight};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area,
                  DT_LEFT | DT_TOP | DT_SINGLELINE | (cues ? 0 : DT_NOPREFIX));
        top += label.lineHeight;
    }
    if (previous) SelectObject(dc, previous);
}

// A label shows every line its caption breaks into. Where the lines need more height than the design
// gives, as on a screen whose font is wider for its size than at 96 dpi, its window reaches down into the
// free room below it: to its container's edge or to the next control beneath it, whichever comes first.
// The core still sees the design's size.
void Win32Control::fitToCaption() {
    if (!window_ || design_.kind != ControlKind::Label) return;
    HDC dc = GetDC(window_);
    if (!dc) return;
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(window_, WM_GETFONT, 0, 0));
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    const LabelLines label = labelLines(dc, caption(), width_);
    if (previous) SelectObject(dc, previous);
    ReleaseDC(window_, dc);
    const int needed = caption().empty() ? 0 : static_cast<int>(label.lines.size()) * label.lineHeight;
    int height = height_;
    if (needed > height_) {
        const HWND parent = GetParent(window_);
        RECT client{};
        GetClientRect(parent, &client);
        int limit = client.bottom;
        for (HWND sibling = GetWindow(parent, GW_CHILD); sibling; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
            if (sibling == window_ || !(GetWindowLongW(sibling, GWL_STYLE) & WS_VISIBLE)) continue;
            RECT other{};
            GetWindowRect(sibling, &other);
            MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&other), 2);
            if (other.top >= top_ + height_ && other.left < left_ + width_ && other.right > left_)
                limit = std::min(limit, static_cast<int>(other.top));
        }
        height = std::max(height_, std::min(needed, limit - top_));
    }
    RECT now{};
    GetWindowRect(window_, &now);
    if (now.bottom - now.top != height)
        SetWindowPos(window_, nullptr, 0, 0, width_, height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
}

void Win32Control::stop() {
    if (timerRunning_ && form_.window()) KillTimer(form_.window(), static_cast<UINT_PTR>(kFirstControlId + index_));
    timerRunning_ = false;
}

// A control that moves is drawn again whole at its new place: the system would copy its old pixels there,
// and a sibling laid out before it (the memo growing into the row of buttons) may have drawn over them.
void Win32Control::applyGeometry() {
    if (!window_) return;
    SetWindowPos(window_, nullptr, left_, top_, width_, height_, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
    if (form_.built()) fitToCaption();
}

void Win32Control::applyToolTip() {
    const HWND tips = form_.toolTips();
    if (!window_ || !tips) return;
    TOOLINFOW info{};
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = GetParent(window_);
    info.uId = reinterpret_cast<UINT_PTR>(window_);
    std::wstring text = wide(toolTip());
    info.lpszText = text.data();
    if (toolTip().empty()) {
        if (toolAdded_) SendMessageW(tips, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
        toolAdded_ = false;
    } else if (!toolAdded_) {
        toolAdded_ = SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) != FALSE;
    } else {
        SendMessageW(tips, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
    }
}

void Win32Control::applyEnabled() {
    const bool on = enabled();
    if (design_.kind == ControlKind::Timer) {
        const HWND owner = form_.window();
        const auto id = static_cast<UINT_PTR>(kFirstControlId + index_);
        if (on && design_.interval > 0 && form_.loaded() && owner) {
            // An enabled timer keeps its rhythm; only a disabled one starts anew.
            if (!timerRunning_) timerRunning_ = SetTimer(owner, id, static_cast<UINT>(design_.interval), nullptr) != 0;
        } else {
            if (timerRunning_ && owner) KillTimer(owner, id);
            timerRunning_ = false;
        }
        return;
    }
    // A disabled window cannot keep the keyboard: the system leaves it with no control at all, and every key
    // then reaches the form as a system key. It goes on to the next control in tab order instead.
    if (window_ && !on && GetFocus() == window_) {
        const HWND next = GetNextDlgTabItem(form_.window(), window_, FALSE);
        if (next && next != window_) SetFocus(next);
    }
    if (window_) EnableWindow(window_, on ? TRUE : FALSE);
    repaintBeneath();
}

void Win32Control::applyCaption() {
    if (window_ && !isTextBox()) SetWindowTextW(window_, wide(caption()).c_str());
    if (form_.built()) fitToCaption();
    repaintBeneath();
}

// A transparent label draws no background of its own: the old caption goes when what lies beneath it is
// drawn again.
void Win32Control::repaintBeneath() {
    if (!window_ || design_.kind != ControlKind::Label || !design_.transparent) return;
    HWND parent = GetParent(window_);
    RECT area{};
    GetWindowRect(window_, &area);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&area), 2);
    RedrawWindow(parent, &area, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

std::u16string Win32Control::controlText() const {
    if (!window_ || !isTextBox()) return {};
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

std::u16string Win32Control::text() const { return fromControlText(controlText()); }

void Win32Control::setText(const std::u16string& text) {
    if (!window_ || !isTextBox()) return;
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
void Win32Control::replaceWholeText(const std::wstring& content) {
    const HWND old = window_;
    const HWND parent = GetParent(old);
    const bool focused = GetFocus() == old;
    const bool shown = (GetWindowLongPtrW(old, GWL_STYLE) & WS_VISIBLE) != 0;
    const auto font = reinterpret_cast<WPARAM>(reinterpret_cast<HFONT>(SendMessageW(old, WM_GETFONT, 0, 0)));
    // The old control keeps the memo until the new one exists.
    settingText_ = true;
    try {
        buildTextBox(parent, false);
        if (!window_) throw platform::Failure("cannot create the text box again");
    } catch (...) {
        window_ = old;
        settingText_ = false;
        throw;
    }
    SetWindowSubclass(window_, subclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
    SendMessageW(window_, WM_SETFONT, font, FALSE);
    EnableWindow(window_, enabled() ? TRUE : FALSE);
    // Its place in the tab order is the old one's.
    SetWindowPos(window_, old, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (focused) SetFocus(window_);
    form_.childReplaced(old, window_);
    RemoveWindowSubclass(old, subclassProc, kSubclassId);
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
bool Win32Control::undoSetting() {
    if (!replaced_ || SendMessageW(window_, EM_CANUNDO, 0, 0)) return false;
    const std::wstring back = std::move(*replaced_);
    replaced_.reset();
    replaceWholeText(back);
    form_.deliver([&](platform::FormEvents& events) { events.Change(index_); });
    return true;
}

std::size_t Win32Control::textLength() const {
    if (!window_ || !isTextBox()) return 0;
    // With CR LF counted for every paragraph break, without copying the text.
    GETTEXTLENGTHEX length{GTL_NUMCHARS | GTL_PRECISE | GTL_USECRLF, 1200};
    const LRESULT units = SendMessageW(window_, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
    return units > 0 ? static_cast<std::size_t>(units) : 0;
}

// The control's text from `from` to `to` (control positions, `to` clamped to its end), read by the control
// itself: the part of the text a position needs, never more.
std::u16string Win32Control::controlRange(std::size_t from, std::size_t to) const {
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
CHARRANGE Win32Control::controlSelection() const {
    CHARRANGE range{};
    SendMessageW(window_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    range.cpMin = std::max<LONG>(0, range.cpMin);
    range.cpMax = std::max(range.cpMin, range.cpMax);
    return range;
}

std::size_t Win32Control::selStart() const {
    if (!window_ || !isTextBox()) return 0;
    const auto start = static_cast<std::size_t>(controlSelection().cpMin);
    return textPosition(controlRange(0, start), start);
}

std::size_t Win32Control::selLength() const {
    if (!window_ || !isTextBox()) return 0;
    const CHARRANGE range = controlSelection();
    const auto start = static_cast<std::size_t>(range.cpMin), end = static_cast<std::size_t>(range.cpMax);
    return textPosition(controlRange(start, end), end - start);
}

// A control position is never past the text position it stands for: the text up to the later one is all
// the mapping needs.
void Win32Control::select(std::size_t textStart, std::size_t textEnd) {
    const std::u16string control = controlRange(0, std::max(textStart, textEnd));
    const std::size_t start = controlPosition(control, textStart);
    const std::size_t end = std::max(start, controlPosition(control, textEnd));
    CHARRANGE range{static_cast<LONG>(start), static_cast<LONG>(end)};
    SendMessageW(window_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

void Win32Control::setSelStart(std::size_t start) {
    if (!window_ || !isTextBox()) return;
    select(start, start);
}

void Win32Control::setSelLength(std::size_t length) {
    if (!window_ || !isTextBox()) return;
    const std::size_t start = selStart();
    const std::size_t end = length > std::numeric_limits<std::size_t>::max() - start ? textLength() : start + length;
    select(start, end);
}

// The text box pastes the clipboard's text at the selection by replacing it, which raises Change once. The
// control's own paste would stream the text in, and a plain-text rich edit control under Wine then replaces
// its whole content instead of the selection.
void Win32Control::pasteText() {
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

void Win32Control::command(WORD code) {
    if (design_.kind == ControlKind::CommandButton && code == BN_CLICKED) {
        form_.deliver([&](platform::FormEvents& events) { events.Click(index_); });
    } else if (isTextBox() && code == EN_CHANGE && !settingText_) {
        form_.deliver([&](platform::FormEvents& events) { events.Change(index_); });
    }
}

void Win32Control::tick() {
    if (!timerRunning_) return;
    form_.deliver([&](platform::FormEvents& events) { events.Timer(index_); });
}

void Win32Control::mouseReleased(int button, WPARAM flags, LPARAM position) {
    const float x = static_cast<float>(GET_X_LPARAM(position)) * form_.twipsPerPixelX();
    const float y = static_cast<float>(GET_Y_LPARAM(position)) * form_.twipsPerPixelY();
    int shift = 0;
    if (flags & MK_SHIFT) shift |= platform::vbShiftMask;
    if (flags & MK_CONTROL) shift |= platform::vbCtrlMask;
    if (GetKeyState(VK_MENU) < 0) shift |= platform::vbAltMask;
    form_.deliver([&](platform::FormEvents& events) { events.MouseUp(index_, button, shift, x, y); });
}

LRESULT CALLBACK Win32Control::subclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                            DWORD_PTR self) {
    return reinterpret_cast<Win32Control*>(self)->handle(window, message, wParam, lParam);
}

// Space presses a button only by itself: with Ctrl (the usual switch of an input method), Alt or Shift it
// does nothing. A press that Space began ends without a click when Space is let go with one of them down.
bool Win32Control::modifiedSpace(HWND window, UINT message, WPARAM wParam) {
    if (design_.kind != ControlKind::CommandButton) return false;
    if (message == WM_CHAR ? wParam != L' ' : wParam != VK_SPACE) return false;
    const bool modified = shiftState() != 0;
    if (message == WM_KEYDOWN && !modified) spacePressed_ = true;
    if (message == WM_KEYUP) {
        // Losing the capture ends the button's press without a click.
        if (modified && spacePressed_ && GetCapture() == window) ReleaseCapture();
        spacePressed_ = false;
    }
    return modified;
}

LRESULT Win32Control::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const ControlKind kind = design_.kind;
    if ((message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR) && modifiedSpace(window, message, wParam))
        return 0;
    // Labels, pictures and frames take the mouse themselves instead of passing it to their container.
    const bool passive = kind == ControlKind::Label || kind == ControlKind::Image || kind == ControlKind::Frame;
    switch (message) {
        case WM_NCHITTEST:
            if (passive) return HTCLIENT;
            break;
        case WM_GETDLGCODE:
            // Every key belongs to the text box, Enter, Tab and Escape included; asked without the message,
            // the control stays out of its dialog mode, in which Escape would close the form.
            if (isTextBox()) return DefSubclassProc(window, message, wParam, 0) | DLGC_WANTALLKEYS;
            break;
        case WM_CONTEXTMENU:
            // The program has its own menu; the control's is never shown.
            if (isTextBox()) return 0;
            break;
        case WM_SETCURSOR:
            // The text box sets its own cursor without asking the form first.
            if (form_.keepWaitCursor(LOWORD(lParam))) return TRUE;
            break;
        case WM_MOUSEMOVE: {
            const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
            const float x = static_cast<float>(GET_X_LPARAM(lParam)) * form_.twipsPerPixelX();
            const float y = static_cast<float>(GET_Y_LPARAM(lParam)) * form_.twipsPerPixelY();
            int shift = 0;
            if (wParam & MK_SHIFT) shift |= platform::vbShiftMask;
            if (wParam & MK_CONTROL) shift |= platform::vbCtrlMask;
            if (GetKeyState(VK_MENU) < 0) shift |= platform::vbAltMask;
            form_.deliver(
                [&](platform::FormEvents& events) { events.MouseMove(index_, mouseButtons(wParam), shift, x, y); });
            return result;
        }
        case WM_LBUTTONDOWN:
            if (passive) {
                pressed_ = true;
                SetCapture(window);
                return 0;
            }
            break;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP: {
            const int button = message == WM_LBUTTONUP   ? platform::vbLeftButton
                               : message == WM_RBUTTONUP ? platform::vbRightButton
                                                         : platform::vbMiddleButton;
            // The control finishes its own handling first: the selection is complete, a button has clicked.
            const LRESULT result = passive ? 0 : DefSubclassProc(window, message, wParam, lParam);
            bool click = false;
            if (passive && message == WM_LBUTTONUP) {
                RECT client{};
                GetClientRect(window, &client);
                const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                click = pressed_ && PtInRect(&client, at);
                pressed_ = false;
                if (GetCapture() == window) ReleaseCapture();
            }
            mouseReleased(button, wParam, lParam);
            if (click) form_.deliver([&](platform::FormEvents& events) { events.Click(index_); });
            return result;
        }
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (isTextBox()) {
                int keyCode = static_cast<int>(wParam);
                const int shift = shiftState();
                form_.deliver([&](platform::FormEvents& events) { events.KeyDown(index_, keyCode, shift); });
                // A swallowed key reaches the control neither as the key nor as the character it makes (which
                // goes to this window: to none, should the key have put a new control in its place).
                swallowCharOf_ = keyCode == 0 ? window : nullptr;
                if (keyCode == 0) return 0;
                const bool paste = (wParam == 'V' && shift == platform::vbCtrlMask) ||
                                   (wParam == VK_INSERT && shift == platform::vbShiftMask);
                if (message == WM_KEYDOWN && paste) {
                    pasteText();
                    swallowCharOf_ = window;
                    return 0;
                }
                if (message == WM_KEYDOWN && wParam == 'Z' && shift == platform::vbCtrlMask && undoSetting()) {
                    swallowCharOf_ = window;
                    return 0;
                }
            }
            break;
        case WM_UNDO:
        case EM_UNDO:
            if (isTextBox() && undoSetting()) return TRUE;
            break;
        case WM_PASTE:
            if (isTextBox()) {
                pasteText();
                return 0;
            }
            break;
        case WM_CHAR:
        case WM_SYSCHAR:
            if (swallowCharOf_ == window) {
                swallowCharOf_ = nullptr;
                return 0;
            }
            // A character typed on a button (whose access key needs Alt) is text: the memo takes the
            // keyboard and the character.
            if (kind == ControlKind::CommandButton && message == WM_CHAR && wParam > L' ' && wParam != 0x7F)
                if (HWND memo = form_.typingTarget()) {
                    SetFocus(memo);
                    return SendMessageW(memo, WM_CHAR, wParam, lParam);
                }
            break;
        case WM_PAINT:
            if (kind == ControlKind::Label) {
                PAINTSTRUCT paint;
                if (HDC dc = BeginPaint(window, &paint)) {
                    paintLabel(dc);
                    EndPaint(window, &paint);
                }
                return 0;
            }
            break;
        case WM_LBUTTONDBLCLK:
            // An owner-drawn button takes the second press of a double click as a double click, not as a
            // press; a push button is pressed twice, and so is this one.
            if (kind == ControlKind::CommandButton) return DefSubclassProc(window, WM_LBUTTONDOWN, wParam, lParam);
            break;
        case WM_ERASEBKGND:
            if (kind == ControlKind::Label) return 1;  // painted whole with the caption
            if (kind == ControlKind::Frame) {
                RECT client{};
                GetClientRect(window, &client);
                FillRect(reinterpret_cast<HDC>(wParam), &client, backBrush_);
                return 1;
            }
            break;
        case WM_COMMAND:
        case WM_DRAWITEM:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLOREDIT:
            // What the controls inside a frame tell their parent is the form's business.
            if (kind == ControlKind::Frame) return SendMessageW(form_.window(), message, wParam, lParam);
            break;
        case WM_NCDESTROY:
            RemoveWindowSubclass(window, subclassProc, kSubclassId);
            window_ = nullptr;
            break;
        default: break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace fennelpad::win32
