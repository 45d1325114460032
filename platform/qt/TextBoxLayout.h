#pragma once
// How the text box breaks its lines.
//
// The box wraps at the widget's width, at word boundaries where it can. For each screen line the toolkit
// looks for the next word boundary before it falls back to breaking anywhere, and in a line without one
// (ASCII letters and digits with no space: encoded data, hashes, long addresses) it looks as far as the
// end of the line, every screen line again: the layout of such a line takes time that grows with the
// square of its length (seconds at a few hundred kilobytes, minutes at megabytes). Japanese text allows a
// break between almost any two characters and is not affected.
//
// So while the document holds a line longer than kLongLine characters the box breaks its lines anywhere,
// which costs the same for every kind of text; below that, lines break as before.

#include <QStringView>

class QPlainTextEdit;

namespace fennelpad::qt {

// UTF-16 units in one line, its line break not counted. A line this long without a word boundary still
// lays out in a few milliseconds at the memo's width.
constexpr int kLongLine = 10000;

// Keeps the edit's word wrap mode as above from now on, for every change of its document.
void breakLongLinesAnywhere(QPlainTextEdit& edit);

// Called before `text` (lines separated by LF) goes into the edit. A change of mode lays out again what
// the document holds; made here, while that is still the old text, the new text is laid out only once.
// Without this call the mode still follows, one layout later.
void prepareLongLines(QPlainTextEdit& edit, QStringView text);

}  // namespace fennelpad::qt
