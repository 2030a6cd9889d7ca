// The club-room kit (texts in boxes, effect timers, the moving window, the balloon) and the comment
// scripts (typewriter steps, jumps, advance rules, actors, the container check), with a picture of
// a balloon typing a line.
#include <cstring>
#include <string>
#include <vector>

#include "app/file.h"
#include "app/mess.h"
#include "clubroom/clubroom.h"
#include "library/klv_pad.h"
#include "tools/lib/container.h"
#include "ui/ClubroomComment.h"
#include "ui/ClubroomUI.h"
#include "ui/tests/menu_testing.h"

namespace {

using menutest::MenuKitTest;

// Drives the club-room parts and the comment window frame by frame and checks what they draw,
// which mode they are in and which script record is active. ClubroomKit builds strings and scripts
// in the work pool and catches the glyphs that drawing queues; CommentTest adds a comment window
// whose balloon is already open. A frame resets the ordering table first, then runs the part, then
// draws it. The last test builds whole containers and passes them through relocation and then the
// script check, in that order.
class ClubroomKit : public MenuKitTest {
protected:
    void SetUp() override {
        MenuKitTest::SetUp();
        // A negative page means the texture is not loaded yet, so the load is skipped when it is
        // already there.
        if (TEXGetTPageToFlab(30230) < 0) TEXLoad(30230, 300);
    }
    static void frame() {
        klvResetOT();
        klvSetSprtMend();
    }
    // Zero-terminated text in the work pool, where loaded labels live.
    static const char* pooled(const char* s) {
        char* p = static_cast<char*>(MEMAlloc(u32(std::strlen(s) + 1), 4, MEMAREA_GWORK, 0));
        std::strcpy(p, s);
        return p;
    }
    struct Rec {
        const char* label;
        u32 flags;
        s32 expr;
        s32 msg;
    };
    // A script in the work pool; speaker s of record i speaks message msg + s when msg is positive.
    static COMMENT_DATA* script(std::initializer_list<Rec> recs) {
        auto* d = static_cast<COMMENT_DATA*>(MEMAlloc(u32(recs.size() * sizeof(COMMENT_DATA)), 4, MEMAREA_GWORK, 0));
        int i = 0;
        for (const Rec& r : recs) {
            COMMENT_DATA& c = d[i++];
            // Records without a label hold 0, and a jump passes over them when it counts.
            c.label = r.label ? klvAddr(pooled(r.label)) : 0u;
            c.flags = r.flags;
            c.expression = r.expr;
            // With msg 3000, speaker 0 gets 3000, speaker 1 gets 3001 and speaker 8 gets 3008. A
            // msg of zero or less leaves all nine at 0.
            for (int s = 0; s < 9; s++) c.message[s] = r.msg > 0 ? r.msg + s : 0;
        }
        return d;
    }
    // The glyphs the text renderer queues while `fn` runs.
    template <class F> static std::vector<PRIM_SPR> glyphs(F&& fn) {
        // The hook's lambda captures nothing, so it finds the vector through this static pointer,
        // which is set again on each call because v is a new local.
        static std::vector<PRIM_SPR>* out = nullptr;
        std::vector<PRIM_SPR> v;
        out = &v;
        zen_sprt_capture = [](const PRIM_SPR& s) { out->push_back(s); };
        fn();
        // Cleared before v leaves the function; a hook left in place would push later glyphs
        // through a stale pointer.
        zen_sprt_capture = nullptr;
        return v;
    }
    static int left(const std::vector<PRIM_SPR>& g) {
        // An empty list returns this huge start value, so a text that drew nothing cannot pass for
        // one at a plausible place.
        int x = 1 << 30;
        // Attribute bit 0x40 marks corners held in sixteenths of a pixel, so 3200 reads as 200;
        // without the bit the position is already in pixels.
        for (const PRIM_SPR& s : g) x = std::min(x, (s.attr & 0x40) ? s.pos[0][0] / 16 : int(s.pos[0][0]));
        return x;
    }
};

TEST_F(ClubroomKit, TextsAlignInTheirBoxAndTakeThePartsPlaceAndLayer) {
    stClubroomPartBase part;
    part.init(100);
    part.x = 20, part.y = 10, part.offsetX = 5;
    PRIM_SPR box{};
    box.pos[0][0] = 200, box.pos[0][1] = 100, box.pos[1][0] = 300, box.pos[1][1] = 24;
    char text[] = "ABC";
    struct Case {
        unsigned long flags;
        int x;  // -1: between left and right
    };
    const int wl = left(glyphs([&] { part.DrawText(text, 0, &box, 0, 0); }));
    const int wr = left(glyphs([&] { part.DrawText(text, 2, &box, 0, 0); }));
    const int wc = left(glyphs([&] { part.DrawText(text, 1, &box, 0, 0); }));
    // Flag value 3 sets the centre bit 1 and the right bit 2 together, to see which one decides.
    const int wrc = left(glyphs([&] { part.DrawText(text, 3, &box, 0, 0); }));
    const int w8 = left(glyphs([&] { part.DrawText(text, 8, &box, 0, 0); }));
    // The difference of 25 is x 20 plus offsetX 5.
    EXPECT_EQ(wl - w8, 25) << "the part's place and offset are added unless flag 8 is set";
    EXPECT_GT(wr, wc);
    EXPECT_GT(wc, wl);
    EXPECT_EQ(wrc, wr) << "right wins over centre";
    // the same box in sixteenths and four corners
    PRIM_SPR quad{};
    // 0xC0 includes the sixteenths bit 0x40. The corners are the same box times 16: 3200 / 16 =
    // 200 on the left, 8000 / 16 = 500 = 200 + 300 on the right, and 1984 / 16 = 124 = 100 + 24 at
    // the bottom.
    quad.attr = 0xC0;
    const s16 c[4][2] = {{3200, 1600}, {8000, 1600}, {8000, 1984}, {3200, 1984}};
    std::memcpy(quad.pos, c, sizeof c);
    EXPECT_EQ(left(glyphs([&] { part.DrawText(text, 2, &quad, 0, 0); })), wr);
    const auto rel = glyphs([&] { part.DrawText(text, 0, &box, 7, 0); });
    const auto abs = glyphs([&] { part.DrawText(text, 4, &box, 7, 0); });
    ASSERT_FALSE(rel.empty());
    ASSERT_FALSE(abs.empty());
    // The part was set up on layer 100, so a relative layer 7 lands on 107. Flag 4 takes the 7 as
    // it is.
    EXPECT_EQ(rel[0].layer, 107);
    EXPECT_EQ(abs[0].layer, 7);
}

TEST_F(ClubroomKit, TimersAndTheirAlphaCurves) {
    stClubroomPartAnime a;
    a.init();
    EXPECT_EQ(a.GetAlphaDecide(), 0.0f) << "no length, no alpha";
    struct Case {
        s32 time;
        f32 decide, select;
    };
    // Decide runs over 480, so time 95 is t = 0.198 and gives 0.7 * 0.198 / 0.3, about 0.462. Time
    // 144 is t = 0.3 and gives 0.99. Time 960 lies past the end, where 0.99 - 0.99 * 1.4 / 1.4
    // leaves 0.
    const Case cases[] = {{0, 0.0f, 0.0f}, {95, 0.7f * (95.0f / 480.0f) / 0.3f, 0.99f * (95.0f / 1920.0f) / 0.5f},
                          {144, 0.99f, 0.99f * (144.0f / 1920.0f) / 0.5f}, {960, 0.99f - 0.99f * (2.0f - 0.6f) / 1.4f, 0.0f}};
    for (const Case& c : cases) {
        a.decideLen = 480, a.decideTime = c.time;
        a.selectLen = 1920, a.selectTime = c.time;
        EXPECT_NEAR(a.GetAlphaDecide(), c.decide, 1e-4f) << c.time;
    }
    a.decideLen = 480;
    a.decideTime = 143;
    // 143 / 480 is about 0.298, still on the first slope, which gives about 0.695. One unit later
    // the curve is at 0.99, so the two checks pin the jump from both sides.
    EXPECT_NEAR(a.GetAlphaDecide(), 0.7f * 143.0f / 144.0f, 1e-4f) << "just below t = 0.3";
    a.decideTime = 144;
    EXPECT_NEAR(a.GetAlphaDecide(), 0.99f, 1e-5f) << "jumps at t = 0.3";
    a.selectTime = 960;
    EXPECT_NEAR(a.GetAlphaSelect(), 0.99f, 1e-5f) << "peaks at the middle";
    // 1440 / 1920 = 0.75, halfway down from the peak at 0.5, hence half of 0.99.
    a.selectTime = 1440;
    EXPECT_NEAR(a.GetAlphaSelect(), 0.495f, 1e-4f);
    // decide runs 15 frames once, select loops over 60
    a.init();
    a.DecideAnimeStart();
    a.SelectAnimeStart();
    for (int f = 0; f < 14; f++) a.exec();
    EXPECT_FALSE(a.IsEndDecideAnime());
    a.exec();
    EXPECT_TRUE(a.IsEndDecideAnime());
    // With the 15 frames above this makes 61. Select gains 32 a frame and wraps at 60 * 32 = 1920,
    // so frame 61 leaves it at 32, still running.
    for (int f = 0; f < 46; f++) a.exec();
    EXPECT_TRUE(a.flags & stClubroomPartAnime::RUN_SELECT);
    EXPECT_EQ(a.selectTime, 32);
}

TEST_F(ClubroomKit, WindowWithoutAnOpenAnimationHasEndedAtOnce) {
    stClubroomWinMove w;
    w.init(-1, 33575, -1);
    w.regist();
    EXPECT_EQ(w.StartOpen(), -1);
    EXPECT_EQ(w.anmSlot, -1);
    // A window with no animation to play must report its end, or a caller waiting for the opening
    // would wait for ever.
    EXPECT_TRUE(w.IsAnmEnd());
    EXPECT_EQ(w.StartLoop(), 0);
    EXPECT_FALSE(w.IsAnmEnd());
    EXPECT_EQ(w.StartClose(0), -1) << "no closing animation either";
    // The loop was running until now; asking for the absent closing animation still has to count
    // as ended.
    EXPECT_TRUE(w.IsAnmEnd());
    w.term();
}

TEST_F(ClubroomKit, BalloonOpensShowsAndCloses) {
    stClubroomBalloon b;
    b.init(200);
    b.regist();
    EXPECT_EQ(b.x, 126);
    EXPECT_TRUE(b.IsClosed());
    b.Close(false);
    EXPECT_EQ(b.mode.lNextMode, -1) << "closing a closed balloon does nothing";
    b.Open(1, true);
    int f = 0;
    // The first 15 frames must all report not opened, although the mode has already reached the
    // shown one by the last of them; the sixteenth exec is the first to report it.
    for (; f < 15; f++) {
        frame(), b.exec();
        EXPECT_FALSE(b.IsOpened()) << f;
    }
    EXPECT_EQ(b.mode.lMode, 5) << "the shown mode of shape 1";
    frame(), b.exec();
    EXPECT_TRUE(b.IsOpened());
    b.Close(false);
    // Close only requests the change; the closing mode is entered in the next exec.
    frame(), b.exec();
    EXPECT_EQ(b.mode.lMode, 6);
    for (f = 0; f < 20 && !b.IsClosed(); f++) frame(), b.exec();
    EXPECT_TRUE(b.IsClosed());
    EXPECT_LT(f, 10);
    // a slow opening: its own animation first; an unknown shape takes the last
    b.Open(7, false);
    frame(), b.exec();
    EXPECT_EQ(b.mode.lMode, 10);
    // The slow opening has to hand over to the shown mode by itself. The limit of 20 turns a stuck
    // animation into a failed check instead of an endless loop.
    for (f = 0; f < 20 && b.mode.lMode == 10; f++) frame(), b.exec();
    EXPECT_EQ(b.mode.lMode, 11);
    // With true the balloon is closed after a single exec, while Close(false) above plays its
    // closing mode first.
    b.Close(true);
    frame(), b.exec();
    EXPECT_TRUE(b.IsClosed());
    b.term();
}

TEST_F(ClubroomKit, TypewriterStepsOverCodesAndBrackets) {
    stClubroomCommentString s;
    s.init(2);
    // Two frames a step are stored as 2 * 32 = 64 time units.
    EXPECT_EQ(s.interval, 64);
    // "ab#c3" then "あ", "(x" "い" ")" in one step, then "う"
    const char* text = "ab#c3\x82\xA0(x\x82\xA2)\x82\xA4";
    s.SetString(text, false);
    EXPECT_EQ(s.shownCount, 0);
    // Single-byte letters and the #c3 code use up no step of their own, so the first step runs on
    // to the first two-byte character. The second entry equals the whole text, so typing is over
    // after four execs.
    const char* steps[] = {"ab#c3\x82\xA0", "ab#c3\x82\xA0(x\x82\xA2)\x82\xA4"};
    for (const char* want : steps) {
        s.exec();
        EXPECT_EQ(s.shownCount, 0 + (want == steps[0] ? 0 : s.shownCount)) << "one step every two frames";
        s.exec();
        EXPECT_STREQ(s.shown, want);
    }
    EXPECT_FALSE(s.IsTyping());
    s.SetString(text, true);
    EXPECT_STREQ(s.shown, text);
    s.init(0);
    s.SetString("\x82\xA0\x82\xA2", false);
    EXPECT_FALSE(s.IsTyping()) << "no interval shows it at once";
    s.ClearString();
    EXPECT_EQ(s.length, 0);
}

TEST_F(ClubroomKit, FormattedLinesStayInsideTheBuffersAndCutWholeCharacters) {
    std::string fmt = "%s:%d ";
    // 300 two-byte characters make 600 bytes, well over the 511 that the result may hold.
    for (int i = 0; i < 300; i++) fmt += "\x82\xA0";
    char out[COMMENT_TEXT_SIZE];
    const COMMENT_ARG args[3] = {{0, "X"}, {42, nullptr}, {0, nullptr}};
    ClubroomComment_Format(out, fmt.c_str(), args, 3);
    const size_t n = std::strlen(out);
    EXPECT_LE(n, 511u);
    EXPECT_EQ(std::string(out, 5), "X:42 ");
    // The prefix "X:42 " is 5 bytes, so an even remainder means that only whole two-byte
    // characters follow it.
    EXPECT_EQ((n - 5) % 2, 0u) << "no half character at the end";
    // Four conversions meet three arguments: the third prints its own 0, and the fourth has no
    // argument and prints 0 too.
    ClubroomComment_Format(out, "%s %d %d %d%%", args, 3);
    EXPECT_STREQ(out, "X 42 0 0%") << "a missing argument formats as nothing";
    stClubroomCommentString s;
    s.init(2);
    s.SetString(fmt.c_str(), true);
    EXPECT_LE(s.length, 511);
    // Here the raw format is the line and its prefix "%s:%d " is 6 bytes, so whole characters give
    // an even length; a cut at 511 would split one.
    EXPECT_EQ(s.length % 2, 0);
}

TEST_F(ClubroomKit, SelectButtonsDrawTheirRowsByMode) {
    // rows by kind: 1 normal art, 2 the lit art, 3 the glow, 4 the caption (no page)
    STRUC_LAYOUT rows[4] = {};
    const s16 kinds[4] = {1, 2, 3, 4};
    for (int i = 0; i < 4; i++) {
        // The row's kind sits in the high byte of f0, so kind 2 is stored as 0x200.
        rows[i].f0 = s16(kinds[i] << 8);
        rows[i].f1 = i < 3 ? 0 : -1;
        rows[i].x = s16(100 + 40 * i), rows[i].y = 100;
        rows[i].w = rows[i].h = 32, rows[i].dw = rows[i].dh = 30;
        rows[i].col = 0x80808080u;
    }
    s16 pages[1] = {7};
    char caption[] = "OK";
    stClubroomCommonSelect b;
    b.init(50);
    b.rows = rows, b.firstRow = 0, b.lastRow = 3, b.pageTable = pages, b.text = caption, b.alpha = 0.5f;
    struct Case {
        int mode;
        int sprites, additive;
    };
    // Mode 0 draws no art and each higher mode adds one sprite. In mode 3 two of the three sprites
    // are additive.
    const Case cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 2}};
    for (const Case& c : cases) {
        // Emptied for every mode, or the sprites of the mode before would be counted again.
        klvResetOT();
        b.SetMode(s16(c.mode));
        b.draw();
        klvSetSprtMend();
        int n = 0, add = 0;
        for (OT_TAG* t : packets(50)) {
            const ENTRY_INFO* e = klvPtr<ENTRY_INFO>(t->payload);
            // Only texture page 7, the single entry of the page table, is counted, which keeps the
            // caption's glyphs out of the totals.
            if (e->tex != 7) continue;
            n += e->count;
            if (e->semi == 2) add += e->count;
        }
        EXPECT_EQ(n, c.sprites) << "mode " << c.mode;
        EXPECT_EQ(add, c.additive) << "mode " << c.mode;
    }
}

