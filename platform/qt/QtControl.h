#pragma once
// A control of a Qt form: the widget built from its design and the core's view of it. Positions and
// sizes are kept in whole pixels, as the widget keeps them, and read back in twips.
//
// Each kind has a class of its own (QtTextBox.h, QtControlKinds.h), made by makeQtControl from the design's
// kind. A form builds its widgets only when it is first shown or a widget is asked for (see QtForm.h).
// Until then the control keeps what the core sets: geometry in this base, enabled, caption and tool tip in
// its kind's piece (platform/DesignedControl.h), and a text box's text and selection in a document of its
// own, which the edit takes over when it is built.

#include "platform/DesignedControl.h"
#include "platform/FormDesign.h"
#include "platform/qt/Widgets.h"

#include <QPointer>
#include <QString>

#include <memory>

namespace fennelpad::qt {

class QtForm;

// The Windows virtual-key code of a Qt key, 0 for a key that has none here.
int virtualKey(int qtKey);
int shiftState(Qt::KeyboardModifiers modifiers);
int mouseButtons(Qt::MouseButtons buttons);

// What every control of a Qt form has: its form, its design and its geometry.
class QtControl : public platform::DesignedControl {
public:
    QtControl(QtForm& form, int index, const platform::ControlDesign& design);
    QtControl(const QtControl&) = delete;
    QtControl& operator=(const QtControl&) = delete;

    // Creates the widget (or the timer) as a child of `parent`.
    virtual void build(QWidget* parent) = 0;
    // Built with the form, whether or not it is ever shown (a timer), rather than with the widgets.
    virtual bool builtWithForm() const { return false; }
    // The form has unloaded: no more ticks.
    virtual void stop() {}
    // Whether the user may use the control as the core has left it: the design's enabled, or what the core
    // set for the kinds that keep it.
    virtual bool usable() const { return design_.enabled; }

    // The widget, building the form's widgets first where they are not yet built; none for a timer.
    QWidget* widget() const;
    // The widget as it stands: none before the form's widgets are built, none for a timer.
    virtual QWidget* builtWidget() const { return nullptr; }

protected:
    QtForm& form_;
};

// A control shown as a widget: it builds the widget with what every widget takes from the design, and
// turns the widget's mouse into the core's events.
class QtWidgetControl : public QtControl, protected virtual ControlInput {
public:
    using QtControl::QtControl;
    void build(QWidget* parent) final;
    QWidget* builtWidget() const final { return widget_; }

protected:
    // The kind's widget, with what the kind takes from its design and the core.
    virtual QWidget* makeWidget(QWidget* parent) = 0;
    // Once the widget has its font.
    virtual void fontSet() {}
    // The tool tip the widget shows: the design's, unless the kind keeps one.
    virtual std::u16string shownToolTip() const { return design_.toolTip; }
    // A left press and release over the widget is a Click, unless the widget reports its clicks itself.
    virtual bool clicksOnRelease() const { return true; }

    void applyGeometry() override;
    void mouseMoved(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPointF position) override;
    void mousePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPointF position) override;
    void mouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPointF position, bool inside) override;

    QPointer<QWidget> widget_;

private:
    bool pressed_ = false;
};

// The control of that index in the design, of the class its kind has.
std::unique_ptr<QtControl> makeQtControl(QtForm& form, int index, const platform::ControlDesign& design);

}  // namespace fennelpad::qt
