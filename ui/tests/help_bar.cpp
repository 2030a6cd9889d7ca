// The help bar from the sample disc: its in, loop and out steps, hiding, the id stack, a save
// starting under it, the text callback, and pictures of it under a popup with a title plate and the
// menu background (its band in) on both screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/work.h"
#include "library/klv_pad.h"
#include "library/wii_pad.h"
#include "platform/enc/enc.h"
#include "app/task.h"
#include "ui/HelpBar.h"
#include "ui/MenuBG.h"
#include "ui/TitleBar.h"
#include "ui/tests/menu_testing.h"

namespace {

using menutest::MenuKitTest;

class HelpBarTest : public MenuKitTest {
protected:
    void SetUp() override {
        MenuKitTest::SetUp();
        HelpBar_Init();
        ASSERT_NE(HELPBAR::GetWork(), nullptr);
    }
    void TearDown() override {
        HelpBar_Term();
        MenuKitTest::TearDown();
    }
    static const CSprAnim& player() { return *HELPBAR::GetWork()->pSprAnim; }
    static void frame() {
        klvResetOT();
        HelpBar_Exec();
        HelpBar_Draw();
    }
    // Frames until `done` or a limit; the frames run.
    template <class F> static int until(F done, int limit = 200) {
        int n = 0;
        while (!done() && n < limit) frame(), n++;
        return n;
    }
};

TEST_F(HelpBarTest, StartsInLoopsAndHidesOut) {
    EXPECT_EQ(HelpBar_IsDisp(), 0);
    HelpBar_Start(2531);
    EXPECT_EQ(HelpBar_IsDisp(), 1);
    EXPECT_EQ(HelpBar_GetTextID(), 2531);
    EXPECT_EQ(HELPBAR::GetWork()->nOT, 4113);
    frame();
    EXPECT_NE(player().SlotFlags(0), 0u) << "the in animation plays";
    EXPECT_EQ(HelpBar_IsDispLoop(), 0);
    const int in = until([] { return HelpBar_IsDispLoop() != 0; });
    EXPECT_GT(in, 5);
    EXPECT_LT(in, 30);
    EXPECT_EQ(player().SlotFlags(0), 0u);
    EXPECT_NE(player().SlotFlags(1), 0u) << "the loop is kept";
    for (int f = 0; f < 120; f++) frame();
    EXPECT_EQ(HelpBar_IsDisp(), 1) << "the bar stays";
    EXPECT_NE(player().SlotFlags(1), 0u);
    HelpBar_Hide();
    EXPECT_EQ(player().SlotFlags(1), 0u);
    EXPECT_NE(player().SlotFlags(2), 0u) << "the out animation plays";
    EXPECT_EQ(HelpBar_IsDisp(), 1) << "shown until the out animation ends";
    EXPECT_LT(until([] { return HelpBar_IsDisp() == 0; }), 30);
    // Show brings it back with the same text
    HelpBar_Show();
    EXPECT_EQ(HelpBar_IsDisp(), 1);
    EXPECT_EQ(HelpBar_GetTextID(), 2531);
}

TEST_F(HelpBarTest, HideWhileHiddenPlaysNothing) {
    HelpBar_Hide();
    frame();
    for (int s = 0; s < 3; s++) EXPECT_EQ(player().SlotFlags(s), 0u) << s;
    EXPECT_TRUE(HELPBAR::GetWork()->pTask->IsEmpty());
    EXPECT_EQ(HelpBar_IsDisp(), 0);
}

TEST_F(HelpBarTest, TheIdStackRestoresWhatWasShown) {
    HelpBar_Start(100);
    HelpBar_Push(200);
    HelpBar_Push(300);
    EXPECT_EQ(HelpBar_GetTextID(), 300);
    HelpBar_Pop();
    EXPECT_EQ(HelpBar_GetTextID(), 200);
    HelpBar_Pop();
    EXPECT_EQ(HelpBar_GetTextID(), 100);
    HelpBar_Pop();  // refused: nothing stored
    EXPECT_EQ(HelpBar_GetTextID(), 100);
    for (int i = 1; i <= 5; i++) HelpBar_Push(100 + i);  // the fifth is refused
    EXPECT_EQ(HelpBar_GetTextID(), 104);
    for (int i = 0; i < 4; i++) HelpBar_Pop();
    EXPECT_EQ(HelpBar_GetTextID(), 100);
    HelpBar_Push(7);
    HelpBar_Start(8);
    HelpBar_Pop();
    EXPECT_EQ(HelpBar_GetTextID(), 8) << "a start empties the stack";
    EXPECT_EQ(HelpBar_SetTextID(9), 8);
    EXPECT_EQ(HelpBar_SetUser(2), 0);
    EXPECT_EQ(HelpBar_GetUser(), 2);
}

TEST_F(HelpBarTest, ASaveStartingUnderTheLoopHidesTheBarThatFrame) {
    HelpBar_Start(2530);
    until([] { return HelpBar_IsDispLoop() != 0; });
    frame();
    ASSERT_EQ(HelpBar_IsDisp(), 1);
    SavingInfo_Start(0);
    ASSERT_EQ(SavingInfo_IsExec(), 1);
    frame();
    EXPECT_EQ(HelpBar_IsDisp(), 0);
    EXPECT_EQ(player().SlotFlags(1), 0u);
    EXPECT_NE(player().SlotFlags(2), 0u) << "it slides out";
    SavingInfo_Stop();
    for (int f = 0; f < 60; f++) frame();
    EXPECT_EQ(HelpBar_IsDisp(), 0) << "and stays hidden";
}

TEST_F(HelpBarTest, CallbackOneDrawsTheTextAndHidesThePart) {
    HelpBar_Start(2530);
    HelpBar_SetOT(3000);
    SSAL_USER_DATA ud{};
    ud.lRect[0] = 1;
    PRIM_SPR prim{};
    klvResetOT();
    EXPECT_EQ(HELPBAR::GetWork()->pCb->CallbackFunction(nullptr, &ud, 0, 450 * 16, 1.0f, &prim), 1);
    klvSetSprtMend();
    EXPECT_FALSE(packets(3001).empty()) << "the text one layer above the bar";
    ud.lRect[0] = 2;
    klvResetOT();
    EXPECT_EQ(HELPBAR::GetWork()->pCb->CallbackFunction(nullptr, &ud, 0, 450 * 16, 1.0f, &prim), 0);
    EXPECT_TRUE(packets(3001).empty());
    // extra text: a message appended, and cleared again
    HelpBar_AddText(2528);
    EXPECT_EQ(HELPBAR::GetWork()->bAddText, 1);
    EXPECT_STREQ(HELPBAR::GetWork()->szAddText, MESSGet(1, 2528));
    HelpBar_AddText(0);
    EXPECT_EQ(HELPBAR::GetWork()->bAddText, 0);
}

// Help texts wider than a 4:3 screen (the caravan map's, the online top menu's) are narrowed to fit
// between its edges, and drawn as they are where they fit (on 16:9 and a short one on 4:3).
TEST_F(HelpBarTest, ATextWiderThanTheScreenIsNarrowedToFitIt) {
    struct Case {
        int message, wide;
        bool narrowed;
    };
    const Case cases[] = {{2626, 0, true}, {7384, 0, true}, {2626, 1, false}, {7384, 1, false}, {2530, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "message " << c.message << (c.wide ? " on 16:9" : " on 4:3"));
        wiiSetWideMode(c.wide);
        HelpBar_Start(c.message);
        SSAL_USER_DATA ud{};
        ud.lRect[0] = 1;
        PRIM_SPR prim{};
        klvResetOT();
        HELPBAR::GetWork()->pCb->CallbackFunction(nullptr, &ud, 0, 400 * 16, 1.0f, &prim);
        klvSetSprtMend();
        // the glyphs' corners across the screen, in pixels
        f32 left = 1e9f, right = -1e9f;
        int glyphs = 0;
        for (OT_TAG* tag : packets(HELPBAR::GetWork()->nOT + 1)) {
            if (tag->type != OTP_SPR0) continue;
            const ENTRY_INFO* i = klvPtr<ENTRY_INFO>(tag->payload);
            for (int k = 0; k < i->count; k++) {
                const ENTRY_PRM& e = klvPtr<ENTRY_PRM>(i->prm)[k];
                left = std::min({left, e.xy[0][0], e.xy[2][0]});
                right = std::max({right, e.xy[0][0], e.xy[2][0]});
                glyphs++;
            }
        }
        ASSERT_GT(glyphs, 10);
        const f32 screen = c.wide ? 852.0f : 640.0f;
        EXPECT_GE(left, 0.0f);
        EXPECT_LE(right, screen);
        // a narrowed text is squeezed, not shortened: its glyphs still reach from near one edge to
        // near the other; a text that fits keeps its size (centred, with room on both sides)
        if (c.narrowed) {
            EXPECT_LT(left, 40.0f);
            EXPECT_GT(right, screen - 40.0f);
        } else {
            EXPECT_GT(left, 16.0f);
            EXPECT_LT(right, screen - 16.0f);
        }
    }
    wiiSetWideMode(1);
}

// A text of the message tables (Shift-JIS) as UTF-8.
std::string utf8(const char* sjis) {
    u16 wide[512];
    s32 n = 512, len = s32(std::strlen(sjis));
    ENCConvertStringSjisToUnicode(wide, &n, reinterpret_cast<const u8*>(sjis), &len);
    std::string out;
    for (s32 i = 0; i < n; i++) {
        const u32 c = wide[i];
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6)), out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12)), out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The printed name of the button behind a pad word bit on a controller type.
std::string button_name(u32 mask, int contype) {
    if (contype == 2) {
        for (const auto& [m, n] : {std::pair<u32, const char*>{PAD_A, "ａ"}, {PAD_B, "ｂ"}, {PAD_X, "ｘ"}, {PAD_Y, "ｙ"}})
            if (mask == m) return n;
    }
    for (const auto& [m, n] : {std::pair<u32, const char*>{PAD_A, "Ａ"}, {PAD_B, "Ｂ"}, {PAD_ONE, "１"}, {PAD_TWO, "２"},
                               {PAD_C, "Ｃ"}, {PAD_Z, "Ｚ"}, {PAD_PLUS, "＋"}, {PAD_MINUS, "－"}})
        if (mask == m) return n;
    return "?";
}

