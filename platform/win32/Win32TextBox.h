#pragma once
// The text box: a rich edit control in plain-text mode. The core's text has CR LF line breaks, the
// control's one CR a paragraph (TextMapping.h). Pasting, the undo of the core's own setting of the text and
// the keys the core swallows are the adapter's; the rest is the control's own.

#include "platform/Form.h"
#include "platform/win32/Win32Control.h"

#include <richedit.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace fennelpad::win32 {

// Its text is read as a copy for a save: the control keeps it in a form of its own.
class Win32TextBox final : public Win32Control, public platform::CopyingTextBox {
public:
    Win32TextBox(Win32Form& form, int index, const platform::ControlDesign& design)
        : Win32Control(form, index, design) {}

    std::u16string text() const override;
    void setText(const std::u16string& text) override;
    std::size_t textLength() const override;
    std::size_t selStart() const override;
    void setSelStart(std::size_t start) override;
    std::size_t selLength() const override;
    void setSelLength(std::size_t length) override;

    void command(WORD code) override;

private:
    void createWindow(HWND parent) override;
    std::optional<LRESULT> handleOwn(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void setFont(HFONT font, bool redraw) override;
    std::optional<LRESULT> keyDown(HWND window, UINT message, WPARAM wParam);
    void createControl(HWND parent, bool shown);
    // The text box's whole text, in the control's form, in a control of its own.
    void replaceWholeText(const std::wstring& content);
    bool undoSetting();
    // The rich edit's own text (one CR per paragraph) and its selection in that text.
    std::u16string controlText() const;
    std::u16string controlRange(std::size_t from, std::size_t to) const;
    CHARRANGE controlSelection() const;
    void select(std::size_t textStart, std::size_t textEnd);
    void pasteText();

    bool settingText_ = false;
    // What the core's last setting of the text replaced, in the control's form, until the user's undo
    // has brought it back.
    std::optional<std::wstring> replaced_;
    HWND swallowCharOf_ = nullptr;  // the window whose next character a swallowed key made
};

}  // namespace fennelpad::win32