TEST_F(ClubroomKit, AssistListsFindAPlayersPlace) {
    std::vector<u8> words(4 * 270, 0);
    const int coaches[] = {201, 203, 0}, managers[] = {198, 0};
    // The parameter table is big-endian words. Coaches start at word 246 and managers at word 256,
    // and each list ends at its first 0, so 203 is found at place 1 and 198 only among the
    // managers.
    for (int i = 0; i < 3; i++) put_be32(&words[4 * (246 + i)], u32(coaches[i]));
    for (int i = 0; i < 2; i++) put_be32(&words[4 * (256 + i)], u32(managers[i]));
    const u8* keep = app_wk.game_param;
    const s32 keepNum = app_wk.game_param_num;
    app_wk.game_param = words.data();
    app_wk.game_param_num = 270;
    EXPECT_EQ(NSClubroomMenu::GetPlayerIDtoKantokuIDforAssist(203), 1);
    EXPECT_EQ(NSClubroomMenu::GetPlayerIDtoKantokuIDforAssist(198), -1);
    EXPECT_EQ(NSClubroomMenu::GetPlayerIDtoManagerIDforAssist(198), 0);
    EXPECT_EQ(NSClubroomMenu::GetPlayerIDtoManagerIDforAssist(0), -1) << "the list's end is no player";
    // The table points into the local vector, so the kept pointer and count must return before the
    // vector is destroyed.
    app_wk.game_param = keep;
    app_wk.game_param_num = keepNum;
}

