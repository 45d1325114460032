#pragma once
// A control of a Qt form: the widget built from its design and the core's view of it. Positions and
// sizes are kept in whole pixels, as the widget keeps them, and read back in twips.

#include "platform/DesignedControl.h"
#include "platform/FormDesign.h"
#include "platform/qt/Widgets.h"

#include <QPointer>
#include <QTimer>

#include <cstddef>
#include <string>

namespace fennelpad::qt {

class QtForm;

// The Windows virtual-key code of a Qt key, 0 for a key that has none here.
int virtualKey(int qtKey);
int shiftState(Qt::KeyboardModifiers modifiers);
int mouseButtons(Qt::MouseButtons buttons);

class QtControl final : public platform::DesignedControl, private ControlInput {
public:
    QtControl(QtForm& form, int index, const platform::ControlDesign& design);
    ~QtControl() override;
    QtControl(const QtControl&) = delete;
    QtControl& operator=(const QtControl&) = delete;

    // Creates the widget (or the timer) as a child of `parent`.
    void build(QWidget* parent);
    // The form has unloaded: no more ticks.
    void stop();

    QWidget* widget() const { return widget_; }
    QTimer* timer() const { return timer_; }
    QPlainTextEdit* textBox() const;

    std::u16string text() const override;
    void setText(const std::u16string& text) override;
    std::size_t textLength() const override;
    std::size_t selStart() const override;
    void setSelStart(std::size_t start) override;
    std::size_t selLength() const override;
    void setSelLength(std::size_t length) override;

private:
    void mouseMoved(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPointF position) override;
    void mousePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPointF position) override;
    void mouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPointF position, bool inside) override;
    bool keyPressed(int key, Qt::KeyboardModifiers modifiers) override;
    void composing(bool inside, bool changesText) override;

    void buildTextBox(QWidget* parent);
    void buildButton(QWidget* parent);
    void buildLabel(QWidget* parent);
    void buildFrame(QWidget* parent);
    void buildImage(QWidget* parent);
    void buildTimer(QWidget* parent);
    void applyGeometry() override;
    void applyEnabled() override;
    void applyCaption() override;
    void applyToolTip() override;
    void userChangedText();

    QtForm& form_;
    QPointer<QWidget> widget_;
    QPointer<QTimer> timer_;
    bool settingText_ = false;
    bool composing_ = false;
    bool changedWhileComposing_ = false;
    bool pressed_ = false;
};

}  // namespace fennelpad::qt
