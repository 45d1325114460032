#include "notice/FrmOshiraseDesign.h"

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

ControlDesign control(ControlKind kind, const char* name, const std::u16string& caption, float left, float top,
                      float width, float height) {
    ControlDesign c;
    c.kind = kind;
    c.name = name;
    c.caption = caption;
    c.left = left;
    c.top = top;
    c.width = width;
    c.height = height;
    return c;
}

ControlDesign withFont(ControlDesign c, float points) {
    c.hasFont = true;
    c.font = FontDesign{kGothic, points, 128};
    return c;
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
    f.font = FontDesign{kGothic, 9.0f, 128};
    f.backColor = platform::kWhite;
    f.hasIcon = true;

    ControlDesign label1 = withFont(control(ControlKind::Label, "Label1",
                                            u"このソフトウェアはフリーでお使い頂けますが、お気が向きましたら下記の作者"
                                            u"ホームページも訪れて頂けるとありがたいです。",
                                            120, 240, 9255, 615),
                                    9.75f);
    label1.transparent = true;

    ControlDesign frame1 = control(ControlKind::Frame, "Frame1", u"ホームページ", 240, 960, 9255, 2895);

    ControlDesign image1 = control(ControlKind::Image, "Image1", u"", 240, 360, 3750, 2250);
    image1.container = Frame1;
    image1.picture = "banner";

    ControlDesign label2 =
        withFont(control(ControlKind::Label, "Label2", advertisingText(), 4200, 720, 4815, 1695), 11.25f);
    label2.container = Frame1;
    label2.transparent = true;

    ControlDesign label3 = withFont(control(ControlKind::Label, "Label3", u"", 480, 3840, 4695, 375), 12.0f);
    label3.transparent = true;

    ControlDesign command2 =
        control(ControlKind::CommandButton, "Command2", u"次回起動時に見る(&A)", 5760, 3960, 2055, 615);
    command2.tabIndex = 0;
    ControlDesign command1 = control(ControlKind::CommandButton, "Command1", u"閉じる(&B)", 7920, 3960, 1575, 615);
    command1.tabIndex = 1;

    ControlDesign label4 = control(ControlKind::Label, "Label4",
                                   u"※このウインドウは初回起動時にのみ表示されます。次回は表示されないのでヨロシクね！",
                                   240, 4680, 7455, 255);
    label4.transparent = true;

    // In the order of FrmOshiraseControl.
    f.controls = {label1, frame1, image1, label2, label3, command2, command1, label4};
    return f;
}

}  // namespace

const platform::FormDesign& frmOshiraseDesign() {
    static const platform::FormDesign design = makeDesign();
    return design;
}

}  // namespace fennelpad
