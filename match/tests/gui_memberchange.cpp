// The member-change announcement driven as the result screen drives it: entries, groups of three
// per side, rows entering 15 frames apart, the group time after the last arrival, the decide
// button, and the shirt numbers' digits.
#include <vector>

#include "app/task.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/gui_memberchange.h"
#include "match/tests/gui_testing.h"

namespace {

using namespace MEMBERCHANGE_ANN;

constexpr int kLayer = 0x1004;
constexpr int kFaceCuts = 5;

class GuiMemberChange : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // every entry of the strips somewhere distinct, the row origins 44 pixels apart
        for (int n = 105; n <= 148; n++) row(n, s16(n * 3), s16(100 + n % 7), 8, 8);
        for (int side = 0; side < 2; side++)
            for (int r = 0; r < 3; r++) row(kOrg[side][r], s16(side == 0 ? 130 : 440), s16(120 + 44 * r), 132, 38);
        for (int i = 0; i < kFaceCuts; i++) cut(faces, i, s16(32 * i), 0, 32, 32);
        GUI::g_Work.cutFace = faces.data();
        // the bench: five more players a side
        for (int s = 0; s < 2; s++)
            for (size_t i = 0; i < defs[s].size(); i++) {
                if (i >= 11 && i < 16) defs[s][i].ply_id = bench(s, int(i) - 11);
                defs[s][i].number = 1 + int(i), defs[s][i].serial = 82 + int(i);
            }
        for (int u = 0; u < 4; u++) app_wk.user_pad[u] = s8(u);
        match_gui_memberchange_init(kLayer);
        ASSERT_NE(mpMemberAnnounce, nullptr);
    }
    void TearDown() override {
        match_gui_memberchange_term();
        GUI::g_Work.cutFace = nullptr;
        for (int n = 0; n < 4; n++) klvwk.pad[n].pressed = 0;
        GuiTest::TearDown();
    }
    // Player ids of side s: 100 + 11 s + i on the pitch, 200 + 10 s + k on the bench.
    static int id(int side, int i) { return 100 + 11 * side + i; }
    static int bench(int side, int k) { return 200 + 10 * side + k; }
    int frame() {
        const int r = match_gui_memberchange_exec();
        match_gui_memberchange_draw();
        klvResetOT();
        return r;
    }
    const MEMBERCHANGE_STRIP& strip(int side, int i) const { return mpMemberAnnounce->sides[side].strips[i]; }
    bool at_start(int side, int i) const { return strip(side, i).slide.cur == START_X[side]; }
    bool arrived_on(int side, int i) const {
        const MEMBERCHANGE_STRIP& s = strip(side, i);
        return s.slide.cur == s.slide.trg && s.slide.trg != START_X[side];
    }
    TASK_STEP top() const {
        const cTASK& t = *mpMemberAnnounce->tasks;
        return t.IsEmpty() ? nullptr : t.entries[t.top].step;
    }

    static constexpr int kOrg[2][3] = {{105, 125, 126}, {127, 147, 148}};
    std::vector<KLV_TEXCUT> faces = std::vector<KLV_TEXCUT>(kFaceCuts);
};

TEST_F(GuiMemberChange, NoChangeEndsOnTheFirstFrame) {
    match_gui_memberchange_start();
    EXPECT_EQ(match_gui_memberchange_exec(), 0);
}

// Four changes on side 0 and one on side 1: the first group (three and one) enters row by row, stays
// 1920 units from the last arrival, leaves; then side 0's fourth slides in alone.
TEST_F(GuiMemberChange, FourOnOneSideGiveTwoGroups) {
    for (int i = 0; i < 4; i++) match_gui_memberchange_entry(0, id(0, i), bench(0, i));
    match_gui_memberchange_entry(1, id(1, 0), bench(1, 1));
    match_gui_memberchange_start();
    // rows 15 frames (480 units) apart
    for (int k = 0; k < 15; k++) ASSERT_EQ(frame(), 1);
    EXPECT_FALSE(at_start(0, 0));
    EXPECT_TRUE(at_start(0, 1)) << "row 1 waits 15 frames";
    frame();
    EXPECT_FALSE(at_start(0, 1));
    EXPECT_TRUE(at_start(0, 2));
    for (int k = 0; k < 15; k++) frame();
    EXPECT_FALSE(at_start(0, 2)) << "row 2 moves after 30 frames";
    // the group's time starts only once every strip on screen has arrived
    int n = 0;
    while (!(arrived_on(0, 2) && strip(0, 2).slide.arrived) && n < 300) {
        EXPECT_EQ(mpMemberAnnounce->timer, GROUP_TIME);
        frame(), n++;
    }
    ASSERT_LT(n, 300);
    EXPECT_TRUE(arrived_on(0, 0) && arrived_on(1, 0));
    frame();
    EXPECT_EQ(mpMemberAnnounce->timer, GROUP_TIME - 32);
    // the fourth waits off-screen until the first group has gone
    n = 0;
    while (mpMemberAnnounce->sides[0].first == 0 && n < 400) {
        EXPECT_TRUE(at_start(0, 3));
        frame(), n++;
    }
    ASSERT_LT(n, 400);
    EXPECT_GE(n, 1920 / 32) << "the group stays its time";
    for (int i = 0; i < 3; i++) EXPECT_TRUE(at_start(0, i)) << "row " << i << " has left";
    EXPECT_TRUE(at_start(1, 0));
    EXPECT_EQ(mpMemberAnnounce->sides[1].first, 3) << "side 1 shows nothing in the second group";
    frame();
    EXPECT_FALSE(at_start(0, 3)) << "row 0 of the second group enters at once";
    n = 0;
    while (frame() == 1 && n < 400) n++;
    EXPECT_LT(n, 400);
    EXPECT_TRUE(at_start(0, 3)) << "the second group has left too";
}