// Each help text names, for every controller type, the button that its screen reads for each
// thing it offers: the game's abstract buttons through their mapping, + and − as they are. No text
// names a button of another controller.
TEST_F(HelpBarTest, EachControllerIsToldTheButtonsItsScreenReads) {
    constexpr int kPlus = -1, kMinus = -2;
    struct Want {
        int button;  // BTN_*, or kPlus / kMinus
        const char* after;
    };
    struct Case {
        int message;
        std::vector<Want> wants;
    };
    const Case cases[] = {
        // every popup's and the choice screens' helps
        {2530, {{BTN_OK, "ボタンで決定"}}},
        {2531, {{BTN_OK, "ボタンで決定"}, {BTN_CANCEL, "ボタンでもどる"}}},
        {749, {{BTN_OK, "ボタンで決定"}}},
        {750, {{BTN_OK, "ボタンで決定"}, {BTN_CANCEL, "ボタンでもどる"}}},
        // the name entry
        {2558, {{kPlus, "ボタンで決定"}, {kMinus, "ボタンでやめる"}, {BTN_SETTING, "ボタンで文字きりかえ"}}},
        // the growth results
        {4945, {{BTN_OK, "ボタンでキズナ"}, {BTN_STATUS, "ボタンでステータス"}, {BTN_CANCEL, "ボタンで次へ"}}},
        {4948, {{BTN_STATUS, "ボタンでステータス"}, {BTN_CANCEL, "ボタンで次へ"}}},
        {4946, {{BTN_OK, "ボタンで次へ"}}},
        {4947, {{BTN_OK, "ボタンでスキップ"}}},
        // the options' game page
        {981, {{BTN_SETTING, "ボタンで元にもどす"}}},
        // the lecture
        {973, {{BTN_CANCEL, "ボタンでもどる"}}},
        {974, {{BTN_SETTING, "ボタンで操作を切りかえ"}, {BTN_CANCEL, "ボタンでもどる"}}},
        {975, {{BTN_CANCEL, "ボタンでもどる"}}},
        {976, {{BTN_SETTING, "ボタンで操作を切りかえ"}, {BTN_CANCEL, "ボタンでもどる"}}},
        {977, {{BTN_CANCEL, "ボタンでもどる"}}},
        {978, {{BTN_SETTING, "ボタンで操作を切りかえ"}, {BTN_CANCEL, "ボタンでもどる"}}},
        // the move dictionary
        {7316, {{BTN_OK, "で決定"}, {BTN_SETTING, "で曲をかえる"}, {BTN_STATUS, "で音楽オフ"}, {BTN_CANCEL, "でもどる"}}},
        {7317, {{BTN_OK, "で決定"}, {BTN_STATUS, "で音楽オン"}, {BTN_CANCEL, "でもどる"}}},
        {7348, {{BTN_OK, "で決定"}, {BTN_SETTING, "でならびかえ"}, {BTN_CANCEL, "でもどる"}}},
        {7349, {{BTN_OK, "で再生"}, {BTN_SETTING, "でシーン設定"}, {BTN_STATUS, "で説明"}, {BTN_CANCEL, "でもどる"}}},
        {7350, {{BTN_OK, "で再生"}, {BTN_STATUS, "で説明"}, {BTN_CANCEL, "でもどる"}}},
        {7352, {{BTN_STATUS, "ボタン・"}, {BTN_CANCEL, "ボタンでもどる"}}},
        // the bond chart
        {871, {{BTN_OK, "ボタンで相手を選ぶ"}, {BTN_SETTING, "ボタンで必殺技"}, {BTN_CANCEL, "ボタンでもどる"}}},
        {872, {{BTN_SETTING, "ボタンでキズナ"}, {BTN_CANCEL, "ボタンでもどる"}}},
        {873, {{BTN_STATUS, "ボタンで説明"}, {BTN_SETTING, "ボタンでキズナ"}, {BTN_CANCEL, "ボタンでもどる"}}},
        {874, {{BTN_SETTING, "ボタンで必殺技"}, {BTN_CANCEL, "ボタンでもどる"}}},
        {875, {{BTN_SETTING, "ボタンでキズナ"}, {BTN_CANCEL, "ボタンでもどる"}}},
        {876, {{BTN_STATUS, "ボタンで説明"}, {BTN_SETTING, "ボタンでキズナ"}, {BTN_CANCEL, "ボタンでもどる"}}},
        {806, {{BTN_CANCEL, "ボタンでもどる"}}},
        // the move window
        {879, {{BTN_CANCEL, "ボタンでもどる"}}},
        {880, {{kMinus, "ボタンで合体"}, {BTN_CANCEL, "ボタンでもどる"}}},
        {881, {{BTN_OK, "ボタンで技えらび"}, {BTN_STATUS, "ボタンで説明"}, {BTN_SETTING, "ボタンで外す"}}},
        {882, {{BTN_OK, "ボタンでセット"}, {BTN_STATUS, "ボタンで説明"}}},
        {883, {{BTN_CANCEL, "ボタンでもどる"}}},
        {884, {{BTN_OK, "ボタンで一覧"}, {BTN_STATUS, "ボタンで説明"}}},
        {885, {{BTN_STATUS, "ボタンで説明"}}},
        {886, {{BTN_STATUS, "ボタンで説明"}, {BTN_CANCEL, "ボタンでもどる"}}},
        {887, {{BTN_STATUS, "ボタンで説明"}}},
        {888, {{BTN_STATUS, "ボタンで説明"}, {BTN_SETTING, "ボタンで外す"}}},
        {889, {{BTN_STATUS, "ボタンで説明"}}},
        // the club room's menus
        {865, {{BTN_SETTING, "ボタンでページ"}, {BTN_CANCEL, "ボタンでもどる"}}},
        {893, {{BTN_SETTING, "ボタンで入れかえ"}, {BTN_STATUS, "ボタンでステータス"}, {BTN_CANCEL, "ボタンでもどる"}}},
        {916, {{BTN_OK, "ボタンで決定"}, {BTN_SETTING, "ボタンでならびかえ"}, {BTN_CANCEL, "ボタンでもどる"}}},
        {2822, {{BTN_SETTING, "ボタン：ホーム／アウェイ切りかえ"}}},
        {2824, {{BTN_OK, "ボタン：決定"}, {BTN_SETTING, "ボタン：全員に着せる"}}},
        {3673, {{BTN_OK, "ボタンで決定"}, {BTN_SETTING, "ボタン：メダル"}}},
        {4065, {{BTN_OK, "ボタンで登録"}, {BTN_SETTING, "ボタンでおためし"}, {BTN_STATUS, "ボタンで名前の変更"}}},
        {4448, {{BTN_OK, "ボタンで決定"}, {BTN_SETTING, "ボタンで遊び方"}}},
        {4501, {{BTN_SETTING, "ボタンでえらんだ選手を見る"}}},
        {4506, {{BTN_OK, "ボタンでえらぶ"}, {BTN_SETTING, "ボタンでえらんだ選手"}, {BTN_CANCEL, "ボタンでもどる"}}},
        {4508, {{BTN_OK, "ボタンではずす"}, {BTN_SETTING, "ボタンできずな"}, {BTN_CANCEL, "ボタンでもどる"}}},
        {4510, {{BTN_OK, "ボタンでよびもどす"}, {BTN_SETTING, "ボタンできずな"}, {BTN_CANCEL, "ボタンでもどる"}}},
        {4809, {{BTN_SETTING, "ボタンで全員とチーム"}}},
        {7364, {{BTN_OK, "で決定"}, {BTN_SETTING, "でホーム／アウェイ"}, {BTN_CANCEL, "でもどる"}}},
        // online: the friend select and the ranking list
        {7400, {{BTN_OK, "ボタンで申し込む"}, {BTN_SETTING, "ボタンで並べかえ"}, {BTN_CANCEL, "ボタンでもどる"}}},
        {7466, {{BTN_OK, "ボタンでくわしく"}, {BTN_STATUS, "ボタンで自分の記録"}}},
        {7467, {{BTN_STATUS, "ボタンで自分の記録"}, {BTN_CANCEL, "ボタンでもどる"}}},
    };
    const char* const kAllNames[] = {"Ａ", "Ｂ", "Ｃ", "Ｚ", "１", "２", "ａ", "ｂ", "ｘ", "ｙ"};
    for (int contype : {0, 1, 2}) {
        std::vector<std::string> own;
        for (int b = 0; b < BTN_NUM; b++) own.push_back(button_name(appButtonMask(b, contype), contype));
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "message " << c.message << ", controller type " << contype);
            const std::string text = utf8(MESSGet(1, HelpBar_PadText(c.message, contype)));
            for (const Want& w : c.wants) {
                const u32 mask = w.button == kPlus ? PAD_PLUS : w.button == kMinus ? PAD_MINUS : appButtonMask(w.button, contype);
                const std::string want = button_name(mask, contype) + w.after;
                EXPECT_NE(text.find(want), std::string::npos) << want << " in " << text;
            }
            for (const char* name : kAllNames) {
                if (std::find(own.begin(), own.end(), name) != own.end()) continue;
                for (const char* next : {"ボタン", "で"})
                    EXPECT_EQ(text.find(std::string(name) + next), std::string::npos) << name << next << " in " << text;
            }
        }
    }
}

