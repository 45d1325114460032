#include "platform/qt/QtControl.h"

#include "platform/qt/Fonts.h"
#include "platform/qt/QtForm.h"
#include "platform/qt/TextMapping.h"

namespace fennelpad::qt {

int virtualKey(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + (key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Backspace: return 0x08;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return 0x09;
        case Qt::Key_Clear: return 0x0C;
        case Qt::Key_Return:
        case Qt::Key_Enter: return 0x0D;
        case Qt::Key_Shift: return 0x10;
        case Qt::Key_Control: return 0x11;
        case Qt::Key_Alt: return 0x12;
        case Qt::Key_Pause: return 0x13;
        case Qt::Key_CapsLock: return 0x14;
        case Qt::Key_Escape: return 0x1B;
        case Qt::Key_Space: return 0x20;
        case Qt::Key_PageUp: return 0x21;
        case Qt::Key_PageDown: return 0x22;
        case Qt::Key_End: return 0x23;
        case Qt::Key_Home: return 0x24;
        case Qt::Key_Left: return 0x25;
        case Qt::Key_Up: return 0x26;
        case Qt::Key_Right: return 0x27;
        case Qt::Key_Down: return 0x28;
        case Qt::Key_Print: return 0x2C;
        case Qt::Key_Insert: return 0x2D;
        case Qt::Key_Delete: return 0x2E;
        case Qt::Key_Meta: return 0x5B;
        case Qt::Key_Menu: return 0x5D;
        case Qt::Key_NumLock: return 0x90;
        case Qt::Key_ScrollLock: return 0x91;
        case Qt::Key_Semicolon:
        case Qt::Key_Colon: return 0xBA;
        case Qt::Key_Equal:
        case Qt::Key_Plus: return 0xBB;
        case Qt::Key_Comma:
        case Qt::Key_Less: return 0xBC;
        case Qt::Key_Minus:
        case Qt::Key_Underscore: return 0xBD;
        case Qt::Key_Period:
        case Qt::Key_Greater: return 0xBE;
        case Qt::Key_Slash:
        case Qt::Key_Question: return 0xBF;
        case Qt::Key_QuoteLeft:
        case Qt::Key_AsciiTilde: return 0xC0;
        case Qt::Key_BracketLeft:
        case Qt::Key_BraceLeft: return 0xDB;
        case Qt::Key_Backslash:
        case Qt::Key_Bar: return 0xDC;
        case Qt::Key_BracketRight:
        case Qt::Key_BraceRight: return 0xDD;
        case Qt::Key_Apostrophe:
        case Qt::Key_QuoteDbl: return 0xDE;
        default: return 0;
    }
}

int shiftState(Qt::KeyboardModifiers modifiers) {
    int shift = 0;
    if (modifiers & Qt::ShiftModifier) shift |= platform::vbShiftMask;
    if (modifiers & Qt::ControlModifier) shift |= platform::vbCtrlMask;
    if (modifiers & Qt::AltModifier) shift |= platform::vbAltMask;
    return shift;
}

int mouseButtons(Qt::MouseButtons buttons) {
    int result = 0;
    if (buttons & Qt::LeftButton) result |= platform::vbLeftButton;
    if (buttons & Qt::RightButton) result |= platform::vbRightButton;
    if (buttons & Qt::MiddleButton) result |= platform::vbMiddleButton;
    return result;
}

QtControl::QtControl(QtForm& form, int index, const platform::ControlDesign& design)
    : DesignedControl(index, design, form.twipsPerPixelX(), form.twipsPerPixelY(), QWIDGETSIZE_MAX), form_(form) {}

QWidget* QtControl::widget() const {
    form_.buildWidgets();
    return builtWidget();
}

void QtWidgetControl::build(QWidget* parent) {
    widget_ = makeWidget(parent);
    widget_->setObjectName(QString::fromStdString(design_.name));
    if (design_.hasFont) widget_->setFont(makeFont(design_.font));
    fontSet();
    if (const std::u16string tip = shownToolTip(); !tip.empty()) widget_->setToolTip(toQString(tip));
    widget_->setEnabled(usable());
    applyGeometry();
    widget_->setVisible(design_.visible);
}

void QtWidgetControl::applyGeometry() {
    if (widget_) widget_->setGeometry(left_, top_, width_, height_);
}

void QtWidgetControl::mouseMoved(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPointF position) {
    const float x = static_cast<float>(position.x()) * form_.twipsPerPixelX();
    const float y = static_cast<float>(position.y()) * form_.twipsPerPixelY();
    form_.deliver([&](platform::FormEvents& events) {
        events.MouseMove(index_, mouseButtons(buttons), shiftState(modifiers), x, y);
    });
}

void QtWidgetControl::mousePressed(Qt::MouseButton button, Qt::KeyboardModifiers, QPointF) {
    if (button == Qt::LeftButton) pressed_ = true;
}

void QtWidgetControl::mouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPointF position,
                                    bool inside) {
    const float x = static_cast<float>(position.x()) * form_.twipsPerPixelX();
    const float y = static_cast<float>(position.y()) * form_.twipsPerPixelY();
    const bool click = button == Qt::LeftButton && pressed_ && inside;
    if (button == Qt::LeftButton) pressed_ = false;
    form_.deliver([&](platform::FormEvents& events) {
        events.MouseUp(index_, mouseButtons(button), shiftState(modifiers), x, y);
    });
    if (click && clicksOnRelease()) form_.deliver([&](platform::FormEvents& events) { events.Click(index_); });
}

}  // namespace fennelpad::qt
