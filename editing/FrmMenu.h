#pragma once
// The hidden window that owns the edit popup menu, and the five text commands behind its items.

#include "app/Services.h"
#include "editing/FrmMenuDesign.h"
#include "platform/Form.h"

#include <memory>
#include <string>

namespace fennelpad {

class FrmMain;

class FrmMenu : public platform::FormEvents {
public:
    // The commands work on frmMain's Text1; paste keeps what it read from the clipboard in ClipText.
    FrmMenu(const Services& port, FrmMain& frmMain, std::u16string& clipText);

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
    platform::Control& text1();

    Services port_;
    FrmMain& frmMain_;
    std::u16string& clipText_;
    std::unique_ptr<platform::Form> form_;
};

}  // namespace fennelpad