// A strip is drawn once its delay has run: off and on players (face cuts, digits, panel, frame) and
// the arrow; layers base, base + 1, base + 2.
TEST_F(GuiMemberChange, OnlyStripsPastTheirDelayAreDrawn) {
    defs[0][0].number = 5, defs[0][11].number = 22;
    match_gui_memberchange_entry(0, id(0, 0), bench(0, 0));
    match_gui_memberchange_entry(0, id(0, 1), bench(0, 1));
    match_gui_memberchange_start();
    match_gui_memberchange_exec();
    match_gui_memberchange_draw();
    // strip 0: frames 2 + panel 1 on the base layer; faces cut 2 (2) and digits 1 + 2 on base + 1;
    // faces cut 4 (2) and the arrow on base + 2; strip 1 still waits
    EXPECT_EQ(sprites(kLayer).size(), 3u);
    EXPECT_EQ(sprites(kLayer + 1).size(), 5u);
    EXPECT_EQ(sprites(kLayer + 2).size(), 3u);
    klvResetOT();
    for (int k = 0; k < 15; k++) frame();
    match_gui_memberchange_exec();
    match_gui_memberchange_draw();
    EXPECT_EQ(sprites(kLayer).size(), 6u);
}

// Shown numbers: under 10 one digit at the ones entry; 10-30 and 78 two at the tens entry and the
// next; any other three at the hundreds entry and the next two.
TEST_F(GuiMemberChange, ShirtNumbersTakeOneTwoOrThreeDigits) {
    struct Case {
        int shown, digits;
    } counts[] = {{5, 1}, {9, 1}, {10, 2}, {22, 2}, {30, 2}, {31, 3}, {45, 3}, {77, 3}, {78, 2}, {105, 3}};
    for (const Case& c : counts) EXPECT_EQ(DigitCount(c.shown), c.digits) << c.shown;

    // codes 5, 22, 78 and 98 (shown 105) on the players going off, side 0
    struct Player {
        int code;
        std::vector<int> entries, digits;  // hundreds, tens, ones sprites in use
    } players[] = {{5, {113}, {5}}, {22, {111, 112}, {2, 2}}, {78, {111, 112}, {7, 8}}, {98, {108, 109, 110}, {1, 0, 5}}};
    for (int i = 0; i < 4; i++) defs[0][size_t(i)].number = players[i].code;
    for (int i = 0; i < 4; i++) match_gui_memberchange_entry(0, id(0, i), bench(0, i));
    for (int i = 0; i < 4; i++) {
        const Player& p = players[i];
        const MEMBERCHANGE_STRIP& s = strip(0, i);
        const int used = int(p.entries.size());
        for (int k = 0; k < 3; k++) {
            const PRIM_SPR& d = s.sprites[0][SPR_HUNDREDS + k];
            const int j = k - (3 - used);
            if (j < 0) {
                EXPECT_EQ(d.layer, 0) << p.code << " digit " << k << " unused";
                continue;
            }
            EXPECT_EQ(d.layer, kLayer + 1) << p.code;
            EXPECT_EQ(s.offsets[0][SPR_HUNDREDS + k], layout[size_t(p.entries[size_t(j)])].x - 130) << p.code;
            const int c = 20 + p.digits[size_t(j)];
            EXPECT_TRUE(shows(d, parts, c) || shows(d, parts, c, false)) << p.code << " digit " << k;
        }
    }
    // the fourth strip is row 0 of the second group: same rows as the first
    EXPECT_EQ(strip(0, 3).sprites[0][SPR_FRAME].pos[0][1], strip(0, 0).sprites[0][SPR_FRAME].pos[0][1]);
    EXPECT_EQ(strip(0, 1).sprites[0][SPR_FRAME].pos[0][1] - strip(0, 0).sprites[0][SPR_FRAME].pos[0][1], 44);
    EXPECT_EQ(strip(0, 3).delay, 0);
    EXPECT_EQ(strip(0, 2).delay, 2 * ROW_DELAY);
}

// The decide button ends a group's time at once; a strip never waits on a sixth change or on a
// player who is not on the side.
TEST_F(GuiMemberChange, DecideHurriesAndBadEntriesAreHarmless) {
    for (int i = 0; i < 7; i++) match_gui_memberchange_entry(1, id(1, i), bench(1, 0));
    EXPECT_EQ(mpMemberAnnounce->sides[1].count, STRIPS) << "five strips a side";
    match_gui_memberchange_entry(2, id(1, 0), id(1, 1));
    match_gui_memberchange_entry(0, 999, 998);
    const MEMBERCHANGE_STRIP& unknown = strip(0, 0);
    EXPECT_EQ(unknown.playerOut, nullptr);
    EXPECT_EQ(unknown.sprites[0][SPR_FACE2].layer, 0) << "no face, no number";
    EXPECT_EQ(unknown.sprites[0][SPR_ONES].layer, 0);
    EXPECT_EQ(unknown.sprites[0][SPR_FRAME].layer, kLayer);
    match_gui_memberchange_start();
    int n = 0;
    while (!(strip(1, 2).slide.arrived && strip(0, 0).slide.arrived) && n < 300) frame(), n++;
    ASSERT_LT(n, 300);
    frame();
    ASSERT_EQ(top(), Task_Loop);
    const int u = MatchSetting_GetMainUser();
    klvwk.pad[app_wk.user_pad[u < 0 ? 0 : u]].pressed = 0xFFFFFFFFu;
    frame();
    klvwk.pad[app_wk.user_pad[u < 0 ? 0 : u]].pressed = 0;
    EXPECT_EQ(top(), Task_Out);
}

}  // namespace
