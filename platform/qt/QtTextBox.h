#pragma once
// The memo's text box on a Qt form: a plain text edit, its text kept in a document of the control's own
// until the edit is built, which takes the document over with the selection in it.

#include "platform/Form.h"
#include "platform/qt/QtControl.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include <cstddef>
#include <memory>
#include <string>

namespace fennelpad::qt {

class QtTextBox final : public QtWidgetControl, public platform::TextBox, private TextInput {
public:
    QtTextBox(QtForm& form, int index, const platform::ControlDesign& design);
    ~QtTextBox() override;

    // The edit, building the form's widgets first where they are not yet built.
    QPlainTextEdit* edit() const;

    std::u16string text() const override;
    std::unique_ptr<platform::TextReading> readText() const override;
    void setText(const std::u16string& text) override;
    std::size_t textLength() const override;
    std::size_t selStart() const override;
    void setSelStart(std::size_t start) override;
    std::size_t selLength() const override;
    void setSelLength(std::size_t length) override;

private:
    QWidget* makeWidget(QWidget* parent) override;
    void fontSet() override;
    // A click in the memo is no Click.
    bool clicksOnRelease() const override { return false; }
    bool keyPressed(int key, Qt::KeyboardModifiers modifiers) override;
    void composing(bool inside, bool changesText) override;

    void userChangedText();
    QPlainTextEdit* builtEdit() const;
    const QTextDocument* document() const;
    QTextCursor cursor() const;
    void setCursor(const QTextCursor& cursor);

    // The document until the edit is built.
    std::unique_ptr<QTextDocument> pending_;
    QTextCursor pendingCursor_;
    bool settingText_ = false;
    bool composing_ = false;
    bool changedWhileComposing_ = false;
};

}  // namespace fennelpad::qt
