#pragma once
// A form, its controls and the events they raise. The core implements FormEvents; adapters implement
// Form and Control and keep the runtime contract:
// - one user-interface thread; a handler runs when its event happens;
// - a setter raises its event before it returns: Control::setText raises Change (also for equal text),
//   Form::setWidth / setHeight / setWindowState raise Resize, nested when done inside Resize;
//   a change the user makes raises the same event once;
// - Form::close runs QueryUnload(cancel, mode) and, unless cancelled, Unload;
// - geometry is twips as float; text is UTF-16 with CR LF line breaks, and selections count in it.

#include "platform/FormDesign.h"
#include "platform/Types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace fennelpad::platform {

class TextReading;

class FormEvents {
public:
    virtual ~FormEvents() = default;
    virtual void Form_QueryUnload(bool& cancel, UnloadMode unloadMode) { (void)cancel, (void)unloadMode; }
    virtual void Form_Unload() {}
    // The session manager asks the program to keep its data (a checkpoint, or the first step of a logout
    // that may still be cancelled): the program goes on running. Raised on the start-up form.
    virtual void Form_SessionSave() {}
    // Another start of the program handed this file over to be opened here. Raised on the start-up form.
    virtual void Form_OpenFile(const std::u16string& path) { (void)path; }
    // A notification area that the program can put its icon in appeared (present) or went away, taking
    // any icon shown in it. Raised on the start-up form, once for each change, in the order they happened.
    virtual void Form_TrayHostChanged(bool present) { (void)present; }
    virtual void Form_Resize() {}
    // The user pressed, released or moved the mouse over the program's notification-area icon, or
    // double-clicked it; the message names which (MouseMessage).
    virtual void Form_TrayIcon(MouseMessage message) { (void)message; }
    virtual void Form_MouseMove(int button, int shift, float x, float y) {
        (void)button, (void)shift, (void)x, (void)y;
    }

    // Control events; `control` is the index in FormDesign::controls.
    virtual void Click(int control) { (void)control; }
    virtual void MouseMove(int control, int button, int shift, float x, float y) {
        (void)control, (void)button, (void)shift, (void)x, (void)y;
    }
    virtual void Change(int control) { (void)control; }
    // keyCode is a Windows virtual-key code; setting it to 0 swallows the key. shift: 1 Shift, 2 Ctrl, 4 Alt.
    virtual void KeyDown(int control, int& keyCode, int shift) { (void)control, (void)keyCode, (void)shift; }
    virtual void MouseUp(int control, int button, int shift, float x, float y) {
        (void)control, (void)button, (void)shift, (void)x, (void)y;
    }
    virtual void Timer(int control) { (void)control; }

    // A menu item chosen in a popup; `menu` and `item` index FormDesign::menus and its items.
    virtual void MenuClick(int menu, int item) { (void)menu, (void)item; }
};

// The controls, one interface for each kind. Every control has a place and a size; a timer keeps the
// ones of its design, as Windows keeps them, and shows nothing. The kinds share Control virtually, so
// that an adapter's class for a kind takes its geometry from a base of its own that implements Control.
class Control {
public:
    virtual ~Control() = default;
    virtual float left() const = 0;
    virtual float top() const = 0;
    virtual float width() const = 0;
    virtual float height() const = 0;
    virtual void setLeft(float twips) = 0;
    virtual void setTop(float twips) = 0;
    virtual void setWidth(float twips) = 0;
    virtual void setHeight(float twips) = 0;
};

// Text uses CR LF for every line break; positions and lengths count in that string.
class TextBox : public virtual Control {
public:
    virtual std::u16string text() const = 0;
    // The text once, for a save that writes it and then keeps it (platform/TextReading.h).
    virtual std::unique_ptr<TextReading> readText() const = 0;
    // Setting the text is one step of the box's undo: the user's undo right after it brings back the text
    // it replaced.
    virtual void setText(const std::u16string& text) = 0;
    virtual std::size_t textLength() const = 0;  // without copying the text
    virtual std::size_t selStart() const = 0;
    virtual void setSelStart(std::size_t start) = 0;  // leaves a selection of length 0
    virtual std::size_t selLength() const = 0;
    virtual void setSelLength(std::size_t length) = 0;
};

class CommandButton : public virtual Control {
public:
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool on) = 0;
    virtual std::u16string caption() const = 0;
    virtual void setCaption(const std::u16string& caption) = 0;
    virtual std::u16string toolTip() const = 0;
    virtual void setToolTip(const std::u16string& tip) = 0;
};

class Label : public virtual Control {
public:
    virtual std::u16string caption() const = 0;
    virtual void setCaption(const std::u16string& caption) = 0;
};

// Enabling starts the ticks, one Timer event each interval of its design.
class Timer : public virtual Control {
public:
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool on) = 0;
};

class Form {
public:
    virtual ~Form() = default;

    virtual void show() = 0;  // modeless: returns at once
    // Runs QueryUnload(cancel, mode) and, unless cancelled, Unload, then destroys the window.
    // Returns false when cancelled. Closing an unloaded form does nothing and returns true.
    virtual bool close(UnloadMode unloadMode = vbFormCode) = 0;
    virtual bool loaded() const = 0;

    virtual bool visible() const = 0;
    virtual void setVisible(bool on) = 0;
    virtual WindowState windowState() const = 0;
    virtual void setWindowState(WindowState state) = 0;

    // Outer geometry (frame included) and inner client size, in twips.
    virtual float left() const = 0;
    virtual float top() const = 0;
    virtual float width() const = 0;
    virtual float height() const = 0;
    virtual void move(float left, float top) = 0;
    virtual void setWidth(float twips) = 0;
    virtual void setHeight(float twips) = 0;
    virtual float scaleWidth() const = 0;
    virtual float scaleHeight() const = 0;

    virtual std::uint32_t hWnd() const = 0;
    virtual std::uint32_t iconHandle() const = 0;

    // The control of that index in FormDesign::controls: any kind by its place and size, or as the
    // kind of its design; asking for another kind is a Failure.
    virtual Control& control(int index) = 0;
    virtual TextBox& textBox(int index) = 0;
    virtual CommandButton& commandButton(int index) = 0;
    virtual Label& label(int index) = 0;
    virtual Timer& timer(int index) = 0;

    virtual void setMenuItemEnabled(int menu, int item, bool on) = 0;
    // Pops the menu up at the mouse position; returns after the chosen item's MenuClick has run.
    virtual void popupMenu(int menu) = 0;
};

}  // namespace fennelpad::platform
