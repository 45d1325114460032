#pragma once
// A control of a Qt form: the widget built from its design and the core's view of it. Positions and
// sizes are kept in whole pixels, as the widget keeps them, and read back in twips.
//
// A form builds its widgets only when it is first shown or a widget is asked for (see QtForm.h). Until
// then the control keeps what the core sets: geometry, enabled, caption and tool tip in its base, and a
// text box's text and selection in a document of its own, which the edit takes over when it is built.

#include "platform/DesignedControl.h"
#include "platform/FormDesign.h"
#include "platform/qt/Widgets.h"

#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <cstddef>
#include <memory>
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

    // The widget, building the form's widgets first where they are not yet built.
    QWidget* widget() const;
    // The widget as it stands: none before the form's widgets are built.
    QWidget* builtWidget() const { return widget_; }
    QTimer* timer() const { return timer_; }
    QPlainTextEdit* textBox() const;

    std::u16string text() const override;
    std::unique_ptr<platform::TextReading> readText() const override;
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
    QPlainTextEdit* edit() const;
    const QTextDocument* document() const;
    QTextCursor cursor() const;
    void setCursor(const QTextCursor& cursor);

    QtForm& form_;
    QPointer<QWidget> widget_;
    QPointer<QTimer> timer_;
    // A text box's document until its edit is built.
    std::unique_ptr<QTextDocument> pending_;
    QTextCursor pendingCursor_;
    bool settingText_ = false;
    bool composing_ = false;
    bool changedWhileComposing_ = false;
    bool pressed_ = false;
};

}  // namespace fennelpad::qt
