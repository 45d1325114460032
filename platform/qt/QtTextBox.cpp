#include "platform/qt/QtTextBox.h"

#include "platform/TextReading.h"
#include "platform/qt/QtForm.h"
#include "platform/qt/TextBoxLayout.h"
#include "platform/qt/TextMapping.h"

#include <QTextBlock>

#include <limits>

namespace fennelpad::qt {

// Without a layout the document lays nothing out and matches no font.
QtTextBox::QtTextBox(QtForm& form, int index, const platform::ControlDesign& design)
    : QtWidgetControl(form, index, design),
      pending_(std::make_unique<QTextDocument>()),
      pendingCursor_(pending_.get()) {}

QtTextBox::~QtTextBox() = default;

QPlainTextEdit* QtTextBox::edit() const {
    form_.buildWidgets();
    return builtEdit();
}

QPlainTextEdit* QtTextBox::builtEdit() const { return static_cast<QPlainTextEdit*>(widget_.data()); }

const QTextDocument* QtTextBox::document() const {
    if (const QPlainTextEdit* built = builtEdit()) return built->document();
    return pending_.get();
}

QTextCursor QtTextBox::cursor() const {
    if (const QPlainTextEdit* built = builtEdit()) return built->textCursor();
    return pendingCursor_;
}

void QtTextBox::setCursor(const QTextCursor& cursor) {
    if (QPlainTextEdit* built = builtEdit())
        built->setTextCursor(cursor);
    else
        pendingCursor_ = cursor;
}

// The edit takes over the document that held the text so far, with the selection in it.
QWidget* QtTextBox::makeWidget(QWidget* parent) {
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
    return edit;
}

// An edit gives its own document its font; the one it took over gets it here.
void QtTextBox::fontSet() {
    if (QPlainTextEdit* built = builtEdit()) built->document()->setDefaultFont(built->font());
}

std::u16string QtTextBox::text() const {
    const QTextDocument* shown = document();
    return shown ? fromDocument(*shown) : std::u16string();
}

std::unique_ptr<platform::TextReading> QtTextBox::readText() const {
    const QTextDocument* shown = document();
    return shown ? readDocument(*shown) : std::make_unique<platform::CopiedText>(std::u16string());
}

void QtTextBox::setText(const std::u16string& text) {
    if (!document()) return;
    // The toolkit reports its own change; Change is raised here instead, exactly once, even for equal text.
    const QString documentText = toDocumentText(text);
    QPlainTextEdit* built = builtEdit();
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

void QtTextBox::userChangedText() {
    if (settingText_) return;
    if (composing_) {
        changedWhileComposing_ = true;
        return;
    }
    form_.deliver([&](platform::FormEvents& events) { events.Change(index_); });
}

// The toolkit reports a change for every step of a composition, the text in the making included; the
// core sees one Change when the input method puts text in, and none while it composes.
void QtTextBox::composing(bool inside, bool changesText) {
    if (inside) {
        composing_ = true;
        changedWhileComposing_ = false;
        return;
    }
    composing_ = false;
    if (changesText && changedWhileComposing_)
        form_.deliver([&](platform::FormEvents& events) { events.Change(index_); });
}

std::size_t QtTextBox::textLength() const {
    const QTextDocument* shown = document();
    return shown ? qt::textLength(*shown) : 0;
}

std::size_t QtTextBox::selStart() const {
    const QTextDocument* shown = document();
    if (!shown) return 0;
    return textPosition(*shown, cursor().selectionStart());
}

std::size_t QtTextBox::selLength() const {
    const QTextDocument* shown = document();
    if (!shown) return 0;
    const QTextCursor selection = cursor();
    return textPosition(*shown, selection.selectionEnd()) - textPosition(*shown, selection.selectionStart());
}

void QtTextBox::setSelStart(std::size_t start) {
    const QTextDocument* shown = document();
    if (!shown) return;
    QTextCursor moved = cursor();
    moved.setPosition(documentPosition(*shown, start));
    setCursor(moved);
}

void QtTextBox::setSelLength(std::size_t length) {
    const QTextDocument* shown = document();
    if (!shown) return;
    const std::size_t start = selStart();
    const std::size_t end = length > std::numeric_limits<std::size_t>::max() - start ? textLength() : start + length;
    QTextCursor selection = cursor();
    selection.setPosition(documentPosition(*shown, start));
    selection.setPosition(documentPosition(*shown, end), QTextCursor::KeepAnchor);
    setCursor(selection);
}

bool QtTextBox::keyPressed(int key, Qt::KeyboardModifiers modifiers) {
    const int original = virtualKey(key);
    int keyCode = original;
    form_.deliver([&](platform::FormEvents& events) { events.KeyDown(index_, keyCode, shiftState(modifiers)); });
    // A key without a code of its own is passed as 0 and always goes on to the text box.
    return original == 0 || keyCode != 0;
}

}  // namespace fennelpad::qt
