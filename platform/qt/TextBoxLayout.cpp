#include "platform/qt/TextBoxLayout.h"

#include <QObject>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace fennelpad::qt {

namespace {

// A block's length counts its line break, the last block's the document's closing separator.
int lineLength(const QTextBlock& block) { return std::max(0, block.length() - 1); }

// The longest line among the blocks from the one holding `from` to the one holding `to`.
int longestLine(const QTextDocument& document, int from, int to) {
    int longest = 0;
    const QTextBlock last = document.findBlock(to);
    for (QTextBlock block = document.findBlock(from); block.isValid(); block = block.next()) {
        longest = std::max(longest, lineLength(block));
        if (block == last) break;
    }
    return longest;
}

// Watches the document's changes; lives as long as the edit.
class LongLineWatch final : public QObject {
public:
    explicit LongLineWatch(QPlainTextEdit& edit)
        : QObject(&edit), edit_(edit), wordWrap_(edit.wordWrapMode()) {
        QTextDocument* document = edit.document();
        QObject::connect(document, &QTextDocument::contentsChange, this,
                         [this](int from, int removed, int added) { changed(from, removed, added); });
        longest_ = longestLine(*document, 0, document->characterCount());
        apply(longest_ > kLongLine, 0, document->characterCount());
    }

private:
    // Runs after the document has changed and before the document layout hears of it, so the lines are
    // laid out once, in the mode they keep.
    void changed(int from, int removed, int added) {
        const QTextDocument& document = *edit_.document();
        const int touched = longestLine(document, from, from + added);
        if (!anywhere_) {
            longest_ = touched;
            if (touched > kLongLine) apply(true, from, from + added);
            return;
        }
        // A removal shortens any line by at most what it removed, and the lines it touched were measured:
        // the longest line is at least this long. Only when that no longer shows a long line are all the
        // lines measured again, so a keystroke never measures the whole document.
        longest_ = std::max(longest_ - removed, touched);
        if (longest_ > kLongLine) return;
        longest_ = longestLine(document, 0, document.characterCount());
        if (longest_ <= kLongLine) apply(false, from, from + added);
    }

    void apply(bool anywhere, int from, int to) {
        anywhere_ = anywhere;
        const QTextOption::WrapMode mode = anywhere ? QTextOption::WrapAnywhere : wordWrap_;
        if (edit_.wordWrapMode() == mode) return;
        // The new mode relays out every block that has a layout; the changed blocks are about to be laid
        // out anyway, so theirs is dropped first rather than made twice.
        const QTextDocument& document = *edit_.document();
        const QTextBlock last = document.findBlock(to);
        for (QTextBlock block = document.findBlock(from); block.isValid(); block = block.next()) {
            block.layout()->clearLayout();
            if (block == last) break;
        }
        edit_.setWordWrapMode(mode);
    }

    QPlainTextEdit& edit_;
    const QTextOption::WrapMode wordWrap_;
    bool anywhere_ = false;
    int longest_ = 0;
};

}  // namespace

void breakLongLinesAnywhere(QPlainTextEdit& edit) { new LongLineWatch(edit); }

}  // namespace fennelpad::qt
