#pragma once
// The notice window: says the program is free and invites the user to the author's home page.

#include "base/AppState.h"
#include "base/Services.h"
#include "notice/FrmOshiraseDesign.h"
#include "platform/Form.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace fennelpad {

// The author's home page, a build setting.
extern const std::u16string kHomePage;

class FrmOshirase : public platform::FormEvents {
public:
    // Hides (false) and shows again (true) the main window: it is hidden while the notice is open.
    using MainWindowShown = std::function<void(bool shown)>;

    // 次回起動時に見る sets NoticeState.
    FrmOshirase(const Services& port, MainWindowShown mainWindowShown, NoticeState& noticeState);

    // Loads the window, centres it on the screen and shows it without waiting.
    void show();
    void close();
    bool loaded() const { return form_ && form_->loaded(); }
    platform::Form& form() { return *form_; }
    template <class Kind>
    Kind& ctl(ControlId<Kind> id) {
        return ControlOf(*form_, id);
    }

    void Form_Load();
    void Form_QueryUnload(bool& cancel, platform::UnloadMode unloadMode) override;
    void Form_Unload() override;
    void Form_MouseMove(int button, int shift, float x, float y) override;
    void Command1_Click();
    void Command2_Click();
    void Image1_Click();
    void Image1_MouseMove();
    void Command1_MouseMove();

    void Click(int control) override;
    void MouseMove(int control, int button, int shift, float x, float y) override;

    std::uint8_t Visited = 0;  // 1 once a banner click has opened the home page

private:
    void bannerHome();

    Services port_;
    MainWindowShown mainWindowShown_;
    NoticeState& noticeState_;
    std::unique_ptr<platform::Form> form_;
};

}  // namespace fennelpad
