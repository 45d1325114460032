#include "platform/fake/FakeForm.h"

#include "platform/DesignOrder.h"

#include "platform/CloseSequence.h"
#include "platform/Geometry.h"
#include "platform/fake/FakePlatform.h"

#include <algorithm>
#include <stdexcept>

namespace fennelpad::fake {

using namespace platform;

FakeForm::FakeForm(FakePlatform& platform, const FormDesign& design, FormEvents& events, std::uint32_t hWnd,
                   const Frame& frame)
    : platform_(platform),
      design_(design),
      events_(events),
      hWnd_(hWnd),
      frame_(frame),
      clientWidth_(snapX(design.clientWidth)),
      clientHeight_(snapY(design.clientHeight)) {
    for (std::size_t i = 0; i < design_.controls.size(); ++i)
        controls_.push_back(std::make_unique<FakeControl>(*this, static_cast<int>(i), design_.controls[i]));
    for (const auto& menu : design_.menus) menuEnabled_.emplace_back(menu.items.size(), true);
    serial_ = platform_.addForm(*this);
}

FakeForm::~FakeForm() {
    controls_.clear();  // the timers leave the event loop before the form leaves the platform
    platform_.removeForm(serial_);
}

float FakeForm::snapX(float twips) const {
    const float perPixel = platform_.twipsPerPixelXValue();
    return pixelsToTwips(twipsToPixels(twips, perPixel), perPixel);
}

float FakeForm::snapY(float twips) const {
    const float perPixel = platform_.twipsPerPixelYValue();
    return pixelsToTwips(twipsToPixels(twips, perPixel), perPixel);
}

std::size_t FakeForm::logCall(const std::string& call) {
    if (loaded_) return platform_.log().add(name() + "." + call);
    ++callsWhileUnloaded_;
    return platform_.log().add(name() + "." + call + " [unloaded]");
}

void FakeForm::logEvent(const std::string& event) { platform_.log().add("event " + name() + "." + event); }

void FakeForm::logUser(const std::string& action) { platform_.log().add("user " + action); }

void FakeForm::raiseResize() {
    raise("Form_Resize", [](FormEvents& events) { events.Form_Resize(); });
}

void FakeForm::show() {
    logCall("show");
    if (!loaded_) return;
    if (!visible_) focusOnShow();
    visible_ = true;
    ++shows_;
}

void FakeForm::focusOnShow() {
    focused_ = platform::firstFocus(design_, [this](int index) {
        const FakeControl& c = control(index);
        return c.enabled() && c.visible();
    });
}

bool FakeForm::close(platform::UnloadMode unloadMode) {
    logCall("close(" + std::to_string(unloadMode) + ")");
    return closeWith(unloadMode);
}

bool FakeForm::closeWith(platform::UnloadMode unloadMode) {
    if (!loaded_) return true;
    int step = 0;
    const bool unloaded = platform::runCloseSequence(closing_, unloadMode, [&](auto handler) {
        if (step++ == 0)
            raise("Form_QueryUnload(" + std::to_string(unloadMode) + ")", handler);
        else
            raise("Form_Unload", handler);
    });
    if (!unloaded) {
        if (step == 1) platform_.log().add("event " + name() + ".Form_QueryUnload cancelled");
        return false;
    }
    loaded_ = false;
    visible_ = false;
    if (design_.startupForm) platform_.loop().stop();
    return true;
}

void FakeForm::setVisible(bool on) {
    logCall(std::string("setVisible(") + (on ? "true" : "false") + ")");
    if (!loaded_) return;
    if (on && !visible_) focusOnShow();
    visible_ = on;
}

void FakeForm::setWindowState(platform::WindowState state) {
    logCall("setWindowState(" + std::to_string(state) + ")");
    windowState_ = state;
    raiseResize();
}

void FakeForm::move(float left, float top) {
    logCall("move(" + number(left) + ", " + number(top) + ")");
    left_ = snapX(left);
    top_ = snapY(top);
}

void FakeForm::setWidth(float twips) {
    const std::size_t line = logCall("setWidth(" + number(twips) + ")");
    if (refuseWidth_ && refuseWidth_(twips)) {
        platform_.log().amend(line, " -> Failure");
        throw Failure("the window refuses this width");
    }
    clientWidth_ = std::max(0.0f, snapX(twips) - frame_.left - frame_.right);
    raiseResize();
}

void FakeForm::setHeight(float twips) {
    const std::size_t line = logCall("setHeight(" + number(twips) + ")");
    if (refuseHeight_ && refuseHeight_(twips)) {
        platform_.log().amend(line, " -> Failure");
        throw Failure("the window refuses this height");
    }
    clientHeight_ = std::max(0.0f, snapY(twips) - frame_.top - frame_.bottom);
    raiseResize();
}

FakeControl& FakeForm::control(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= controls_.size())
        throw std::out_of_range(name() + " has no control " + std::to_string(index));
    return *controls_[static_cast<std::size_t>(index)];
}

FakeControl& FakeForm::ofKind(int index, platform::ControlKind kind) {
    FakeControl& found = control(index);
    if (found.kind() != kind) throw platform::Failure(name() + "'s control " + found.name() + " is of another kind");
    return found;
}

FakeControl& FakeForm::controlNamed(std::string_view controlName) {
    for (auto& control : controls_)
        if (control->name() == controlName) return *control;
    throw std::out_of_range(name() + " has no control " + std::string(controlName));
}

bool FakeForm::menuItemEnabled(int menu, int item) const {
    return menuEnabled_.at(static_cast<std::size_t>(menu)).at(static_cast<std::size_t>(item));
}

void FakeForm::setMenuItemEnabled(int menu, int item, bool on) {
    logCall("setMenuItemEnabled(" + std::to_string(menu) + ", " + std::to_string(item) + ", " +
            (on ? "true" : "false") + ")");
    menuEnabled_.at(static_cast<std::size_t>(menu)).at(static_cast<std::size_t>(item)) = on;
}

void FakeForm::popupMenu(int menu) {
    const std::size_t line = logCall("popupMenu(" + std::to_string(menu) + ")");
    const auto& items = menuEnabled_.at(static_cast<std::size_t>(menu));
    PopupRecord record{menu, items, std::nullopt, false, line};
    if (!popupScript_.empty()) {
        record.chosen = popupScript_.front();
        popupScript_.pop_front();
    }
    record.clicked = loaded_ && !platform_.programEnded() && record.chosen && *record.chosen >= 0 &&
                     static_cast<std::size_t>(*record.chosen) < items.size() &&
                     items[static_cast<std::size_t>(*record.chosen)];
    popups_.push_back(record);
    if (!record.clicked) return;
    const int item = *record.chosen;
    // The item's handler runs inside the popup's own loop, called by the toolkit.
    platform_.loop().deliver([&] {
        raise("MenuClick(" + std::to_string(menu) + ", " + std::to_string(item) + ")",
              [&](FormEvents& events) { events.MenuClick(menu, item); });
    });
}

}  // namespace fennelpad::fake
