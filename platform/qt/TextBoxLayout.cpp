#include "platform/qt/TextBoxLayout.h"

#include <QObject>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace fennelpad::qt {

namespace {

constexpr const char* kWatchName = "fennelpad_long_lines";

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

bool hasLongLine(QStringView text) {
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = text.indexOf(u'\n', start);
        if ((end < 0 ? text.size() : end) - start > kLongLine) return true;
        if (end < 0) return false;
        start = end + 1;
    }
}

// Watches the document's changes; lives as long as the edit.
class LongLineWatch final : public QObject {
public:
    explicit LongLineWatch(QPlainTextEdit& edit) : QObject(&edit), edit_(edit), wordWrap_(edit.wordWrapMode()) {
        setObjectName(QLatin1String(kWatchName));
        QTextDocument* document = edit.document();
        QObject::connect(document, &QTextDocument::contentsChange, this,
                         [this](int from, int removed, int added) { changed(from, removed, added); });
        longest_ = longestLine(*document, 0, document->characterCount());
        if (longest_ > kLongLine) setAnywhere(true);
    }

    void prepare(QStringView text) {
        if (!anywhere_ && hasLongLine(text)) setAnywhere(true);
    }

private:
    // Runs after the document has changed and before the document layout hears of it, so that the
    // changed lines are laid out in the mode they keep.
    void changed(int from, int removed, int added) {
        const QTextDocument& document = *edit_.document();
        // Replacing the text empties the document first; the text that follows decides.
        if (document.isEmpty()) {
            longest_ = 0;
            return;
        }
        const int touched = longestLine(document, from, from + added);
        if (!anywhere_) {
            if (touched > kLongLine) {
                longest_ = touched;
                setAnywhere(true);
            }
            return;
        }
        // A removal shortens any line by at most what it removed, and the lines it touched were measured:
        // the longest line is at least this long. Only when that no longer shows a long line are all the
        // lines measured again, so a keystroke never measures the whole document.
        longest_ = std::max(longest_ - removed, touched);
        if (longest_ > kLongLine) return;
        longest_ = longestLine(document, 0, document.characterCount());
        if (longest_ <= kLongLine) setAnywhere(false);
    }

    // Lays out again every line the document holds, in the new mode. Towards word boundaries only ever
    // once no long line is left, so that never costs more than breaking anywhere.
    void setAnywhere(bool anywhere) {
        anywhere_ = anywhere;
        edit_.setWordWrapMode(anywhere ? QTextOption::WrapAnywhere : wordWrap_);
    }

    QPlainTextEdit& edit_;
    const QTextOption::WrapMode wordWrap_;
    bool anywhere_ = false;
    int longest_ = 0;
};

LongLineWatch* watchOf(QPlainTextEdit& edit) {
    return static_cast<LongLineWatch*>(edit.findChild<QObject*>(QLatin1String(kWatchName), Qt::FindDirectChildrenOnly));
}

}  // namespace

void breakLongLinesAnywhere(QPlainTextEdit& edit) {
    if (!watchOf(edit)) new LongLineWatch(edit);
}

void prepareLongLines(QPlainTextEdit& edit, QStringView text) {
    if (LongLineWatch* watch = watchOf(edit)) watch->prepare(text);
}

}  // namespace fennelpad::qt