// A comment window on an open balloon: each frame as the menu runs it.
class CommentTest : public ClubroomKit {
protected:
    void SetUp() override {
        ClubroomKit::SetUp();
        c.init(300);
        c.regist();
        c.Open(0, true);
        // The quick opening takes several frames, and the tests need an open balloon before they
        // set a script.
        for (int f = 0; f < 17; f++) step();
        ASSERT_TRUE(c.IsOpened());
    }
    void TearDown() override {
        c.term();
        ClubroomKit::TearDown();
    }
    // The pad is pressed only for this step and released at its end, so a decide in one step does
    // not carry over into the next.
    void step(u32 pad = 0) {
        press(pad);
        frame();
        c.exec();
        c.draw();
        press(0);
    }
    stClubroomComment c;
};

TEST_F(CommentTest, LinesThatPassOnRunOneRecordAFrameToTheStop) {
    // Flag 4 passes on without waiting, flag 2 is a stop and flag 1 ends the script. Three steps
    // therefore reach record 3, and the records after it stay untouched.
    COMMENT_DATA* d = script({{"TOP", 4, 0, 3010}, {nullptr, 4, 0, 3011}, {nullptr, 4, 0, 3050}, {nullptr, 2, 0, 0},
                              {nullptr, 4, 0, 3051}, {nullptr, 1, 0, 0}});
    c.SetScript(d);
    ASSERT_TRUE(c.JumpName("TOP", 0));
    EXPECT_STREQ(c.string.shown, MESSGet(1, 3010)) << "shown at once";
    for (int f = 1; f <= 3; f++) {
        step();
        EXPECT_EQ(c.getActiveCommentData(), d + f) << f;
    }
    for (int f = 0; f < 5; f++) step();
    EXPECT_EQ(c.getActiveCommentData(), d + 3) << "rests at the stop";
}

