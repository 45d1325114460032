#pragma once
// The widgets a form is built from. Each passes the user's input to its control or form object, which
// turns it into the core's events; none of them calls the core directly.

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace fennelpad::qt {

// What a control widget reports. Positions are in the control's own pixels.
class ControlInput {
public:
    virtual void mouseMoved(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPointF position) = 0;
    virtual void mousePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPointF position) = 0;
    virtual void mouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPointF position,
                               bool inside) = 0;

protected:
    ~ControlInput() = default;
};

// What the text box reports besides: the keys and the input method's text reach the core through it.
class TextInput : public virtual ControlInput {
public:
    // False when the core swallowed the key.
    virtual bool keyPressed(int key, Qt::KeyboardModifiers modifiers) = 0;
    // Around an input method's event; only one that commits or replaces text changes the text.
    virtual void composing(bool inside, bool changesText) = 0;

protected:
    ~TextInput() = default;
};

// What a form's window reports.
class FormInput {
public:
    virtual void closeRequested() = 0;
    virtual void geometryChanged() = 0;
    virtual void formMouseMoved(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPointF position) = 0;
    virtual void firstShown() = 0;

protected:
    ~FormInput() = default;
};

// A control widget of kind Base that reports the mouse to its control. The events stop here: a move
// over a control is that control's, not its container's.
template <class Base>
class InputWidget : public Base {
public:
    template <class... Args>
    explicit InputWidget(ControlInput& input, Args&&... args) : Base(std::forward<Args>(args)...), input_(input) {
        this->setMouseTracking(true);
    }

protected:
    void mouseMoveEvent(QMouseEvent* e) override {
        Base::mouseMoveEvent(e);
        input_.mouseMoved(e->buttons(), e->modifiers(), e->position());
        e->accept();
    }
    void mousePressEvent(QMouseEvent* e) override {
        Base::mousePressEvent(e);
        input_.mousePressed(e->button(), e->modifiers(), e->position());
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        Base::mouseReleaseEvent(e);
        input_.mouseReleased(e->button(), e->modifiers(), e->position(),
                             this->rect().contains(e->position().toPoint()));
        e->accept();
    }

    ControlInput& input_;
};

// A button that Space presses only on its own: with Ctrl, Alt or Shift (Ctrl+Space switches the usual
// Japanese input methods) the key goes by, and the button stays up. Its access key clicks it at once, as on
// Windows, not after the toolkit's 100 ms animation of a press.
class ButtonWidget : public InputWidget<QPushButton> {
public:
    using InputWidget<QPushButton>::InputWidget;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
};

using LabelWidget = InputWidget<QLabel>;

// A frame as Windows draws one: an etched line around the box on the frame's own background, its top edge
// through the middle of the title, which interrupts it near the left. (The toolkit's styles put the title
// above the box and shade the inside.)
class FrameWidget : public InputWidget<QGroupBox> {
public:
    using InputWidget<QGroupBox>::InputWidget;

    // The box's left inset of the title, and the gap the title leaves in the line on either side of it.
    static constexpr int kTitleInset = 8;
    static constexpr int kTitleGap = 2;

protected:
    void paintEvent(QPaintEvent* e) override;
};

// The memo text box: a plain text edit without the toolkit's own context menu. Key presses reach the
// core's KeyDown first; Shift+Enter breaks the line as Enter does (the text holds no soft line breaks).
//
// The caret rests after kCaretRestMs without input: it stays shown and stops blinking, so an idle window
// wakes the processor no more; the next key, click or focus starts it again.
class TextBoxWidget : public QPlainTextEdit {
public:
    static constexpr int kCaretRestMs = 10000;

    TextBoxWidget(TextInput& input, QWidget* parent);
    ~TextBoxWidget() override;
    TextBoxWidget(const TextBoxWidget&) = delete;
    TextBoxWidget& operator=(const TextBoxWidget&) = delete;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    QPointF inEdit(QPointF viewportPosition) const;
    void wakeCaret();
    void restCaret();

    TextInput& input_;
    QTimer* caretRest_;
    int blinkingFlashTime_ = 0;  // the desktop's flash time while the caret rests
    bool caretResting_ = false;
};

// A form's top-level window.
class FormWindow : public QWidget {
public:
    explicit FormWindow(FormInput& input);

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    FormInput& input_;
    bool shownOnce_ = false;
};

}  // namespace fennelpad::qt
