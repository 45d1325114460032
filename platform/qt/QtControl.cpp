#include "platform/qt/QtControl.h"

#include "platform/Geometry.h"
#include "platform/TextReading.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/QtForm.h"
#include "platform/qt/TextBoxLayout.h"
#include "platform/qt/TextMapping.h"
#include "resources/Resources.h"

#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <limits>

namespace fennelpad::qt {

using platform::ControlKind;
using platform::pixelsToTwips;
using platform::twipsToPixels;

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

namespace {

QColor colorOf(std::uint32_t rgb) {
    return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>(rgb & 0xFF));
}

// The design fixes the background of buttons, labels and frames, never the colour of their captions. A
// caption that took the desktop's text colour could vanish on the fixed face (white on white under a dark
// scheme), so captions are black on every fixed background, and grey while disabled.
const QColor kCaptionColor(0x00, 0x00, 0x00);
const QColor kDisabledCaptionColor(0x9a, 0x9a, 0x9a);

void fixCaptionColours(QPalette& palette) {
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        palette.setColor(QPalette::Active, role, kCaptionColor);
        palette.setColor(QPalette::Inactive, role, kCaptionColor);
        palette.setColor(QPalette::Disabled, role, kDisabledCaptionColor);
    }
}

// A caption on the background of its container, which the container's design fixes.
void fixCaptionOnContainer(QWidget* widget) {
    QPalette palette = widget->palette();
    fixCaptionColours(palette);
    widget->setPalette(palette);
}

void fillBackground(QWidget* widget, std::uint32_t rgb) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colorOf(rgb));
    fixCaptionColours(palette);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// A flat button on its own background colour, bordered thinly; the focus shows as a coloured border.
QString buttonStyle(std::uint32_t rgb) {
    return QStringLiteral(
               "QPushButton { background-color: %1; color: %2; border: 1px solid #8a8a8a; padding: 0px 2px; }"
               "QPushButton:hover { border-color: #3c7fb1; }"
               "QPushButton:focus { border: 1px solid #1e64c8; }"
               "QPushButton:pressed { background-color: #d8d8d8; }"
               "QPushButton:disabled { color: %3; border-color: #c4c4c4; }")
        .arg(colorOf(rgb).name(), kCaptionColor.name(), kDisabledCaptionColor.name());
}

}  // namespace

QtControl::QtControl(QtForm& form, int index, const platform::ControlDesign& design)
    : DesignedControl(index, design, form.twipsPerPixelX(), form.twipsPerPixelY(), QWIDGETSIZE_MAX), form_(form) {
    // Without a layout the document lays nothing out and matches no font.
    if (design_.kind == ControlKind::TextBox) {
        pending_ = std::make_unique<QTextDocument>();
        pendingCursor_ = QTextCursor(pending_.get());
    }
}

QtControl::~QtControl() = default;

QWidget* QtControl::widget() const {
    form_.buildWidgets();
    return widget_;
}

QPlainTextEdit* QtControl::textBox() const {
    if (design_.kind != ControlKind::TextBox) return nullptr;
    form_.buildWidgets();
    return edit();
}

QPlainTextEdit* QtControl::edit() const {
    return design_.kind == ControlKind::TextBox ? static_cast<QPlainTextEdit*>(widget_.data()) : nullptr;
}

const QTextDocument* QtControl::document() const {
    if (const QPlainTextEdit* built = edit()) return built->document();
    return pending_.get();
}

QTextCursor QtControl::cursor() const {
    if (const QPlainTextEdit* built = edit()) return built->textCursor();
    return pendingCursor_;
}

void QtControl::setCursor(const QTextCursor& cursor) {
    if (QPlainTextEdit* built = edit())
        built->setTextCursor(cursor);
    else
        pendingCursor_ = cursor;
}

void QtControl::build(QWidget* parent) {
    switch (design_.kind) {
        case ControlKind::TextBox: buildTextBox(parent); break;
        case ControlKind::CommandButton: buildButton(parent); break;
        case ControlKind::Label: buildLabel(parent); break;
        case ControlKind::Frame: buildFrame(parent); break;
        case ControlKind::Image: buildImage(parent); break;
        case ControlKind::Timer: buildTimer(parent); return;
    }
    widget_->setObjectName(QString::fromStdString(design_.name));
    if (design_.hasFont) widget_->setFont(makeFont(design_.font));
    // An edit gives its own document its font; one it took over gets it here.
    if (QPlainTextEdit* built = edit()) built->document()->setDefaultFont(built->font());
    if (!toolTip().empty()) applyToolTip();
    widget_->setEnabled(enabled());
    applyGeometry();
    widget_->setVisible(design_.visible);
}