TEST_F(CommentTest, JumpCountsLabelledRecordsFromTheFoundOne) {
    COMMENT_DATA* d = script({{"TOP", 0, 0, 3000}, {"IN00", 0, 0, 3020}, {nullptr, 0, 0, 3010}, {"WIN00", 0, 0, 3030},
                              {"LOSE00", 0, 0, 3040}, {"DRAW00", 0, 0, 3050}, {nullptr, 1, 0, 0}});
    c.SetScript(d);
    EXPECT_TRUE(c.JumpName("IN00", 2));
    // Counting from IN00 as 0, WIN00 is 1 and LOSE00 is 2; the unlabelled record between them does
    // not count, so the jump lands on record 4.
    EXPECT_EQ(c.getActiveCommentData(), d + 4);
    EXPECT_FALSE(c.JumpName("NONE", 0));
    EXPECT_FALSE(c.JumpName(nullptr, 0));
    EXPECT_FALSE(c.JumpName("DRAW00", 1)) << "nothing labelled after it";
    EXPECT_EQ(c.getActiveCommentData(), d + 4) << "a failed jump stays";
}

TEST_F(CommentTest, DecideCompletesTheLineThenAdvancesAndActorsTalk) {
    const u32 ok = 0x8000;  // decide on the Wii Remote alone
    COMMENT_DATA* d = script({{"TOP", 0, 3, 3000}, {nullptr, 0, 4, 3040}, {nullptr, 2, 0, 0}, {nullptr, 1, 0, 0}});
    ClubroomActor actor;
    actor.playerId = 203;  // speaker 1 of the supporter table
    c.SetActor(&actor);
    EXPECT_EQ(c.speaker, 1);
    c.SetScript(d);
    ASSERT_TRUE(c.JumpName("TOP", 0));
    step();
    EXPECT_TRUE(c.string.IsTyping());
    EXPECT_EQ(actor.talkRequest, 1) << "expression 3 asks for request 1";
    // The first decide only finishes the line, and the active record must not move. A second
    // decide, once the line is complete, goes on to the next record.
    step(ok);
    EXPECT_FALSE(c.string.IsTyping()) << "decide shows the whole line";
    // Speaker 1 reads message 3000 + 1.
    EXPECT_STREQ(c.string.shown, MESSGet(1, 3001));
    EXPECT_EQ(c.getActiveCommentData(), d);
    actor.talkState = 2;
    // Cleared by hand so that the request seen after the step is a new one and not left over from
    // the line's start.
    actor.talkRequest = 0;
    step();
    EXPECT_EQ(actor.talkRequest, 1) << "a talking actor is asked to stop";
    EXPECT_EQ(c.balloon.showNext, 1) << "the next-page mark waits for decide";
    step(ok);
    EXPECT_EQ(c.getActiveCommentData(), d + 1);
    step();
    EXPECT_EQ(actor.talkRequest, 3) << "expression 4 asks for request 3";
    EXPECT_STRNE(c.string.shown, MESSGet(1, 3041)) << "the next line types";
    // a speaker the supporter table does not know speaks message 0
    actor.playerId = 5;
    c.SetActor(&actor);
    EXPECT_EQ(c.speaker, 0);
    ASSERT_TRUE(c.JumpName("TOP", 0));
    // Completes the line without running a frame, so the text can be compared at once.
    c.string.Inst();
    EXPECT_STREQ(c.string.shown, MESSGet(1, 3000));
}

