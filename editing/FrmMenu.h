#pragma once
// The hidden window that owns the edit popup menu, and the five text commands behind its items.

#include "editing/FrmMenuDesign.h"
#include "platform/Form.h"

#include <memory>

namespace fennelpad {

class App;

class FrmMenu : public platform::FormEvents {
public:
    explicit FrmMenu(App& app);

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
    App& app_;
    std::unique_ptr<platform::Form> form_;
};

}  // namespace fennelpad
