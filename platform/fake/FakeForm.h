#pragma once
// A fake form: stores every property, raises its events synchronously as the port's contract says, and
// lets the test act as the user (FakeUser.cpp). The outer size is the client size plus a frame; sizes
// and positions are kept in whole pixels. A user action returns false when the user could not do it
// (the form is not loaded, hidden or minimised, the control is disabled, or the program has ended).

#include "platform/Form.h"
#include "platform/FormDesign.h"
#include "platform/fake/FakeControl.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fennelpad::fake {

class FakePlatform;

// The window frame in twips: outer size = client size + left + right, + top (caption) + bottom.
struct Frame {
    float left = 60;
    float right = 60;
    float top = 360;
    float bottom = 60;
};

// What a popup menu showed and what the user chose in it.
struct PopupRecord {
    int menu;
    std::vector<bool> enabled;  // each item's state when it popped up
    std::optional<int> chosen;  // the item the script chose
    bool clicked;               // the choice reached MenuClick (a disabled item cannot be chosen)
    std::size_t logIndex;
};

// The icon handle of every form that has the program's icon.
constexpr std::uint32_t kFakeIconHandle = 0x0A1C0;

class FakeForm : public platform::Form {
public:
    FakeForm(FakePlatform& platform, const platform::FormDesign& design, platform::FormEvents& events,
             std::uint32_t hWnd, const Frame& frame);
    ~FakeForm() override;
    FakeForm(const FakeForm&) = delete;
    FakeForm& operator=(const FakeForm&) = delete;

    void show() override;
    bool close(platform::UnloadMode unloadMode = platform::vbFormCode) override;
    bool loaded() const override { return loaded_; }
    bool visible() const override { return visible_; }
    void setVisible(bool on) override;
    platform::WindowState windowState() const override { return windowState_; }
    void setWindowState(platform::WindowState state) override;
    float left() const override { return left_; }
    float top() const override { return top_; }
    float width() const override { return clientWidth_ + frame_.left + frame_.right; }
    float height() const override { return clientHeight_ + frame_.top + frame_.bottom; }
    void move(float left, float top) override;
    void setWidth(float twips) override;
    void setHeight(float twips) override;
    float scaleWidth() const override { return clientWidth_; }
    float scaleHeight() const override { return clientHeight_; }
    std::uint32_t hWnd() const override { return hWnd_; }
    std::uint32_t iconHandle() const override { return design_.hasIcon ? kFakeIconHandle : 0; }
    FakeControl& control(int index) override;
    platform::TextBox& textBox(int index) override { return ofKind(index, platform::ControlKind::TextBox); }
    platform::CommandButton& commandButton(int index) override {
        return ofKind(index, platform::ControlKind::CommandButton);
    }
    platform::Label& label(int index) override { return ofKind(index, platform::ControlKind::Label); }
    platform::Timer& timer(int index) override { return ofKind(index, platform::ControlKind::Timer); }
    void setMenuItemEnabled(int menu, int item, bool on) override;
    void popupMenu(int menu) override;

    // The test's view.
    FakePlatform& platform() { return platform_; }
    const platform::FormDesign& design() const { return design_; }
    const std::string& name() const { return design_.name; }
    platform::FormEvents& events() { return events_; }
    FakeControl& controlNamed(std::string_view name);
    int shows() const { return shows_; }
    bool topmost() const { return topmost_; }
    const Frame& frame() const { return frame_; }
    void setFrame(const Frame& frame) { frame_ = frame; }
    bool menuItemEnabled(int menu, int item) const;
    const std::vector<PopupRecord>& popups() const { return popups_; }
    // The next popupMenu chooses this item, or nothing (the user dismisses it); by default nothing.
    void choosePopupItem(int item) { popupScript_.emplace_back(item); }
    void choosePopupNothing() { popupScript_.emplace_back(std::nullopt); }
    // setWidth / setHeight throw platform::Failure for the sizes (as asked, in twips) this matches.
    void refuseWidth(std::function<bool(float twips)> refused) { refuseWidth_ = std::move(refused); }
    void refuseHeight(std::function<bool(float twips)> refused) { refuseHeight_ = std::move(refused); }
    // The control with the keyboard focus, or -1. Showing the form gives it to the design's first focus
    // (platform/DesignOrder.h); a click or typing gives it to that control.
    int focusedControl() const { return focused_; }
    // Port calls made on the form or its controls after it was unloaded.
    int callsWhileUnloaded() const { return callsWhileUnloaded_; }