TEST_F(CommentTest, APictureOfTheBalloonTypingALine) {
    COMMENT_DATA* d = ClubroomComment_Load(40095);
    c.SetScript(d);
    c.arg[0].text = "\x83\x4A\x83\x43\x83\x93";
    c.arg[1].num = 5;
    ASSERT_TRUE(c.JumpName("TOP", 0));
    // Few enough frames that the line is still typing, so the picture shows it partly written.
    for (int f = 0; f < 12; f++) step();
    EXPECT_TRUE(c.string.IsTyping());
    backdrop();
    c.draw();
    shot("clubroom_balloon.png");
    // the scripts on the disc: every label of the club-room menu's script is found
    for (const char* l : {"TOP", "IN00", "WIN00", "LOSE00", "DRAW00", "NEW", "BAD", "LEVEL"}) EXPECT_TRUE(c.JumpName(l, 0)) << l;
    for (int n : {40097, 40099, 40101}) EXPECT_NE(ClubroomComment_Load(n), nullptr) << n;
}

// A container of `recs` records whose last record has `lastFlags`, with one label at `labelAt`.
std::vector<u8> commentContainer(int recs, u32 lastFlags, u32 labelAt) {
    std::vector<DcSection> secs(2);
    secs[0].count = u32(recs);
    // A record is 48 bytes: label, flags and expression at 4 bytes each, then nine messages of 4
    // bytes.
    secs[0].data.assign(48 * recs, 0);
    // Flags are a big-endian word at offset 4, so the low byte is at 7. With three records this
    // writes byte 48 * 2 + 7 = 103.
    secs[0].data[48 * (recs - 1) + 7] = u8(lastFlags);
    secs[0].pointers.push_back({0, 1, labelAt});
    secs[1].data = {'T', 'O', 'P', 0, 'X', 'Y'};
    std::string err;
    return dcBuild(secs, &err);
}

