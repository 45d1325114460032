#pragma once
// The hidden window that owns the edit popup menu, and the five text commands behind its items.

#include "base/Services.h"
#include "editing/FrmMenuDesign.h"
#include "platform/Form.h"

#include <functional>
#include <memory>
#include <string>

namespace fennelpad {

class FrmMenu : public platform::FormEvents {
public:
    // The text box the commands work on (frmMain's Text1), asked for at each command since it exists only
    // once its window is loaded.
    using TextBox = std::function<platform::TextBox&()>;

    // Paste keeps what it read from the clipboard in ClipText.
    FrmMenu(const Services& port, TextBox text1, std::u16string& clipText);

    // Creates the window hidden and runs Form_Load, once.
    void load();
    bool loaded() const { return form_ && form_->loaded(); }
    platform::Form& form() { return *form_; }
    void close();

    void Form_Load();
    void mnuCut_Click();
    void mnuCopy_Click();
    void mnuPaste_Click();
    void mnuDelete_Click();
    void mnuAll_Click();

    void MenuClick(int menu, int item) override;

private:
    platform::TextBox& text1();

    Services port_;
    TextBox text1_;
    std::u16string& clipText_;
    std::unique_ptr<platform::Form> form_;
};

}  // namespace fennelpad
