// The contract suite on the Windows adapter, under Wine or Windows. The user acts through the adapter's
// own input path: key and character messages into the rich edit control, the window resized as the
// system's sizing loop resizes it, the system menu's Close, a button's click. Events from outside are
// messages posted to a window of the fixture's own, at once or later from another thread.
#include "tests/contract/ContractFixture.h"

#include "platform/Geometry.h"
#include "platform/win32/TrayRecord.h"
#include "platform/win32/Win32Form.h"
#include "platform/win32/Win32Platform.h"

#include <windows.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

namespace fennelpad::contract {

namespace {

const wchar_t kPosterClass[] = L"FennelpadContractPoster";
constexpr UINT kRunPosted = WM_APP + 7;
constexpr UINT kRunLater = WM_APP + 8;

// Events from outside: each waits in the thread's message queue until a yield dispatches it. A later one
// is posted by a thread of the system's timer queue when its time has come, as another program's
// message would be; one whose time has not come when the poster goes is dropped with it.
class Poster {
public:
    explicit Poster(win32::Win32Platform& platform) : platform_(platform) {
        static const bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = kPosterClass;
            return RegisterClassW(&wc) != 0;
        }();
        if (!registered) throw std::runtime_error("cannot register the poster class");
        window_ = CreateWindowExW(0, kPosterClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                                  nullptr);
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        queue_ = CreateTimerQueue();
        if (!window_ || !queue_) throw std::runtime_error("cannot make the poster");
    }
    ~Poster() {
        // Waits for a timer thread that is posting right now.
        DeleteTimerQueueEx(queue_, INVALID_HANDLE_VALUE);
        DestroyWindow(window_);
    }
    Poster(const Poster&) = delete;
    Poster& operator=(const Poster&) = delete;

    void post(std::function<void()> event) {
        pending_.push_back(std::move(event));
        PostMessageW(window_, kRunPosted, 0, 0);
    }

    void postLater(int milliseconds, std::function<void()> event) {
        const unsigned id = ++lastId_;
        Later& later = later_[id];
        later.window = window_;
        later.id = id;
        later.event = std::move(event);
        HANDLE timer = nullptr;
        if (!CreateTimerQueueTimer(&timer, queue_, &arrive, &later, static_cast<DWORD>(std::max(0, milliseconds)), 0,
                                   WT_EXECUTEONLYONCE))
            throw std::runtime_error("cannot start the timer of a later event");
    }

private:
    struct Later {
        HWND window = nullptr;
        unsigned id = 0;
        std::function<void()> event;
    };

    static void CALLBACK arrive(void* context, BOOLEAN) {
        const auto* later = static_cast<const Later*>(context);
        PostMessageW(later->window, kRunLater, later->id, 0);
    }

    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<Poster*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self && message == kRunPosted && !self->pending_.empty()) {
            auto event = std::move(self->pending_.front());
            self->pending_.pop_front();
            self->run(event);
            return 0;
        }
        if (self && message == kRunLater) {
            const auto found = self->later_.find(static_cast<unsigned>(wParam));
            if (found == self->later_.end()) return 0;
            auto event = std::move(found->second.event);
            self->later_.erase(found);
            self->run(event);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    // An event from outside reaches the core, as a form's message does.
    void run(const std::function<void()>& event) {
        platform_.countDelivery();
        event();
    }

    win32::Win32Platform& platform_;
    HWND window_ = nullptr;
    HANDLE queue_ = nullptr;
    std::deque<std::function<void()>> pending_;
    std::map<unsigned, Later> later_;
    unsigned lastId_ = 0;
};

class Win32Fixture : public ContractFixture {
public:
    platform::Platform& platform() override { return platform_; }

    void userTypes(platform::Form& form, int control, const std::u16string& text) override {
        HWND edit = usable(form, control, "type into");
        SetFocus(edit);
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char16_t c = text[i];
            if (c == u'\r' || c == u'\n') {
                if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
                key(edit, VK_RETURN, L'\r');
            } else if (c >= 0x20 && c < 0x7F) {
                const SHORT scan = VkKeyScanW(static_cast<wchar_t>(c));
                key(edit, static_cast<WORD>(scan & 0xFF), static_cast<wchar_t>(c));
            } else {
                // Text outside ASCII comes as an input method commits it: characters without key presses.
                SendMessageW(edit, WM_CHAR, static_cast<WPARAM>(c), 1);
            }
        }
    }