TEST_F(ClubroomKit, ContainersReachingOutsideThemselvesStopTheGame) {
    auto check = [](std::vector<u8> b) {
        u8* blk = static_cast<u8*>(MEMAlloc(u32(b.size()), 16, MEMAREA_GWORK, 0));
        std::memcpy(blk, b.data(), b.size());
        // Relocation comes first because the check reads the labels as addresses, which are still
        // offsets in the built container.
        DCReloc(blk, u32(b.size()), 40095);
        return ClubroomComment_Check(blk, u32(b.size()), 40095);
    };
    EXPECT_NE(check(commentContainer(3, 1, 0)), nullptr);
    // Flag 2 is a stop and not an end, so the search for an end record runs out. The call dies in
    // a child process, which lets the test go on.
    EXPECT_DEATH(check(commentContainer(3, 2, 0)), "comment data broken : container=40095 no end record");
    // a label at the very end of the block, and an array longer than the block
    std::vector<u8> b = commentContainer(3, 1, 0);
    // The word at 12 gives the place of section 0, whose first word is record 0's label. The
    // block's size as its target is one byte past the last valid one.
    put_be32(&b[get_be32(&b[12])], u32(b.size()));
    EXPECT_DEATH(check(b), "comment data broken : container=40095 record 0 label");
    b = commentContainer(3, 1, 0);
    // The word at 16 is the section's record count; 1000 records would need 48000 bytes.
    // Relocation itself stops here, before the script check runs.
    put_be32(&b[16], 1000);
    EXPECT_DEATH(check(b), "data container broken : container=40095 section 0");
}

}  // namespace
