#pragma once
// What the Windows benchmarks share (win32_text_bench, win32_command_bench and its floor
// win32_floor_bench): the memo they work on, the clock, and the watch that tells when an edit menu is
// on screen. Benchmarks, not tests: scripts/bench-windows.sh runs them.

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

namespace fennelpad::win32::bench {

using Clock = std::chrono::steady_clock;

inline double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Lines as memos have them: Japanese and ASCII, about 50 UTF-16 units each.
inline const std::u16string memoLines[] = {u"今日の買い物：牛乳、卵、食パン、りんご3個、洗剤の詰め替え用",
                                           u"meeting notes 2027-01-03: budget, schedule, staffing and travel",
                                           u"電話番号 03-1234-5678 担当 田中さん（午後は不在）"};

// Those lines with CR LF between them, `megabytes` MB of UTF-16 in memory.
inline std::u16string memoOf(std::size_t megabytes) {
    std::u16string memo;
    const std::size_t units = megabytes * 1000 * 1000 / 2;
    memo.reserve(units + 64);
    for (std::size_t i = 0; memo.size() < units; ++i) memo.append(memoLines[i % 3]).append(u"\r\n");
    return memo;
}

// Writes those lines in code page 932, each with CR LF, to `path` until it holds `megabytes` MiB; false when
// it cannot.
inline bool writeMemoFile(const std::wstring& path, std::size_t megabytes) {
    std::string lines[3];
    for (int i = 0; i < 3; ++i) {
        const std::u16string line = memoLines[i] + u"\r\n";
        const auto* units = reinterpret_cast<const wchar_t*>(line.data());
        const int size =
            WideCharToMultiByte(932, 0, units, static_cast<int>(line.size()), nullptr, 0, nullptr, nullptr);
        if (size <= 0) return false;
        lines[i].resize(static_cast<std::size_t>(size));
        WideCharToMultiByte(932, 0, units, static_cast<int>(line.size()), lines[i].data(), size, nullptr, nullptr);
    }
    const std::size_t target = megabytes << 20;
    std::string bytes;
    bytes.reserve(target + 128);
    for (std::size_t i = 0; bytes.size() < target; ++i) bytes += lines[i % 3];
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool whole =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(file);
    return whole;
}

// The moment a popup menu of this thread has drawn itself on screen; it is then closed unused, so that
// the call that opened it returns. Both the program and its floor are timed by it.
class MenuWatch {
public:
    MenuWatch() { hook_ = SetWindowsHookExW(WH_CALLWNDPROCRET, &MenuWatch::after, nullptr, GetCurrentThreadId()); }
    ~MenuWatch() {
        if (hook_) UnhookWindowsHookEx(hook_);
    }
    MenuWatch(const MenuWatch&) = delete;
    MenuWatch& operator=(const MenuWatch&) = delete;

    bool watching() const { return hook_ != nullptr; }
    void reset() { drawn_.reset(); }
    const std::optional<Clock::time_point>& drawn() const { return drawn_; }

private:
    static LRESULT CALLBACK after(int code, WPARAM wParam, LPARAM lParam) {
        const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (code == HC_ACTION && message->message == WM_PAINT && !drawn_) {
            wchar_t name[16] = L"";
            if (GetClassNameW(message->hwnd, name, 16) && std::wstring(name) == L"#32768") {
                drawn_ = Clock::now();
                EndMenu();
            }
        }
        return CallNextHookEx(hook_, code, wParam, lParam);
    }
    static inline HHOOK hook_ = nullptr;
    static inline std::optional<Clock::time_point> drawn_;
};

// A right click into the window at (x, y), as the mouse gives it: the press and the release, posted.
inline void postRightClick(HWND window, int x, int y) {
    PostMessageW(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y));
    PostMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(x, y));
}

// One measured step on standard output: "STEP MILLISECONDS", or "STEP - why" when it could not be taken.
inline void report(const char* step, double milliseconds) {
    std::printf("%s %.1f\n", step, milliseconds);
    std::fflush(stdout);
}
inline void reportMissing(const char* step, const std::string& why) {
    std::printf("%s - %s\n", step, why.c_str());
    std::fflush(stdout);
}

}  // namespace fennelpad::win32::bench
