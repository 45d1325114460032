#pragma once
// The text box's string as the core sees it (CR LF between lines) against the document's own positions
// (one paragraph separator between blocks). Every conversion is linear in the text or logarithmic in the
// number of lines; nothing copies the text line by line.
//
// Positions: a document position p is text position p + (number of the block holding p), since each
// earlier line break is one character in the document and two (CR LF) in the text. A text position that
// falls between the CR and the LF of a line break is taken to the start of the next line, i.e. after the
// whole line break; every other text position has exactly one document position.

#include <QString>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class QTextDocument;

namespace fennelpad::platform {
class TextReading;
}

namespace fennelpad::qt {

QString toQString(std::u16string_view text);
std::u16string fromQString(const QString& text);

// The document's plain text for a CR LF string: CR LF, a lone CR and a lone LF each become one line break.
QString toDocumentText(std::u16string_view text);
// The whole document as one string with CR LF between its lines.
std::u16string fromDocument(const QTextDocument& document);
// The document's text read once for a save: encoded straight from Qt's copy of it, and put into the
// string that keeps it in the storage that string already has, when the text fits there.
std::unique_ptr<platform::TextReading> readDocument(const QTextDocument& document);

// Length of fromDocument(document) without building it.
std::size_t textLength(const QTextDocument& document);
std::size_t textPosition(const QTextDocument& document, int documentPosition);
// Clamped to the end of the text.
int documentPosition(const QTextDocument& document, std::size_t textPosition);

// Clipboard text on Linux separates lines by LF; the core counts in CR LF.
std::u16string withCrLf(const QString& text);
QString withLf(std::u16string_view text);

}  // namespace fennelpad::qt
