// A benchmark, not a test: the floor beside win32_command_bench. A bare window with one rich edit control of
// the memo's size, font and styles, doing each step in the plainest way the system offers, each timed until
// the window has drawn its result:
//   open    the file read whole, decoded from code page 932 (MultiByteToWideChar), set as the control's text
//   reset   the control's text set empty
//   menu    a right click into the control, until a popup menu of five items has drawn itself (then closed
//           unused), its items enabled by the selection, the text's length and the clipboard
//   save    the control's text with CR LF (EM_GETTEXTEX), encoded (WideCharToMultiByte) and written with a
//           final CR LF into a new file, which is flushed and closed
// Nothing of the program runs here but its design's numbers: the memo's size and font.
//   win32_floor_bench.exe FILE STEP...      prints "STEP MILLISECONDS" for each step, in order
#include "app/FrmMainDesign.h"
#include "platform/Geometry.h"
#include "platform/win32/tests/BenchSupport.h"

#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace fennelpad;
using namespace fennelpad::win32::bench;

// Shared by wmain, which creates and fills the menu before it attaches memoProc, and memoProc,
// which sets the items' states afresh on each right release and then shows it.
HMENU editMenu = nullptr;

// The edit menu: cut, copy, paste, delete, select all; enabled as the text and the clipboard allow.
LRESULT CALLBACK memoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    // The popup is opened from the button's release below, so the context menu message that may
    // follow a right click is swallowed here.
    if (message == WM_CONTEXTMENU) return 0;
    if (message != WM_RBUTTONUP) return DefSubclassProc(window, message, wParam, lParam);
    // The control handles the release first, so the selection and length read below are those it
    // leaves behind.
    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    CHARRANGE selection{};
    SendMessageW(window, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    GETTEXTLENGTHEX ask{GTL_NUMCHARS | GTL_USECRLF, 1200};
    const LRESULT length = SendMessageW(window, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&ask), 0);
    // A bare caret has cpMin equal to cpMax and counts as no selection.
    const bool selected = selection.cpMax > selection.cpMin;
    // Items are addressed by position because wmain gives all five the same id; 0, 1 and 3 are
    // cut, copy and delete, which need a selection.
    const UINT some = MF_BYPOSITION | (selected ? MF_ENABLED : MF_GRAYED);
    EnableMenuItem(editMenu, 0, some);
    EnableMenuItem(editMenu, 1, some);
    EnableMenuItem(editMenu, 2, MF_BYPOSITION | (IsClipboardFormatAvailable(CF_UNICODETEXT) ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(editMenu, 3, some);
    EnableMenuItem(editMenu, 4, MF_BYPOSITION | (length > 0 ? MF_ENABLED : MF_GRAYED));
    POINT at{};
    GetCursorPos(&at);
    // This runs a message loop of its own and returns only when the menu has closed, so the pump
    // that dispatched the release is held here meanwhile. The chosen command is returned rather
    // than sent, and is dropped.
    TrackPopupMenuEx(editMenu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, at.x,
                     at.y, GetParent(window), nullptr);
    return result;
}

// Paints the form at once, then handles messages until the queue is empty. The null filter takes
// in every window of the thread, so the memo's own painting is done too before a caller reads the
// clock.
void pump(HWND window) {
    UpdateWindow(window);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Gives an empty string when the file can't be opened or read, the same as for an empty file; the
// open step notices by the memo's length afterwards.
std::string readWhole(const std::wstring& path) {
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD got = 0;
    if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) got = 0;
    bytes.resize(got);
    CloseHandle(file);
    return bytes;
}

// True only when every byte was written and flushed. An existing file at the path makes it fail,
// so the caller deletes the old one first.
bool save(HWND memo, const std::wstring& path) {
    // The count must use the same line break rule as GT_USECRLF below: a, a break and b are 3
    // units inside the control but 4 here.
    GETTEXTLENGTHEX ask{GTL_NUMCHARS | GTL_PRECISE | GTL_USECRLF, 1200};
    const auto units = static_cast<std::size_t>(
        std::max<LRESULT>(0, SendMessageW(memo, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&ask), 0)));
    // One unit more for the terminating null that EM_GETTEXTEX writes; cb counts bytes and
    // includes it, so 4 units of text give 5 and a cb of 10.
    std::wstring text(units + 1, L'\0');
    GETTEXTEX request{};
    request.cb = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    request.flags = GT_USECRLF;
    request.codepage = 1200;
    // The returned count leaves out the null, so this cuts the terminator off again.
    text.resize(static_cast<std::size_t>(
        SendMessageW(memo, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&request), reinterpret_cast<LPARAM>(text.data()))));
    // The first call only measures. For あ with CR LF, 3 units become 4 bytes, and the final CR LF
    // makes 6. An empty memo gives 0, and the file holds just that CR LF.
    const int size =
        WideCharToMultiByte(932, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(std::max(size, 0)), '\0');
    WideCharToMultiByte(932, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    bytes += "\r\n";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // The flush is part of the result, so the measured time includes handing the data to the disk.
    const bool whole = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                       written == bytes.size() && FlushFileBuffers(file);
    CloseHandle(file);
    return whole;
}

}  // namespace

