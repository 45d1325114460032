#include "platform/qt/Fonts.h"

#include "platform/qt/TextMapping.h"

#include <QFont>
#include <QStringList>

namespace fennelpad::qt {

namespace {

struct Substitute {
    const char16_t* face;
    QStringList standIns;
    QFont::StyleHint hint;
};

}  // namespace

void installFontSubstitutes() {
    static bool installed = false;
    if (installed) return;
    installed = true;

    const Substitute substitutes[] = {
        {u"FixedSys", {"IPAGothic", "Noto Sans Mono CJK JP", "monospace"}, QFont::TypeWriter},
        {u"ＭＳ ゴシック", {"IPAGothic", "IPAPGothic", "Noto Sans CJK JP"}, QFont::SansSerif},
    };
    // Qt tries a face's substitutes only when the face itself is missing, and skips those that are
    // missing too, so the list goes in as it is: asking the font database for its families here would
    // load every font at start-up.
    for (const Substitute& s : substitutes) QFont::insertSubstitutions(QString::fromUtf16(s.face), s.standIns);
}

QFont makeFont(const platform::FontDesign& design) {
    QFont font(toQString(design.name));
    if (design.name == u"FixedSys") {
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
    }
    font.setPointSizeF(design.points);
    font.setBold(design.bold);
    return font;
}

}  // namespace fennelpad::qt