// Help 750 stands under choices that run left and right (the mini-game menu and play style, the
// online stadium select and match menu) as well as under lists: it names the whole cross key.
TEST_F(HelpBarTest, TheChoiceHelpNamesBothDirections) {
    const std::string text = utf8(MESSGet(1, 750));
    EXPECT_EQ(text.find("↑↓で"), std::string::npos) << text;
    EXPECT_NE(text.find("十字ボタンで選ぶ"), std::string::npos) << text;
}

// The bar names the buttons of its user's controller, and follows it when it changes.
TEST_F(HelpBarTest, TheBarDrawsTheFormOfItsUsersController) {
    const s8 saved_ext = extension_typ[0];
    const s32 saved_type = app_wk.user_contype[0];
    HelpBar_SetUser(0);
    HelpBar_Start(2558);
    app_wk.user_contype[0] = 1;
    for (int ext : {1, 2, 0, 1}) {
        extension_typ[0] = s8(ext);
        EXPECT_EQ(HELPBAR::ShownTextId(), HelpBar_PadText(2558, ext)) << ext;
    }
    EXPECT_EQ(HelpBar_GetTextID(), 2558) << "the screen's own id stays";
    extension_typ[0] = saved_ext;
    app_wk.user_contype[0] = saved_type;
}

// Pictures of a help text that changed, in each controller's form, on both screens.
TEST_F(HelpBarTest, PicturesOfTheFormsOfOneText) {
    const s8 saved_ext = extension_typ[0];
    const s32 saved_type = app_wk.user_contype[0];
    app_wk.user_contype[0] = 1;
    HelpBar_SetUser(0);
    for (int wide : {1, 0}) {
        wiiSetWideMode(wide);
        for (const auto& [ext, name] : {std::pair<int, const char*>{1, "nunchuk"}, {0, "remote"}, {2, "classic"}}) {
            extension_typ[0] = s8(ext);
            HelpBar_Start(4945);
            until([] { return HelpBar_IsDispLoop() != 0; });
            klvResetOT();
            HelpBar_Exec();
            HelpBar_Draw();
            EXPECT_FALSE(packets(4114).empty()) << "its text";
            shot(std::string("helpbar_4945_") + name + (wide ? "_16x9.png" : "_4x3.png"));
        }
    }
    wiiSetWideMode(1);
    extension_typ[0] = saved_ext;
    app_wk.user_contype[0] = saved_type;
}

