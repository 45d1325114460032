#include "platform/qt/Fonts.h"

#include "platform/qt/TextMapping.h"

#include <QFontDatabase>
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
    const QStringList families = QFontDatabase::families();
    for (const Substitute& s : substitutes) {
        const QString face = QString::fromUtf16(s.face);
        if (families.contains(face, Qt::CaseInsensitive)) continue;
        QStringList present;
        for (const QString& standIn : s.standIns)
            if (families.contains(standIn, Qt::CaseInsensitive) || standIn == "monospace") present << standIn;
        QFont::insertSubstitutions(face, present);
    }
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