// Returns 64 for missing arguments or an unknown step, 1 when the setup or a step failed, else 0.
// Step names are not checked beforehand: those ahead of an unknown one have already run.
int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 64;
    const std::wstring file = argv[1];
    const std::vector<std::wstring> steps(argv + 2, argv + argc);

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    // Loading this library registers MSFTEDIT_CLASS; without it the memo can't be created.
    if (!LoadLibraryW(L"msftedit.dll")) return 1;
    WNDCLASSW form{};
    form.lpfnWndProc = DefWindowProcW;
    form.hInstance = GetModuleHandleW(nullptr);
    form.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    form.lpszClassName = L"FennelpadFloor";
    RegisterClassW(&form);

    // The memo's place, size and font from the design, in this screen's pixels.
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    const float tpp = platform::twipsPerPixel(dpi);
    const platform::FormDesign& design = frmMainDesign();
    const platform::ControlDesign& text = design.controls.at(Text1);
    const int width = platform::twipsToPixels(design.clientWidth, tpp);
    const int height = platform::twipsToPixels(design.clientHeight, tpp);
    // The rectangle starts as the client area and grows by borders and caption, its left and top
    // going negative, so the window's size is taken from the differences.
    RECT outer{0, 0, width, height};
    AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, FALSE, 0);
    const HWND window =
        CreateWindowExW(0, L"FennelpadFloor", L"floor", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 100, 100,
                        outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr, form.hInstance, nullptr);
    const HWND memo =
        CreateWindowExW(WS_EX_CLIENTEDGE, MSFTEDIT_CLASS, L"",
                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                            ES_DISABLENOSCROLL | ES_WANTRETURN | ES_NOHIDESEL,
                        platform::twipsToPixels(text.left, tpp), platform::twipsToPixels(text.top, tpp),
                        platform::twipsToPixels(text.width, tpp), platform::twipsToPixels(text.height, tpp), window,
                        nullptr, form.hInstance, nullptr);
    if (!window || !memo) return 1;
    LOGFONTW font{};
    // A negative height asks for the character height without internal leading: 9 points at 96 dpi
    // are 9 * 96 / 72 = 12, so -12.
    font.lfHeight = -static_cast<LONG>(std::nearbyint(static_cast<double>(design.font.points) * dpi / 72.0));
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = static_cast<BYTE>(design.font.charset);
    const std::wstring face(design.font.name.begin(), design.font.name.end());
    // At most LF_FACESIZE - 1 units are copied into the zeroed structure, which keeps the name
    // terminated.
    face.copy(font.lfFaceName, LF_FACESIZE - 1);
    SendMessageW(memo, WM_SETFONT, reinterpret_cast<WPARAM>(CreateFontIndirectW(&font)), FALSE);
    // The text mode can be changed only while the control is empty, so this comes before any step.
    SendMessageW(memo, EM_SETTEXTMODE, TM_PLAINTEXT | TM_MULTILEVELUNDO | TM_MULTICODEPAGE, 0);
    SendMessageW(memo, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
    SendMessageW(memo, EM_SETEVENTMASK, 0, ENM_CHANGE);
    editMenu = CreatePopupMenu();
    // The order fixes the positions 0 to 4 that memoProc enables or greys.
    for (const wchar_t* item : {L"切り取り(&T)", L"コピー(&C)", L"貼り付け(&P)", L"削除(&D)", L"すべて選択(&A)"})
        AppendMenuW(editMenu, MF_STRING, 1, item);
    SetWindowSubclass(memo, memoProc, 1, 0);
    ShowWindow(window, SW_SHOWNORMAL);
    SetForegroundWindow(window);
    SetFocus(memo);
    // The first showing and painting are finished here, so they don't count towards the first
    // step.
    pump(window);
    // With the clipboard emptied, paste starts out greyed whatever was copied before the run.
    if (OpenClipboard(window)) {
        EmptyClipboard();
        CloseClipboard();
    }
    MenuWatch menus;
    // The process id keeps runs at the same time from sharing a file.
    const std::filesystem::path saved = std::filesystem::temp_directory_path() /
                                        (L"fennelpad-floor-" + std::to_wstring(GetCurrentProcessId()) + L".txt");

    int failures = 0;
    for (const std::wstring& step : steps) {
        if (step == L"open") {
            // The inner block ends before the clock is read, so freeing both buffers is timed as
            // well.
            const auto start = Clock::now();
            {
                const std::string bytes = readWhole(file);
                const int units = MultiByteToWideChar(932, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
                std::wstring decoded(static_cast<std::size_t>(std::max(units, 0)), L'\0');
                MultiByteToWideChar(932, 0, bytes.data(), static_cast<int>(bytes.size()), decoded.data(), units);
                SetWindowTextW(memo, decoded.c_str());
                pump(window);
            }
            const double took = millisecondsSince(start);
            if (GetWindowTextLengthW(memo) == 0) {
                reportMissing("open", "nothing opened");
                ++failures;
            } else {
                report("open", took);
            }
        } else if (step == L"reset") {
            const auto start = Clock::now();
            SetWindowTextW(memo, L"");
            pump(window);
            report("reset", millisecondsSince(start));
        } else if (step == L"menu") {
            // Forgets the menu of an earlier step; it must come before the click, or the wait
            // below would end at once.
            menus.reset();
            const auto start = Clock::now();
            postRightClick(memo, 40, 40);
            // Gives up after 600000 ms, ten minutes. The second look at drawn() avoids a needless
            // sleep, and the wait of at most 50 ms avoids spinning.
            while (!menus.drawn() && millisecondsSince(start) < 600000) {
                pump(window);
                if (!menus.drawn()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            }
            if (!menus.drawn()) {
                reportMissing("menu", "no menu came");
                ++failures;
                continue;
            }
            // Measured to the moment the menu was drawn, not to now, since pump comes back only
            // after the menu has closed.
            report("menu", std::chrono::duration<double, std::milli>(*menus.drawn() - start).count());
            // Clears what the closing left in the queue, so the next step isn't charged for it.
            pump(window);
        } else if (step == L"save") {
            // save creates only new files, so the one from an earlier save goes first, outside the
            // timing.
            DeleteFileW(saved.c_str());
            const auto start = Clock::now();
            const bool written = save(memo, saved.wstring());
            pump(window);
            const double took = millisecondsSince(start);
            if (!written) {
                reportMissing("save", "the file was not written");
                ++failures;
            } else {
                report("save", took);
            }
        } else {
            return 64;
        }
    }
    DeleteFileW(saved.c_str());
    DestroyWindow(window);
    return failures ? 1 : 0;
}