// The edit takes over the document that held the text so far, with the selection in it.
void QtControl::buildTextBox(QWidget* parent) {
    auto* edit = new TextBoxWidget(*this, parent);
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    if (pending_) {
        QTextDocument* document = pending_.release();
        document->setDocumentLayout(new QPlainTextDocumentLayout(document));
        document->setParent(edit);
        edit->setDocument(document);
        // As after the edit's own setPlainText.
        document->setModified(false);
        edit->setTextCursor(pendingCursor_);
        pendingCursor_ = QTextCursor();
    }
    breakLongLinesAnywhere(*edit);
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [this] { userChangedText(); });
    widget_ = edit;
}

void QtControl::buildButton(QWidget* parent) {
    auto* button = new ButtonWidget(*this, parent);
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, colorOf(design_.backColor));
    fixCaptionColours(palette);
    button->setPalette(palette);
    button->setStyleSheet(buttonStyle(design_.backColor));
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, button,
                     [this] { form_.deliver([&](platform::FormEvents& events) { events.Click(index_); }); });
    widget_ = button;
    applyCaption();
}

void QtControl::buildLabel(QWidget* parent) {
    auto* label = new LabelWidget(*this, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (design_.transparent)
        fixCaptionOnContainer(label);
    else
        fillBackground(label, design_.backColor);
    widget_ = label;
    applyCaption();
}

void QtControl::buildFrame(QWidget* parent) {
    auto* frame = new FrameWidget(*this, parent);
    fillBackground(frame, design_.backColor);
    widget_ = frame;
    applyCaption();
}

void QtControl::buildImage(QWidget* parent) {
    auto* image = new LabelWidget(*this, parent);
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A picture the program does not hold leaves the image empty. It is shown unscaled.
    const resources::Bytes bytes = resources::byName(design_.picture);
    QPixmap picture;
    if (!bytes.empty() && picture.loadFromData(bytes.data, static_cast<uint>(bytes.size))) image->setPixmap(picture);
    widget_ = image;
}

void QtControl::buildTimer(QWidget* parent) {
    auto* timer = new QTimer(parent);
    timer->setObjectName(QString::fromStdString(design_.name));
    // Precise, so that an interval that has passed is due at the next yield.
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(design_.interval);
    QObject::connect(timer, &QTimer::timeout, timer,
                     [this] { form_.deliver([&](platform::FormEvents& events) { events.Timer(index_); }); });
    timer_ = timer;
    if (enabled() && design_.interval > 0) timer->start();
}

void QtControl::stop() {
    if (timer_) timer_->stop();
}

void QtControl::applyGeometry() {
    if (widget_) widget_->setGeometry(left_, top_, width_, height_);
}

void QtControl::applyCaption() {
    if (!widget_) return;
    const QString shown = toQString(caption());
    switch (design_.kind) {
        case ControlKind::CommandButton: static_cast<QPushButton*>(widget_.data())->setText(shown); break;
        case ControlKind::Label: static_cast<QLabel*>(widget_.data())->setText(shown); break;
        case ControlKind::Frame: static_cast<QGroupBox*>(widget_.data())->setTitle(shown); break;
        default: break;
    }
}

void QtControl::applyEnabled() {
    const bool on = enabled();
    if (timer_) {
        if (on && design_.interval > 0 && form_.loaded()) {
            if (!timer_->isActive()) timer_->start();
        } else {
            timer_->stop();
        }
    }
    if (widget_) widget_->setEnabled(on);
}

void QtControl::applyToolTip() {
    if (widget_) widget_->setToolTip(toQString(toolTip()));
}

std::u16string QtControl::text() const {
    const QTextDocument* shown = document();
    return shown ? fromDocument(*shown) : std::u16string();
}

std::unique_ptr<platform::TextReading> QtControl::readText() const {
    const QTextDocument* shown = document();
    return shown ? readDocument(*shown) : DesignedControl::readText();
}

void QtControl::setText(const std::u16string& text) {
    if (!document()) return;
    // The toolkit reports its own change; Change is raised here instead, exactly once, even for equal text.
    const QString documentText = toDocumentText(text);
    QPlainTextEdit* built = edit();
    if (built) prepareLongLines(*built, documentText);
    // Through a cursor, as one edit, so that the user's undo brings the text it replaced back. The history
    // before it goes: it would keep every text replaced so far (each open's whole memo) for the rest of
    // the run, and one undo of the replacement brings back the text as it was just before.
    QTextDocument* target = built ? built->document() : pending_.get();
    target->clearUndoRedoStacks();
    QTextCursor whole(target);
    whole.select(QTextCursor::Document);
    settingText_ = true;
    whole.insertText(documentText);
    settingText_ = false;
    QTextCursor start = cursor();
    start.setPosition(0);
    setCursor(start);
    form_.raise([&](platform::FormEvents& events) { events.Change(index_); });
}

void QtControl::userChangedText() {
    if (settingText_) return;
    if (composing_) {
        changedWhileComposing_ = true;
        return;
    }
    form_.deliver([&](platform::FormEvents& events) { events.Change(index_); });
}

// The toolkit reports a change for every step of a composition, the text in the making included; the
// core sees one Change when the input method puts text in, and none while it composes.
void QtControl::composing(bool inside, bool changesText) {
    if (inside) {
        composing_ = true;
        changedWhileComposing_ = false;
        return;
    }
    composing_ = false;
    if (changesText && changedWhileComposing_)
        form_.deliver([&](platform::FormEvents& events) { events.Change(index_); });
}

std::size_t QtControl::textLength() const {
    const QTextDocument* shown = document();
    return shown ? qt::textLength(*shown) : 0;
}

std::size_t QtControl::selStart() const {
    const QTextDocument* shown = document();
    if (!shown) return 0;
    return textPosition(*shown, cursor().selectionStart());
}

std::size_t QtControl::selLength() const {
    const QTextDocument* shown = document();
    if (!shown) return 0;
    const QTextCursor selection = cursor();
    return textPosition(*shown, selection.selectionEnd()) - textPosition(*shown, selection.selectionStart());
}

void QtControl::setSelStart(std::size_t start) {
    const QTextDocument* shown = document();
    if (!shown) return;
    QTextCursor moved = cursor();
    moved.setPosition(documentPosition(*shown, start));
    setCursor(moved);
}

void QtControl::setSelLength(std::size_t length) {
    const QTextDocument* shown = document();
    if (!shown) return;
    const std::size_t start = selStart();
    const std::size_t end = length > std::numeric_limits<std::size_t>::max() - start ? textLength() : start + length;
    QTextCursor selection = cursor();
    selection.setPosition(documentPosition(*shown, start));
    selection.setPosition(documentPosition(*shown, end), QTextCursor::KeepAnchor);
    setCursor(selection);
}

void QtControl::mouseMoved(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPointF position) {
    const float x = static_cast<float>(position.x()) * form_.twipsPerPixelX();
    const float y = static_cast<float>(position.y()) * form_.twipsPerPixelY();
    form_.deliver([&](platform::FormEvents& events) {
        events.MouseMove(index_, mouseButtons(buttons), shiftState(modifiers), x, y);
    });
}

void QtControl::mousePressed(Qt::MouseButton button, Qt::KeyboardModifiers, QPointF) {
    if (button == Qt::LeftButton) pressed_ = true;
}

void QtControl::mouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPointF position, bool inside) {
    const float x = static_cast<float>(position.x()) * form_.twipsPerPixelX();
    const float y = static_cast<float>(position.y()) * form_.twipsPerPixelY();
    const bool click = button == Qt::LeftButton && pressed_ && inside;
    if (button == Qt::LeftButton) pressed_ = false;
    form_.deliver([&](platform::FormEvents& events) {
        events.MouseUp(index_, mouseButtons(button), shiftState(modifiers), x, y);
    });
    // A button reports its click itself; labels, frames and images click on a left release over them.
    const bool clicksItself = design_.kind == ControlKind::CommandButton || design_.kind == ControlKind::TextBox;
    if (click && !clicksItself) form_.deliver([&](platform::FormEvents& events) { events.Click(index_); });
}

bool QtControl::keyPressed(int key, Qt::KeyboardModifiers modifiers) {
    const int original = virtualKey(key);
    int keyCode = original;
    form_.deliver([&](platform::FormEvents& events) { events.KeyDown(index_, keyCode, shiftState(modifiers)); });
    // A key without a code of its own is passed as 0 and always goes on to the text box.
    return original == 0 || keyCode != 0;
}

}  // namespace fennelpad::qt
