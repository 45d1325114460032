#pragma once
// The controls of a Qt form beside the text box (QtTextBox.h), one class for each kind: a command button,
// a label, a frame, an image and a timer.

#include "platform/DesignedControl.h"
#include "platform/qt/QtControl.h"

#include <QPointer>
#include <QTimer>

namespace fennelpad::qt {

// A flat button on its design's colour; it reports its clicks itself.
class QtCommandButton final : public QtWidgetControl, public platform::DesignedCommandButton {
public:
    QtCommandButton(QtForm& form, int index, const platform::ControlDesign& design);

    bool usable() const override { return enabled(); }

private:
    QWidget* makeWidget(QWidget* parent) override;
    std::u16string shownToolTip() const override { return toolTip(); }
    bool clicksOnRelease() const override { return false; }
    void applyEnabled() override;
    void applyCaption() override;
    void applyToolTip() override;
};

// A caption, broken into lines at the label's width, on its own background or its container's.
class QtLabel final : public QtWidgetControl, public platform::DesignedLabel {
public:
    QtLabel(QtForm& form, int index, const platform::ControlDesign& design);

private:
    QWidget* makeWidget(QWidget* parent) override;
    void applyCaption() override;
};

// A frame with its design's caption, holding the controls whose container it is.
class QtFrame final : public QtWidgetControl {
public:
    using QtWidgetControl::QtWidgetControl;

private:
    QWidget* makeWidget(QWidget* parent) override;
};

// The picture the design names, unscaled.
class QtImage final : public QtWidgetControl {
public:
    using QtWidgetControl::QtWidgetControl;

private:
    QWidget* makeWidget(QWidget* parent) override;
};

// A timer: ticks while enabled and the form is loaded, whether or not the window was ever shown. It keeps
// its design's place and shows nothing.
class QtTimer final : public QtControl, public platform::DesignedTimer {
public:
    QtTimer(QtForm& form, int index, const platform::ControlDesign& design);

    void build(QWidget* parent) override;
    bool builtWithForm() const override { return true; }
    void stop() override;
    QTimer* qTimer() const { return timer_; }

private:
    void applyGeometry() override {}
    void applyEnabled() override;

    QPointer<QTimer> timer_;
};

}  // namespace fennelpad::qt