TEST_F(HelpBarTest, Pictures) {
    for (int wide : {1, 0}) {
        wiiSetWideMode(wide);
        cPopup* p = static_cast<cPopup*>(MEMAlloc(sizeof(cPopup), 8, MEMAREA_GWORK, 26));
        p->alloc(4, 0x1018);
        p->add_item(0, 688, 0);
        p->add_item(1, 2528, POPUP_CHOICE);
        p->add_item(2, 2529, POPUP_CHOICE);
        p->open(0, 0);
        HelpBar_Start(p->get_selectnum_to_helpid());
        // the title plate: the help bar's strip stands in for a screen's title picture
        TitleBar_Init();
        TitleBar_Start(11, 140, 24);
        MenuBG_Init(0);
        MenuBG_TopLoop();
        MenuBG_AppearOBI();
        for (int f = 0; f < 40; f++) {
            p->exec(0);
            frame();
            TitleBar_Exec();
            MenuBG_Exec();
        }
        klvResetOT();
        MenuBG_Exec();
        MenuBG_Draw();
        HelpBar_Exec();
        HelpBar_Draw();
        TitleBar_Exec();
        TitleBar_Draw();
        p->draw();
        EXPECT_FALSE(packets(3842).empty()) << "the title plate";
        EXPECT_FALSE(packets(2).empty()) << "the background";
        EXPECT_FALSE(packets(3841).empty()) << "its band";
        TitleBar_Term();
        MenuBG_Term();
        EXPECT_FALSE(packets(4113).empty()) << "the bar";
        EXPECT_FALSE(packets(4114).empty()) << "its text";
        shot(wide ? "helpbar_16x9.png" : "helpbar_4x3.png");
        HelpBar_Hide();
        until([] { return HelpBar_IsDisp() == 0; });
    }
}

}  // namespace
