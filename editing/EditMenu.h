#pragma once
// The right-click edit menu over the memo and the Ctrl+V check.

namespace fennelpad {

class App;

constexpr int kKeyV = 86;  // the virtual-key code of V

// A mouse button released over the text box: the clipboard's text is read for every button, the menu
// popped up for the right one.
void EditMenuMouseUp(App& app, int button);

// A key pressed in the text box: Ctrl+V is swallowed while the clipboard holds no text.
void CtrlVCheck(App& app, int& keyCode, int shift);

}  // namespace fennelpad
