// The contract suite on the fake adapter: the user acts through the fake forms' user actions and time is
// the fake's millisecond counter.
#include "tests/contract/ContractFixture.h"

#include "platform/fake/FakePlatform.h"

#include <stdexcept>

namespace fennelpad::contract {

namespace {

// Most of the user actions hand the fake form's yes or no to require, so a step that the user
// could not take stops the test instead of passing as if it had happened.
class FakeFixture : public ContractFixture {
public:
    platform::Platform& platform() override { return fake_; }

    void userTypes(platform::Form& form, int control, const std::u16string& text) override {
        require(fake::FakePlatform::of(form).userTypes(control, text), "type into");
    }
    void userResizes(platform::Form& form, float clientWidth, float clientHeight) override {
        require(fake::FakePlatform::of(form).userResizesClient(clientWidth, clientHeight), "resize");
    }
    // Loaded and visible are checked beforehand, and the close's own answer is not looked at.
    void userCloses(platform::Form& form) override {
        auto& fakeForm = fake::FakePlatform::of(form);
        require(fakeForm.loaded() && fakeForm.visible(), "close");
        fakeForm.userCloses();
    }
    void userClicks(platform::Form& form, int control) override {
        require(fake::FakePlatform::of(form).userClicks(control), "click");
    }
    void userUndoes(platform::Form& form, int control) override {
        require(fake::FakePlatform::of(form).userUndoes(control), "undo in");
    }
    int focusedControl(platform::Form& form) override { return fake::FakePlatform::of(form).focusedControl(); }
    // This scripts the choice before the popup opens. The menu number is ignored, so the choice is
    // not tied to one menu of the form; an empty item scripts a dismissal.
    void userChoosesInNextPopup(platform::Form& form, int, std::optional<int> item) override {
        auto& fakeForm = fake::FakePlatform::of(form);
        if (item)
            fakeForm.choosePopupItem(*item);
        else
            fakeForm.choosePopupNothing();
    }
    // The press itself names no form, so the owner is compared first; otherwise another window's
    // icon could be pressed. The id is ignored.
    void userPressesTrayIcon(platform::Form& form, std::uint32_t, platform::MouseMessage mouseMessage) override {
        require(fake_.shell().trayIconShown() && fake_.shell().trayOwner() == form.hWnd(), "press the tray icon of");
        require(fake_.userPressesTrayIcon(mouseMessage), "press the tray icon of");
    }
    void postEvent(std::function<void()> event) override { fake_.post(std::move(event)); }
    void postEventLater(int milliseconds, std::function<void()> event) override {
        // postAt takes a point on the fake clock, not a delay: at time 500, a delay of 200 gives
        // 700.
        fake_.loop().postAt(fake_.loop().time() + milliseconds, std::move(event));
    }
    std::int64_t clockMilliseconds() override { return fake_.loop().time(); }
    // This moves the counter without sleeping, and clockMilliseconds reads the same counter.
    void letTimePass(int milliseconds) override { fake_.advance(milliseconds); }

private:
    // The suite only asks for what a user can do; anything else is a mistake in the suite.
    static void require(bool done, const char* what) {
        // The word passed in completes the sentence, as in "the user cannot click that".
        if (!done) throw std::logic_error(std::string("the user cannot ") + what + " that");
    }

    fake::FakePlatform fake_;
};

}  // namespace

std::unique_ptr<ContractFixture> makeFixture() { return std::make_unique<FakeFixture>(); }

}  // namespace fennelpad::contract
