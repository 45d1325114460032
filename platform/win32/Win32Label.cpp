/*
 * Paints a label's caption line by line in place of the system's STATIC drawing, and stretches the
 * window downwards when the lines need more room than the design gives. Painting and fitting both
 * take their lines from labelLines, so the height is worked out by the same breaking that is
 * drawn. A new caption is set as window text first, then the height is fitted, and last the parent
 * is redrawn if the label is transparent.
 */
#include "platform/win32/Win32Label.h"

#include "platform/win32/LabelLayout.h"
#include "platform/win32/ShownCaption.h"
#include "platform/win32/Wide.h"
#include "platform/win32/Win32Form.h"
#include "platform/win32/Win32Platform.h"

#include <algorithm>
#include <vector>

namespace fennelpad::win32 {

namespace {

// A label's caption as it shows, broken into lines at `width` with the font selected into `dc`, and the
// height of a line.
struct LabelLines {
    ShownCaption shown;
    // Spans of `shown.text`, so they are valid only with the `shown` kept beside them.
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
        // With no fit count asked for, the maximum extent of 0 is ignored and every unit gets its
        // extent.
        GetTextExtentExPointW(dc, text.c_str(), static_cast<int>(text.size()), 0, nullptr, ends.data(), &size);
        // The extents run from the start of the text: ends of 7, 14 and 28 give advances of 7, 7
        // and 14.
        for (std::size_t i = 0; i < ends.size(); ++i) advances[i] = ends[i] - (i ? ends[i - 1] : 0);
    }
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    label.lineHeight = metrics.tmHeight;
    label.lines = breakLines(label.shown.text, advances, width);
    return label;
}

}  // namespace

Win32Label::Win32Label(Win32Form& form, int index, const platform::ControlDesign& design)
    : Win32PassiveControl(form, index, design), platform::DesignedLabel(design) {}

// A transparent label is painted after what lies beneath it, which shows through around its caption: its
// container's background and the frame's edge it may overlap.
void Win32Label::createWindow(HWND parent) {
    window_ =
        createChild(design_.transparent ? WS_EX_TRANSPARENT : 0, L"STATIC", caption(), shownStyle() | SS_LEFT, parent);
}

void Win32Label::applyCaption() {
    if (window_) SetWindowTextW(window_, wide(caption()).c_str());
    // Fitting looks at the siblings' windows, so it waits until all of them exist.
    if (form_.built()) fitToCaption();
    repaintBeneath();
}

// A transparent label draws no background of its own: the old caption goes when what lies beneath it is
// drawn again.
void Win32Label::repaintBeneath() {
    if (!window_ || !design_.transparent) return;
    HWND parent = GetParent(window_);
    RECT area{};
    GetWindowRect(window_, &area);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&area), 2);
    RedrawWindow(parent, &area, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

HBRUSH Win32Label::colours(HDC dc) {
    if (!design_.transparent) return designColours(dc);
    // The container shows through: its colour behind the text.
    SetBkMode(dc, TRANSPARENT);
    // An index that names no control, such as -1, means the form's own background colour.
    const int container = design_.container;
    if (container >= 0 && static_cast<std::size_t>(container) < form_.design().controls.size())
        return form_.win32Control(container).backBrush();
    return form_.platform().brush(form_.design().backColor);
}

void Win32Label::paint(HDC dc) {
    RECT client{};
    GetClientRect(window_, &client);
    // WM_ERASEBKGND paints nothing, so an opaque label must fill its background here or the old
    // caption would stay.
    if (!design_.transparent) FillRect(dc, &client, backBrush());
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(window_, WM_GETFONT, 0, 0));
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    const LabelLines label = labelLines(dc, caption(), client.right);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(design_.enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    const bool cues = !(SendMessageW(window_, WM_QUERYUISTATE, 0, 0) & UISF_HIDEACCEL);
    int top = 0;
    for (const LineSpan& line : label.lines) {
        // A line that starts inside the window is still drawn, cut off: at height 30 and line
        // height 12, tops 0, 12 and 24 are drawn and 36 ends the loop.
        if (top >= client.bottom) break;
        const std::wstring text = drawnText(label.shown, line.start, line.end, cues);
        RECT area{0, top, client.right, top + label.lineHeight};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area,
                  DT_LEFT | DT_TOP | DT_SINGLELINE | (cues ? 0 : DT_NOPREFIX));
        top += label.lineHeight;
    }
    if (previous) SelectObject(dc, previous);
}

void Win32Label::fitToCaption() {
    if (!window_) return;
    HDC dc = GetDC(window_);
    if (!dc) return;
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(window_, WM_GETFONT, 0, 0));
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    const LabelLines label = labelLines(dc, caption(), width_);
    if (previous) SelectObject(dc, previous);
    ReleaseDC(window_, dc);
    const int needed = caption().empty() ? 0 : static_cast<int>(label.lines.size()) * label.lineHeight;
    // Starting from the design's height lets a stretched window shrink back when the caption gets
    // shorter.
    int height = height_;
    if (needed > height_) {
        const HWND parent = GetParent(window_);
        RECT client{};
        GetClientRect(parent, &client);
        int limit = client.bottom;
        for (HWND sibling = GetWindow(parent, GW_CHILD); sibling; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
            // The sibling's own style bit is tested, not IsWindowVisible, which would be false for
            // all of them while the form is hidden.
            if (sibling == window_ || !(GetWindowLongW(sibling, GWL_STYLE) & WS_VISIBLE)) continue;
            RECT other{};
            GetWindowRect(sibling, &other);
            MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&other), 2);
            // Measured from the design's bottom edge, not the stretched one, so fitting again
            // gives the same result. A sibling that only touches the label's left or right edge
            // sets no limit.
            if (other.top >= top_ + height_ && other.left < left_ + width_ && other.right > left_)
                limit = std::min(limit, static_cast<int>(other.top));
        }
        // With top 100, design height 12 and 36 needed, a sibling at 130 allows 30. If the parent
        // ended at 105, only 5 would be left, and the design's 12 stands.
        height = std::max(height_, std::min(needed, limit - top_));
    }
    RECT now{};
    GetWindowRect(window_, &now);
    if (now.bottom - now.top != height)
        SetWindowPos(window_, nullptr, 0, 0, width_, height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
}

std::optional<LRESULT> Win32Label::handleOwn(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paintInfo;
            if (HDC dc = BeginPaint(window, &paintInfo)) {
                paint(dc);
                EndPaint(window, &paintInfo);
            }
            return 0;
        }
        case WM_ERASEBKGND: return 1;  // painted whole with the caption
        default: return Win32PassiveControl::handleOwn(window, message, wParam, lParam);
    }
}

}  // namespace fennelpad::win32
