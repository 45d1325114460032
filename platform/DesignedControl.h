#pragma once
// A control that an adapter builds from its design: its id on the form, the design, and the properties
// that the core reads back as it last set them (enabled, caption, tool tip), whatever the widget makes of
// them. The adapter puts each property on its widget in the apply function of the same name.

#include "platform/FormDesign.h"
#include "platform/PixelControl.h"
#include "platform/TextReading.h"

#include <memory>
#include <string>

namespace fennelpad::platform {

class DesignedControl : public PixelControl {
public:
    const ControlDesign& design() const { return design_; }
    int index() const { return index_; }

    bool enabled() const final { return enabled_; }
    void setEnabled(bool on) final {
        enabled_ = on;
        applyEnabled();
    }
    std::u16string caption() const final { return caption_; }
    void setCaption(const std::u16string& caption) final {
        caption_ = caption;
        applyCaption();
    }
    std::u16string toolTip() const final { return toolTip_; }
    // The same tip again changes nothing.
    void setToolTip(const std::u16string& tip) final {
        if (tip == toolTip_) return;
        toolTip_ = tip;
        applyToolTip();
    }
    // The text as read, unless the toolkit's widget can hand a save its own copy.
    std::unique_ptr<TextReading> readText() const override { return std::make_unique<CopiedText>(text()); }

protected:
    // `limit` is the largest coordinate the toolkit takes.
    DesignedControl(int index, const ControlDesign& design, float twipsPerPixelX, float twipsPerPixelY, int limit)
        : PixelControl(design, twipsPerPixelX, twipsPerPixelY, limit),
          index_(index),
          design_(design),
          enabled_(design.enabled),
          caption_(design.caption),
          toolTip_(design.toolTip) {}

    virtual void applyEnabled() = 0;
    virtual void applyCaption() = 0;
    virtual void applyToolTip() = 0;

    const int index_;
    const ControlDesign design_;

private:
    bool enabled_;
    std::u16string caption_;
    std::u16string toolTip_;
};

}  // namespace fennelpad::platform
