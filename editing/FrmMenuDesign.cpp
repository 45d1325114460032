#include "editing/FrmMenuDesign.h"

namespace fennelpad {

namespace {
platform::FormDesign makeDesign() {
    platform::FormDesign f;
    f.name = "frmMenu";
    f.caption = u"frmMenu";
    f.border = platform::BorderStyle::Sizable;
    f.clientWidth = 4680;
    f.clientHeight = 3195;
    f.font = platform::FontDesign{u"ＭＳ ゴシック", 9.0f, 128};
    f.hasIcon = true;
    // No item has a shortcut key: the items are reached through the popup only.
    f.menus = {{"mnuMenu",
                u"メニュー",
                {{"mnuCut", u"切り取り(&S)"},
                 {"mnuCopy", u"コピー(&T)"},
                 {"mnuPaste", u"貼り付け(&U)"},
                 {"mnuDelete", u"削除(&V)"},
                 {"mnuAll", u"すべて選択(&W)"}}}};
    return f;
}
}  // namespace

const platform::FormDesign& frmMenuDesign() {
    static const platform::FormDesign design = makeDesign();
    return design;
}

}  // namespace fennelpad
