#pragma once
// A control that an adapter builds from its design: its id on the form and the design, with the geometry
// of PixelControl. What else the core may set is kept by the piece of the control's kind below, as the
// core last set it, whatever the widget makes of it: enabled for buttons and timers, the caption for
// buttons and labels, the tool tip for buttons. The adapter puts each property on its widget in the apply
// function of the same name. An adapter's class for a kind derives from its own DesignedControl and the
// kind's piece (DesignedCommandButton, DesignedLabel, DesignedTimer) or the kind's port interface.

#include "platform/Form.h"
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

protected:
    // `limit` is the largest coordinate the toolkit takes.
    DesignedControl(int index, const ControlDesign& design, float twipsPerPixelX, float twipsPerPixelY, int limit)
        : PixelControl(design, twipsPerPixelX, twipsPerPixelY, limit), index_(index), design_(design) {}

    const int index_;
    const ControlDesign design_;
};

// Enabled, from the design until the core sets it; every setting is put on the widget.
template <class Kind>
class KeptEnabled : public virtual Kind {
public:
    bool enabled() const final { return enabled_; }
    void setEnabled(bool on) final {
        enabled_ = on;
        applyEnabled();
    }

protected:
    explicit KeptEnabled(const ControlDesign& design) : enabled_(design.enabled) {}
    virtual void applyEnabled() = 0;

private:
    bool enabled_;
};

// The caption, from the design until the core sets it; every setting is put on the widget, the same
// caption again too.
template <class Kind>
class KeptCaption : public virtual Kind {
public:
    std::u16string caption() const final { return caption_; }
    void setCaption(const std::u16string& caption) final {
        caption_ = caption;
        applyCaption();
    }

protected:
    explicit KeptCaption(const ControlDesign& design) : caption_(design.caption) {}
    virtual void applyCaption() = 0;

private:
    std::u16string caption_;
};

// A button's tool tip, from the design until the core sets it; the same tip again changes nothing.
class KeptToolTip : public virtual CommandButton {
public:
    std::u16string toolTip() const final { return toolTip_; }
    void setToolTip(const std::u16string& tip) final {
        if (tip == toolTip_) return;
        toolTip_ = tip;
        applyToolTip();
    }

protected:
    explicit KeptToolTip(const ControlDesign& design) : toolTip_(design.toolTip) {}
    virtual void applyToolTip() = 0;

private:
    std::u16string toolTip_;
};

// What each kind keeps.
class DesignedCommandButton : public KeptEnabled<CommandButton>, public KeptCaption<CommandButton>, public KeptToolTip {
protected:
    explicit DesignedCommandButton(const ControlDesign& design)
        : KeptEnabled<CommandButton>(design), KeptCaption<CommandButton>(design), KeptToolTip(design) {}
};

using DesignedLabel = KeptCaption<Label>;
using DesignedTimer = KeptEnabled<Timer>;

// A text box whose save reads a copy of its text, for a toolkit whose widget cannot hand its own.
class CopyingTextBox : public virtual TextBox {
public:
    std::unique_ptr<TextReading> readText() const override { return std::make_unique<CopiedText>(text()); }
};

}  // namespace fennelpad::platform
