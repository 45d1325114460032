#include "platform/qt/Widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace fennelpad::qt {

namespace {

// Alt with a character key types nothing on Windows, whether or not a button has that access key; AltGr
// types its character. X11 reports AltGr (ISO_Level3_Shift) without Alt or as the group switch.
bool altWithoutAltGr(const QKeyEvent& e) {
    return (e.modifiers() & Qt::AltModifier) && !(e.modifiers() & Qt::GroupSwitchModifier);
}

bool spaceWithModifier(const QKeyEvent& e) {
    return e.key() == Qt::Key_Space &&
           (e.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier));
}

}  // namespace

bool ButtonWidget::event(QEvent* e) {
    // The focus stays where the user types: letters typed after the key go on into the memo.
    if (e->type() == QEvent::Shortcut && isEnabled()) {
        click();
        return true;
    }
    return InputWidget<QPushButton>::event(e);
}

void ButtonWidget::keyPressEvent(QKeyEvent* e) {
    if (spaceWithModifier(*e)) {
        e->ignore();
        return;
    }
    InputWidget<QPushButton>::keyPressEvent(e);
}

void ButtonWidget::keyReleaseEvent(QKeyEvent* e) {
    if (spaceWithModifier(*e)) {
        e->ignore();
        return;
    }
    InputWidget<QPushButton>::keyReleaseEvent(e);
}

TextBoxWidget::TextBoxWidget(TextInput& input, QWidget* parent)
    : QPlainTextEdit(parent), input_(input), caretRest_(new QTimer(this)) {
    setContextMenuPolicy(Qt::NoContextMenu);
    viewport()->setMouseTracking(true);
    setMouseTracking(true);
    caretRest_->setObjectName(QStringLiteral("caretRest"));
    caretRest_->setSingleShot(true);
    caretRest_->setInterval(kCaretRestMs);
    QObject::connect(caretRest_, &QTimer::timeout, this, [this] { restCaret(); });
}

TextBoxWidget::~TextBoxWidget() {
    if (caretResting_) QApplication::setCursorFlashTime(blinkingFlashTime_);
}

// The flash time is the application's: the memo is the only text box that has the focus for long.
void TextBoxWidget::wakeCaret() {
    if (caretResting_) {
        caretResting_ = false;
        QApplication::setCursorFlashTime(blinkingFlashTime_);
    }
    caretRest_->start();
}

void TextBoxWidget::restCaret() {
    if (!hasFocus() || caretResting_) return;
    blinkingFlashTime_ = QApplication::cursorFlashTime();
    caretResting_ = true;
    QApplication::setCursorFlashTime(0);
}

void TextBoxWidget::focusInEvent(QFocusEvent* e) {
    wakeCaret();
    QPlainTextEdit::focusInEvent(e);
}

void TextBoxWidget::focusOutEvent(QFocusEvent* e) {
    caretRest_->stop();
    if (caretResting_) {
        caretResting_ = false;
        QApplication::setCursorFlashTime(blinkingFlashTime_);
    }
    QPlainTextEdit::focusOutEvent(e);
}

void TextBoxWidget::keyPressEvent(QKeyEvent* e) {
    wakeCaret();
    if (!input_.keyPressed(e->key(), e->modifiers())) {
        e->accept();
        return;
    }
    if (altWithoutAltGr(*e) && !e->text().isEmpty()) {
        e->accept();
        return;
    }
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter && (e->modifiers() & Qt::ShiftModifier)) {
        QKeyEvent plain(e->type(), e->key(), e->modifiers() & ~Qt::ShiftModifier, e->text(), e->isAutoRepeat(),
                        static_cast<ushort>(e->count()));
        QPlainTextEdit::keyPressEvent(&plain);
        e->setAccepted(plain.isAccepted());
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void TextBoxWidget::inputMethodEvent(QInputMethodEvent* e) {
    wakeCaret();
    const bool changesText = !e->commitString().isEmpty() || e->replacementLength() > 0;
    input_.composing(true, changesText);
    QPlainTextEdit::inputMethodEvent(e);
    input_.composing(false, changesText);
}

QPointF TextBoxWidget::inEdit(QPointF viewportPosition) const {
    return viewportPosition + QPointF(viewport()->geometry().topLeft());
}

void TextBoxWidget::mouseMoveEvent(QMouseEvent* e) {
    QPlainTextEdit::mouseMoveEvent(e);
    input_.mouseMoved(e->buttons(), e->modifiers(), inEdit(e->position()));
    e->accept();
}

void TextBoxWidget::mousePressEvent(QMouseEvent* e) {
    wakeCaret();
    QPlainTextEdit::mousePressEvent(e);
    input_.mousePressed(e->button(), e->modifiers(), inEdit(e->position()));
    e->accept();
}

void TextBoxWidget::mouseReleaseEvent(QMouseEvent* e) {
    QPlainTextEdit::mouseReleaseEvent(e);
    input_.mouseReleased(e->button(), e->modifiers(), inEdit(e->position()),
                         viewport()->rect().contains(e->position().toPoint()));
    e->accept();
}

void FrameWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const int lineY = metrics.height() / 2;
    const QRect box(0, lineY, width() - 1, height() - lineY - 1);
    // The etched edge: a shadow line and, one pixel further in and down, a highlight line.
    painter.setPen(QColor(0xa0, 0xa0, 0xa0));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.setPen(Qt::white);
    painter.drawRect(box.adjusted(1, 1, 0, 0));
    const QString caption = title();
    if (caption.isEmpty()) return;
    const int textWidth = metrics.horizontalAdvance(caption, Qt::TextShowMnemonic);
    const QRect text(kTitleInset, 0, std::min(textWidth, std::max(0, width() - 2 * kTitleInset)), metrics.height());
    painter.fillRect(text.adjusted(-kTitleGap, 0, kTitleGap, 0), palette().brush(backgroundRole()));
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine, caption);
}

FormWindow::FormWindow(FormInput& input) : QWidget(nullptr), input_(input) { setMouseTracking(true); }

void FormWindow::closeEvent(QCloseEvent* e) {
    // The close box runs the program's own close, which may be cancelled; the window never closes itself.
    e->ignore();
    input_.closeRequested();
}

// Only what the window system reports counts: the widget's own echoes of a resize or a state change
// (the program's or the toolkit's) come as events that are not spontaneous.
void FormWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (e->spontaneous()) input_.geometryChanged();
}

void FormWindow::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange && e->spontaneous()) input_.geometryChanged();
}

void FormWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!shownOnce_) {
        shownOnce_ = true;
        input_.firstShown();
    }
}

void FormWindow::mouseMoveEvent(QMouseEvent* e) {
    QWidget::mouseMoveEvent(e);
    input_.formMouseMoved(e->buttons(), e->modifiers(), e->position());
}

}  // namespace fennelpad::qt
