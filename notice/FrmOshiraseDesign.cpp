#include "notice/FrmOshiraseDesign.h"

#include <vector>

namespace fennelpad {

using platform::ControlDesign;
using platform::ControlKind;
using platform::FontDesign;
using namespace oshirase;

const std::u16string kCheer = u"わーいﾟ+｡:.ﾟヽ(=´▽`=)ﾉﾟ.:｡+ﾟ";
const std::u16string kPlead = u"(ｐ＿・ｑ)　見てくれないの？ ";  // ends in an ordinary space

namespace {

const char16_t* const kGothic = u"ＭＳ ゴシック";

// Three sentences with runs of ideographic spaces between them.
std::u16string advertisingText() {
    return std::u16string(u"ポイント貯めてお小遣いをゲットできます。") + std::u16string(20, u'\u3000') +
           u"知らない人は少しだけ驚くかも知れませんが割りとバカにならないんですね。" + std::u16string(25, u'\u3000') +
           u"よろしかたらご覧になって下さい。";
}

FontDesign gothic(float points) { return FontDesign{kGothic, points, 128}; }

// In the order of FrmOshiraseControl.
std::vector<ControlDesign> makeControls() {
    return {
        {.kind = ControlKind::Label,
         .name = "Label1",
         .caption = u"このソフトウェアはフリーでお使い頂けますが、お気が向きましたら下記の作者"
                    u"ホームページも訪れて頂けるとありがたいです。",
         .left = 120,
         .top = 240,
         .width = 9255,
         .height = 615,
         .hasFont = true,
         .font = gothic(9.75f),
         .transparent = true},
        {.kind = ControlKind::Frame,
         .name = "Frame1",
         .caption = u"ホームページ",
         .left = 240,
         .top = 960,
         .width = 9255,
         .height = 2895},
        {.kind = ControlKind::Image,
         .name = "Image1",
         .left = 240,
         .top = 360,
         .width = 3750,
         .height = 2250,
         .container = Frame1,
         .picture = "banner"},
        {.kind = ControlKind::Label,
         .name = "Label2",
         .caption = advertisingText(),
         .left = 4200,
         .top = 720,
         .width = 4815,
         .height = 1695,
         .hasFont = true,
         .font = gothic(11.25f),
         .transparent = true,
         .container = Frame1},
        {.kind = ControlKind::Label,
         .name = "Label3",
         .left = 480,
         .top = 3840,
         .width = 4695,
         .height = 375,
         .hasFont = true,
         .font = gothic(12.0f),
         .transparent = true},
        {.kind = ControlKind::CommandButton,
         .name = "Command2",
         .caption = u"次回起動時に見る(&A)",
         .left = 5760,
         .top = 3960,
         .width = 2055,
         .height = 615,
         .tabIndex = 0},
        {.kind = ControlKind::CommandButton,
         .name = "Command1",
         .caption = u"閉じる(&B)",
         .left = 7920,
         .top = 3960,
         .width = 1575,
         .height = 615,
         .tabIndex = 1},
        {.kind = ControlKind::Label,
         .name = "Label4",
         .caption = u"※このウインドウは初回起動時にのみ表示されます。次回は表示されないのでヨロシクね！",
         .left = 240,
         .top = 4680,
         .width = 7455,
         .height = 255,
         .transparent = true},
    };
}

platform::FormDesign makeDesign() {
    platform::FormDesign f;
    f.name = "frmOshirase";
    f.caption = u"広告";
    f.border = platform::BorderStyle::FixedSingle;
    f.minButton = false;
    f.maxButton = false;
    f.clientWidth = 9750;
    f.clientHeight = 5100;
    f.font = gothic(9.0f);
    f.backColor = platform::kWhite;
    f.hasIcon = true;
    f.controls = makeControls();
    return f;
}

}  // namespace

const platform::FormDesign& frmOshiraseDesign() {
    static const platform::FormDesign design = makeDesign();
    return design;
}

}  // namespace fennelpad