    void userResizes(platform::Form& form, float clientWidth, float clientHeight) override {
        HWND window = windowOf(form, "resize");
        RECT outer{0, 0, platform::twipsToPixels(clientWidth, platform_.twipsPerPixelX()),
                   platform::twipsToPixels(clientHeight, platform_.twipsPerPixelY())};
        AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
        // What the system's sizing loop does when the user lets go of the border.
        SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void userCloses(platform::Form& form) override {
        HWND window = windowOf(form, "close");
        SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    }

    void userClicks(platform::Form& form, int control) override {
        HWND child = usable(form, control, "click");
        SendMessageW(child, BM_CLICK, 0, 0);
    }

    // Ctrl+Z as the keyboard sends it, with Ctrl down in the keyboard's state.
    void userUndoes(platform::Form& form, int control) override {
        HWND edit = usable(form, control, "undo in");
        SetFocus(edit);
        BYTE before[256] = {}, held[256] = {};
        require(GetKeyboardState(before) != FALSE, "undo in");
        std::copy(std::begin(before), std::end(before), std::begin(held));
        held[VK_CONTROL] = held[VK_LCONTROL] = 0x80;
        SetKeyboardState(held);
        key(edit, 'Z', L'\x1A');
        SetKeyboardState(before);
    }

    // While another test's window is in front, the control that gets the focus when the form is active.
    int focusedControl(platform::Form& form) override {
        windowOf(form, "look at the focus of");
        auto& native = dynamic_cast<win32::Win32Form&>(form);
        const HWND focus = native.focusedChild();
        for (int i = 0; focus && i < static_cast<int>(native.design().controls.size()); ++i)
            if (native.win32Control(i).window() == focus) return i;
        return -1;
    }

    // The keys wait in the queue; the menu's own loop takes them when it starts.
    void userChoosesInNextPopup(platform::Form& form, int, std::optional<int> item) override {
        HWND window = windowOf(form, "choose in a popup of");
        if (!item) {
            postKey(window, VK_ESCAPE);
            return;
        }
        for (int i = 0; i <= *item; ++i) postKey(window, VK_DOWN);
        postKey(window, VK_RETURN);
    }

    // The shell posts the icon's callback message to its window: the id and the mouse message.
    void userPressesTrayIcon(platform::Form& form, std::uint32_t id, platform::MouseMessage mouseMessage) override {
        HWND window = windowOf(form, "press the tray icon of");
        PostMessageW(window, win32::kTrayCallbackMessage, id, static_cast<LPARAM>(mouseMessage));
    }

    void postEvent(std::function<void()> event) override { poster_.post(std::move(event)); }

    void postEventLater(int milliseconds, std::function<void()> event) override {
        poster_.postLater(milliseconds, std::move(event));
    }

    void letTimePass(int milliseconds) override { Sleep(static_cast<DWORD>(milliseconds)); }

private:
    // The suite only asks for what a user can do; anything else is a mistake in the suite.
    static void require(bool done, const char* what) {
        if (!done) throw std::logic_error(std::string("the user cannot ") + what + " that");
    }

    static HWND windowOf(platform::Form& form, const char* what) {
        auto* native = dynamic_cast<win32::Win32Form*>(&form);
        require(native && native->loaded() && native->window() && IsWindowVisible(native->window()), what);
        return native->window();
    }

    static HWND usable(platform::Form& form, int control, const char* what) {
        windowOf(form, what);
        HWND child = dynamic_cast<win32::Win32Form&>(form).win32Control(control).window();
        require(child && IsWindowVisible(child) && IsWindowEnabled(child), what);
        return child;
    }

    static void postKey(HWND target, WORD virtualKey) {
        const LPARAM down = 1 | static_cast<LPARAM>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC)) << 16;
        PostMessageW(target, WM_KEYDOWN, virtualKey, down);
        PostMessageW(target, WM_KEYUP, virtualKey, down | static_cast<LPARAM>(0xC0000000u));
    }

    static void key(HWND target, WORD virtualKey, wchar_t character) {
        const UINT scan = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
        const LPARAM down = 1 | static_cast<LPARAM>(scan) << 16;
        SendMessageW(target, WM_KEYDOWN, virtualKey, down);
        SendMessageW(target, WM_CHAR, character, down);
        SendMessageW(target, WM_KEYUP, virtualKey, down | static_cast<LPARAM>(0xC0000000u));
    }

    win32::Win32Platform platform_{L"Local\\fennelpad.contract-tests"};
    Poster poster_{platform_};
};

}  // namespace

std::unique_ptr<ContractFixture> makeFixture() { return std::make_unique<Win32Fixture>(); }

}  // namespace fennelpad::contract