    // The user (FakeUser.cpp). Events they raise run as the toolkit runs them: a failure that escapes a
    // handler is recorded in the event loop, not thrown here.
    bool userClicks(int control);
    // Ctrl+Z in a text box.
    bool userUndoes(int control);
    // Key by key: KeyDown, then, unless the key was swallowed, the text goes in in place of the selection
    // and Change follows. "\r\n" (or a lone CR or LF) is the Enter key; letters and digits have their
    // virtual-key codes (Shift for capitals), other characters arrive as from an input method (229).
    bool userTypes(int control, std::u16string_view text);
    // KeyDown; unless swallowed, a text box then does what the key does: Enter, Backspace, Delete, Left,
    // Right, Ctrl+A, cut / copy / paste by Ctrl+X / C / V, Shift+Delete, Ctrl+Insert and Shift+Insert.
    // Enter or Space on a button clicks it.
    bool userPressesKey(int control, int keyCode, int shift = 0);
    bool userSelects(int control, std::size_t start, std::size_t length);
    // The keyboard focus moves to a control that takes it, and nothing else happens (no key reaches it).
    bool userMovesFocus(int control);
    bool userReleasesMouse(int control, int button, int shift = 0, float x = 0, float y = 0);
    bool userMovesMouse(int control, int button, int shift, float x, float y);
    bool userMovesMouseOnForm(int button, int shift, float x, float y);
    // Dragging the border (a sizable window in the normal state): one Resize.
    bool userResizes(float outerWidth, float outerHeight);
    bool userResizesClient(float clientWidth, float clientHeight);
    bool userMinimises();
    bool userMaximises();
    bool userRestores();
    // The close box: QueryUnload with mode 0, then Unload unless cancelled. True when the form unloaded.
    bool userCloses();
    // The desktop session ends: the same with mode 2, hidden forms included.
    bool sessionEnds();
    // The session manager asks for the data to be kept (Form_SessionSave); the session goes on.
    void sessionSaves();
    // Another start of the program hands this file over (Form_OpenFile).
    void fileHandedOver(const std::u16string& path);

    // For the fake's own parts.
    float snapX(float twips) const;
    float snapY(float twips) const;
    std::size_t logCall(const std::string& call);
    template <class Call>
    void raise(const std::string& event, Call call) {
        if (!loaded_) return;
        logEvent(event);
        call(events_);
    }
    void setTopmost(bool on) { topmost_ = on; }

private:
    void logEvent(const std::string& event);
    void logUser(const std::string& action);
    void raiseResize();
    void focusOnShow();
    bool closeWith(platform::UnloadMode unloadMode);
    // The control of that index; one of another kind than asked is a Failure.
    FakeControl& ofKind(int index, platform::ControlKind kind);
    bool reachable() const;
    bool reachable(int control) const;
    void keyStroke(FakeControl& control, int keyCode, int shift, std::u16string_view typed);
    void textBoxKey(FakeControl& control, int keyCode, int shift);

    FakePlatform& platform_;
    const platform::FormDesign design_;
    platform::FormEvents& events_;
    const std::uint32_t hWnd_;
    int serial_ = 0;
    Frame frame_;
    std::vector<std::unique_ptr<FakeControl>> controls_;
    std::vector<std::vector<bool>> menuEnabled_;
    bool loaded_ = true;
    bool closing_ = false;
    bool visible_ = false;
    int focused_ = -1;
    platform::WindowState windowState_ = platform::vbNormal;
    float left_ = 0, top_ = 0;
    float clientWidth_, clientHeight_;
    int shows_ = 0;
    bool topmost_ = false;
    std::deque<std::optional<int>> popupScript_;
    std::vector<PopupRecord> popups_;
    std::function<bool(float)> refuseWidth_;
    std::function<bool(float)> refuseHeight_;
    int callsWhileUnloaded_ = 0;
};

}  // namespace fennelpad::fake
