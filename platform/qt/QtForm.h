#pragma once
// A form as a Qt top-level window, built from its design, keeping the runtime contract:
// - a setter raises its event before it returns and lets a handler's failure reach its caller;
//   Width, Height and WindowState raise Resize, nested when set inside Resize;
// - the user's own changes (dragging the border, minimising, restoring, the close box) raise the same
//   events once, from the event loop, and a handler's failure stops there;
// - the toolkit's later echo of a change that a setter made raises nothing: Resize follows the client
//   size and window state that the core last saw (platform/ResizeEcho.h), compared with what the window
//   system reports (its spontaneous events only), and the states a window passes through on its way to
//   one that a setter asked for are not taken for the user's.
//
// The controls' widgets are built when the window is first shown, or earlier when one of them is asked
// for (QtControl::widget, QtTextBox::edit); a window that starts hidden behind its tray icon builds none
// during start-up, and builds and draws them off the screen once start-up is through, so that its first
// showing costs what a later one does. Timers and menus are built with the form. What the core sets meanwhile is
// kept by the controls and put on the widgets when they are built, so the core sees no difference.
//
// A window shown from hidden in the minimised state goes on the screen when the event loop next runs,
// in the state it has by then: a restore from the tray shows it and makes it normal at once, and it is
// mapped normal, not minimised and then brought back by the window manager.
//
// Outer size: the client size plus the frame margins that the window manager reports for the shown
// window; while the window is not framed (hidden, not yet mapped) the last margins seen are used, and
// 0 before the window was ever framed.

#include "platform/ControlOfKind.h"
#include "platform/Form.h"
#include "platform/FormDesign.h"
#include "platform/ResizeEcho.h"
#include "platform/qt/QtControl.h"
#include "platform/qt/Registry.h"
#include "platform/qt/Widgets.h"

#include <QElapsedTimer>
#include <QMargins>
#include <QMenu>
#include <QPointer>
#include <QWindow>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace fennelpad::qt {

class QtForm final : public platform::Form, private FormInput {
public:
    QtForm(std::shared_ptr<Registry> registry, const platform::FormDesign& design, platform::FormEvents& events);
    ~QtForm() override;
    QtForm(const QtForm&) = delete;
    QtForm& operator=(const QtForm&) = delete;

    void show() override;
    bool close(platform::UnloadMode unloadMode) override;
    bool loaded() const override { return loaded_; }

    bool visible() const override;
    void setVisible(bool on) override;
    platform::WindowState windowState() const override;
    void setWindowState(platform::WindowState state) override;

    float left() const override;
    float top() const override;
    float width() const override;
    float height() const override;
    void move(float left, float top) override;
    void setWidth(float twips) override;
    void setHeight(float twips) override;
    float scaleWidth() const override;
    float scaleHeight() const override;

    std::uint32_t hWnd() const override { return windowHandle_; }
    std::uint32_t iconHandle() const override { return iconHandle_; }

    platform::Control& control(int index) override;
    platform::TextBox& textBox(int index) override;
    platform::CommandButton& commandButton(int index) override;
    platform::Label& label(int index) override;
    platform::Timer& timer(int index) override;

    // Builds the controls' widgets, their tab order and first focus; later calls do nothing.
    void buildWidgets();
    bool widgetsBuilt() const { return widgetsBuilt_; }

    void setMenuItemEnabled(int menu, int item, bool on) override;
    void popupMenu(int menu) override;

    // For the platform and the tests.
    const platform::FormDesign& design() const { return design_; }
    QWidget* window() const { return window_; }
    QtControl& qtControl(int index) { return *controls_.at(static_cast<std::size_t>(index)); }
    // The control as the adapter's class of its kind (QtTextBox, QtTimer ...); another kind is a Failure.
    template <class Kind>
    Kind& qtControl(int index) {
        return platform::controlOfKind<Kind>(qtControl(index), index);
    }
    QMenu* menu(int index) const { return menus_.at(static_cast<std::size_t>(index)).menu; }
    QIcon icon() const;
    float twipsPerPixelX() const { return tppX_; }
    float twipsPerPixelY() const { return tppY_; }
    // The frame margins that the outer size adds, as described above.
    QMargins frameMargins() const;
    // SetWindowPos: outer size and frame position in pixels; Resize is raised when the size changes.
    void setOuterGeometry(int x, int y, int outerWidth, int outerHeight);

    // Runs a handler for something the user or the toolkit did: a failure ends here, the program goes on.
    template <class Handler>
    void deliver(Handler&& handler) {
        if (!loaded_) return;
        try {
            handler(events_);
        } catch (...) {
        }
    }
    // Runs a handler for a port call: a failure reaches the core's caller.
    template <class Handler>
    void raise(Handler&& handler) {
        handler(events_);
    }

private:
    struct MenuEntry {
        QPointer<QMenu> menu;
        std::vector<QAction*> items;
    };

    void closeRequested() override;
    void geometryChanged() override;
    void formMouseMoved(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPointF position) override;
    void firstShown() override;
    void focusOnShow();
    void showNow();
    void prepareFirstShowing();
    void watchNativeWindow();

    void buildWindow();
    void buildControls();
    void buildTabOrder();
    void buildMenus();
    void applyWindowState(platform::WindowState state);
    bool applyClientSize(int width, int height);
    platform::WindowShape current() const;
    void checkUserChange();
    // Whether the design lets the user put the window in this state (its title bar has the button).
    bool offersState(int state) const;
    void expectState(int state);
    bool awaitingState(const platform::WindowShape& now);
    void unload();

    std::shared_ptr<Registry> registry_;
    const platform::FormDesign design_;
    platform::FormEvents& events_;
    const float tppX_;
    const float tppY_;
    std::uint32_t windowHandle_ = 0;
    std::uint32_t iconHandle_ = 0;
    QPointer<FormWindow> window_;
    std::vector<std::unique_ptr<QtControl>> controls_;
    std::vector<MenuEntry> menus_;
    bool loaded_ = true;
    bool widgetsBuilt_ = false;
    bool closing_ = false;
    bool checkPending_ = false;
    // Shown by the core, mapped when the event loop next runs (see show).
    bool showPending_ = false;
    // Minimised by the compositor without the widget knowing (see watchNativeWindow).
    bool minimisedUnseen_ = false;
    QPointer<QWindow> watched_;
    platform::ResizeEcho echo_;
    // The state that the core saw the window in when it hid it, or gave it while it was hidden, for the
    // native window when shown.
    std::optional<platform::WindowState> hiddenState_;
    // A window state that a setter asked for and the window manager has not yet confirmed.
    static constexpr int kStateSettleMs = 1500;
    int expectedState_ = 0;
    QElapsedTimer expecting_;
    mutable QMargins lastMargins_;
    mutable bool framePromiseAsked_ = false;
};

}  // namespace fennelpad::qt
