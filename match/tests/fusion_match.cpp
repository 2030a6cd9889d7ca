// Match characters found by character and player id, and fusion during a match on the sample
// disc's master data: the player-work forms that start, show, end and undo a fused form.
#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "app/data.h"
#include "app/savedata.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/match.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchply.h"
#include "platform/endian.h"

namespace {

class FusionMatchTest : public testing::Test {
protected:
    // One boot for both suites of this program.
    static void SetUpTestSuite() {
        static bool booted = false;
        if (booted) return;
        ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data());
        booted = true;
    }
    void SetUp() override {
        for (_PWORK& p : pwk) std::memset(static_cast<void*>(&p), 0, sizeof p);
    }
    static _PWORK* put(int slot, int pchr, int ply_id) {
        pwk[slot].pchr = s16(pchr);
        pwk[slot].ply_id = s16(ply_id);
        return &pwk[slot];
    }
};

// Character ids: home slots before away slots, works not in use never match, nothing outside
// slots 2..23. Player ids: only the side's own eleven slots, any side but 0 meaning the away ones.
TEST_F(FusionMatchTest, MatchCharactersByCharacterAndPlayerId) {
    put(1, 40, 900);   // the ball's slot
    put(24, 41, 901);  // past the players
    put(2, 50, 7);
    put(12, 51, 8);
    put(13, 51, 8);
    put(23, 52, 9);
    put(5, 0, 10);     // a free work that kept its player id
    put(16, 53, 7);
    struct KindCase {
        int kind, slot;  // -1: null
    } kinds[] = {{50, 2}, {51, 12}, {52, 23}, {53, 16}, {40, -1}, {41, -1}, {0, -1}, {-1, -1}};
    for (const KindCase& c : kinds) {
        _PWORK* want = c.slot < 0 ? nullptr : &pwk[c.slot];
        EXPECT_EQ(GetKindToPW(c.kind), want) << c.kind;
    }
    struct IdCase {
        int id, side, slot;
    } ids[] = {{7, 0, 2},  {7, 1, 16}, {7, 5, 16}, {8, 0, 12}, {8, 1, 13}, {9, 0, -1},
               {9, 1, 23}, {10, 0, -1}, {900, 0, -1}, {901, 1, -1}, {0, 0, -1}};
    for (const IdCase& c : ids) {
        _PWORK* want = c.slot < 0 ? nullptr : &pwk[c.slot];
        EXPECT_EQ(GetPLYIDToPW(c.id, c.side), want) << c.id << " side " << c.side;
    }
}

// ---- Fusion in the match ----

// Player 309 of team 20 (a form of 301, whose fusion rows he shares) on side 0, with fused forms
// 377 (slot 0) and 385 (slot 1) prepared, as the match character of his slot.
class FusedPlayer : public FusionMatchTest {
protected:
    void SetUp() override {
        FusionMatchTest::SetUp();
        std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
        MatchSetting_Init();
        MatchSetting_EntryPlayerForMatch(0, 20, 0);
        match_info = MATCH_INFO{};
        k = GetPLYIDToIndex(0, 309);
        ASSERT_GE(k, 0);
        ASSERT_LT(k, 11);
        d = &PlyDefSideList(0)[k];
        d->body_mdl = 5101;
        d->body_mdl2 = 5102;
        pw = put(2 + k, 1, 309);
        pw->side = 0, pw->team = 0, pw->team_no = u8(k), pw->ply_no = u8(k), pw->member = s8(k);
    }
    // The usable moves of the player as match information lists them.
    bool listed(int move) const {
        const s16* w = match_info.pl_waza[k];
        return std::find(w, w + 8, move) != w + 8;
    }
    int k = 0;
    PLAYER_DEF* d = nullptr;
    _PWORK* pw = nullptr;
};

// A fusion starts by slot (or by the current form's slot with -1), takes the form's technique and
// moves, and dresses the fused record in the entry's body; a slot without a form changes nothing.
TEST_F(FusedPlayer, FusionStartsBySlot) {
    struct Case {
        const char* what;
        int before_form;  // corv_ply_id before
        int slot;
        int form;         // 0: nothing happens
    } cases[] = {
        {"slot 0", 0, 0, 377},
        {"slot 1", 0, 1, 385},
        {"-1 keeps the current form", 385, -1, 385},
        {"-1 without a form: slot 0", 0, -1, 377},
        {"no slot 2", 0, 2, 0},
    };
    PLAYER_DEF* const m377 = GetPlayerDefMaster(377);
    PLAYER_DEF* const m385 = GetPlayerDefMaster(385);
    const s32 keep377 = m377->tech_bit, keep385 = m385->tech_bit;
    m377->tech_bit = 7;
    m385->tech_bit = 9;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        d->flags = d->flags | PLYDEF_CORV_OFF;
        d->corv_ply_id = s16(c.before_form);
        const PLAYER_DEF before = *d;
        PLAYER_DEF* fused = SetCorvalenPlayerDef(pw, c.slot);
        if (c.form == 0) {
            EXPECT_EQ(fused, nullptr);
            EXPECT_EQ(std::memcmp(&before, d, sizeof before), 0) << "the entry is untouched";
            continue;
        }
        const int slot = c.form == 377 ? 0 : 1;
        const CORVALEN_DATA* row = GetCorvalenData(309, slot);
        EXPECT_EQ(fused, MatchSetting_GetIDToCorvalenPlyDef(0, 309, c.form));
        ASSERT_NE(fused, nullptr);
        EXPECT_EQ(fused->body_mdl, 5101);
        EXPECT_EQ(fused->body_mdl2, 5102);
        EXPECT_EQ(u32(d->flags) & (PLYDEF_CORV_ON | PLYDEF_CORV_CHG | PLYDEF_CORV_OFF), PLYDEF_CORV_ON | PLYDEF_CORV_CHG);
        EXPECT_EQ(d->corv_ply_id, c.form);
        EXPECT_EQ(d->tech_bit, c.form == 377 ? 7 : 9);
        EXPECT_EQ(pw->corv_no, slot);
        EXPECT_TRUE(listed(row->corv_waza)) << "the fused move is usable at once";
        EXPECT_EQ(MI_chkCorvTime(pw), true);
    }
    m377->tech_bit = keep377;
    m385->tech_bit = keep385;
    // A character with no entry on its side: nothing, no crash.
    _PWORK* stranger = put(20, 2, 5);
    stranger->side = 1;
    EXPECT_EQ(SetCorvalenPlayerDef(stranger, 0), nullptr);
}

// Shown and undone: the faces and the gauge record follow the form, the end keeps the fused bit,
// and the undo gives back the player's own faces and match moves.
TEST_F(FusedPlayer, FusionShownEndedAndUndone) {
    const MATCH_SETTING_PLAYER* r = MatchSetting_GetPlayerInfo(0, 309);
    ASSERT_NE(r, nullptr);
    const PLAYER_DEF* own = GetPlayerDefMaster(309);
    const PLAYER_DEF* form = GetPlayerDefMaster(385);
    ASSERT_NE(SetCorvalenPlayerDef(pw, 1), nullptr);
    const int fmove = GetCorvalenData(309, 1)->corv_waza;
    SetCorvalenPlayerDef2(pw, 1);
    EXPECT_EQ(d->face_tex, form->face_tex);
    EXPECT_EQ(d->face_tex2, form->face_tex2);
    EXPECT_EQ(match_info.pl_info[0][k].corv_enable, 1);
    EXPECT_EQ(match_info.pl_info[0][k].velkor, GameParam(2061));

    ResetCorvalenPlayerDef(pw);
    EXPECT_EQ(u32(d->flags) & (PLYDEF_CORV_ON | PLYDEF_CORV_CHG | PLYDEF_CORV_OFF), PLYDEF_CORV_ON | PLYDEF_CORV_OFF)
        << "fused until the match ends";
    EXPECT_EQ(d->tech_bit, own->tech_bit);
    EXPECT_TRUE(listed(fmove)) << "the moves stay until the undo";

    ResetCorvalenPlayerDef2(pw);
    EXPECT_EQ(d->face_tex, own->face_tex);
    EXPECT_EQ(d->face_tex2, own->face_tex2);
    EXPECT_EQ(match_info.pl_info[0][k].corv_enable, 0);
    EXPECT_EQ(match_info.pl_info[0][k].velkor, 0);
    for (int w = 0; w < 16; w++) EXPECT_EQ(d->waza[w / 4][w % 4], r->waza[w / 4][w % 4]) << w;
    EXPECT_EQ(d->union_waza, r->union_waza);
    EXPECT_FALSE(listed(fmove));

    // The side form alone clears the gauge record of the entry.
    match_info.pl_info[0][d->entry_no].corv_enable = 1;
    match_info.pl_info[0][d->entry_no].velkor = 50;
    ResetCorvalenPlayerDef2(0, d);
    EXPECT_EQ(match_info.pl_info[0][d->entry_no].corv_enable, 0);
    EXPECT_EQ(match_info.pl_info[0][d->entry_no].velkor, 0);
}

// At the end of a match a fused entry gets its own faces and match moves back, and every entry of
// both sides loses its fusion and trance bits (the set-up bit included); other bits stay.
TEST_F(FusedPlayer, MatchEndTakesEveryFusionBack) {
    const MATCH_SETTING_PLAYER* r = MatchSetting_GetPlayerInfo(0, 309);
    ASSERT_NE(r, nullptr);
    const PLAYER_DEF* own = GetPlayerDefMaster(309);
    ASSERT_NE(SetCorvalenPlayerDef(pw, 1), nullptr);
    SetCorvalenPlayerDef2(pw, 1);
    PLAYER_DEF* other = &PlyDefSideList(1)[3];
    other->flags = u32(other->flags) | PLYDEF_CTRANCE | PLYDEF_CORV_SET | PLYDEF_WAZA407;
    ResetCorvalenMatchEnd();
    EXPECT_EQ(d->face_tex, own->face_tex);
    EXPECT_EQ(d->face_tex2, own->face_tex2);
    EXPECT_EQ(d->tech_bit, own->tech_bit);
    for (int w = 0; w < 16; w++) EXPECT_EQ(d->waza[w / 4][w % 4], r->waza[w / 4][w % 4]) << w;
    EXPECT_EQ(match_info.pl_info[0][d->entry_no].velkor, 0);
    for (int side = 0; side < 2; side++)
        for (int e = 0; e < 16; e++)
            EXPECT_EQ(u32(PlyDefSideList(side)[e].flags) & 0x0CF00000u, 0u) << side << " " << e;
    EXPECT_NE(u32(other->flags) & PLYDEF_WAZA407, 0u);
}

// The match program's teardown is where that happens in play: a fusion still on when the match
// ends is taken back by the program's last step.
TEST_F(FusedPlayer, TheMatchProgramsLastStepTakesTheFusionBack) {
    const PLAYER_DEF* own = GetPlayerDefMaster(309);
    ASSERT_NE(SetCorvalenPlayerDef(pw, 1), nullptr);
    SetCorvalenPlayerDef2(pw, 1);
    ASSERT_NE(u32(d->flags) & PLYDEF_CORV_ON, 0u);
    ASSERT_NE(d->face_tex, own->face_tex);
    mpprg_match(MAPPRG_CLEANUP);
    EXPECT_EQ(d->face_tex, own->face_tex);
    EXPECT_EQ(d->tech_bit, own->tech_bit);
    for (int side = 0; side < 2; side++)
        for (int e = 0; e < 16; e++)
            EXPECT_EQ(u32(PlyDefSideList(side)[e].flags) & 0x0CF00000u, 0u) << side << " " << e;
}

// Before a move a fused user gives the form up when its Velkor point does not exceed the move's
// cost word, and takes an ended form back when it does.
TEST_F(FusedPlayer, FusedFormGivenUpOrTakenBackBeforeAMove) {
    // Cost words 2647..2656 hold 110, 120, ... for the test.
    u8* gp = const_cast<u8*>(app_wk.game_param);
    u32 keep[10];
    for (int i = 0; i < 10; i++) {
        keep[i] = get_be32(gp + 4 * (2647 + i));
        put_be32(gp + 4 * (2647 + i), u32(110 + 10 * i));
    }
    struct Case {
        const char* what;
        s8 kind, level;
        s16 velkor;
        bool fused, ended;  // before
        bool given_up, taken_back;
    } cases[] = {
        {"shoot level 2 at its cost", 0, 2, 130, true, false, true, false},
        {"shoot level 2 above its cost", 0, 2, 131, true, false, false, false},
        {"union shoot", 0, 3, 140, true, false, true, false},
        {"offense", 1, 0, 150, true, false, true, false},
        {"offense above", 1, 0, 151, true, false, false, false},
        {"defense", 2, 0, 160, true, false, true, false},
        {"keeper level 1", 3, 1, 180, true, false, true, false},
        {"keeper level 3 costs nothing", 3, 3, 0, true, false, false, false},
        {"fusion costs nothing", 4, 0, 0, true, false, false, false},
        {"not fused", 0, 0, 0, false, false, false, false},
        {"ended, points enough: taken back", 1, 0, 151, true, true, false, true},
        {"ended, points short: stays ended", 1, 0, 150, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (c.fused) {
            ASSERT_NE(SetCorvalenPlayerDef(pw, 1), nullptr);
        }
        if (c.ended) ResetCorvalenPlayerDef(pw);
        match_info.pl_info[0][k].velkor = c.velkor;
        match_mgr.waza = QX_WAZA_DATA{};
        match_mgr.waza.kind = c.kind;
        match_mgr.waza.level = c.level;
        match_mgr.waza.flags = c.taken_back ? 0x2 : 0;
        EXPECT_EQ(check_ctrance_release_own(pw), c.given_up);
        EXPECT_EQ((match_mgr.waza.flags & 0x2) != 0, c.given_up);
        if (!c.fused) continue;
        const bool off = c.ended ? !c.taken_back : c.given_up;
        EXPECT_EQ((u32(d->flags) & PLYDEF_CORV_OFF) != 0, off);
        EXPECT_EQ((u32(d->flags) & PLYDEF_CORV_CHG) != 0, !off);
        EXPECT_EQ(d->corv_ply_id, 385) << "the form kept or taken back";
    }
    for (int i = 0; i < 10; i++) put_be32(gp + 4 * (2647 + i), keep[i]);
}

// ---- The sample teams ----

// The sample teams of the computer match and team 20 each start a fusion player whose entry is set
// up with every fused form prepared; the forms themselves play for no team.
TEST_F(FusionMatchTest, SampleTeamsStartAFusionPlayerWithHisForms) {
    std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
    MatchSetting_Init();
    for (int team : {3, 4, 20}) {
        SCOPED_TRACE(team);
        MatchSetting_EntryPlayerForMatch(0, team, 0);
        const PLAYER_DEF* list = PlyDefSideList(0);
        int fusers = 0;
        for (int k = 0; k < 11; k++) {
            const PLAYER_DEF& d = list[k];
            if (!(u32(d.flags) & PLYDEF_CORV_SET)) continue;
            fusers++;
            int forms = 0;
            for (int slot = 0; slot < 2; slot++) {
                const int form = GetCorvalenPlyID(d.ply_id, slot);
                if (form <= 0) continue;
                forms++;
                EXPECT_NE(MatchSetting_GetIDToCorvalenPlyDef(0, d.ply_id, form), nullptr) << form;
                ASSERT_NE(GetPlayerDefMaster(form), nullptr);
                EXPECT_EQ(GetPlayerDefMaster(form)->team_id, 0) << form << " is a fused form, not a team member";
            }
            EXPECT_EQ(forms, 2) << d.ply_id;
        }
        EXPECT_EQ(fusers, 1);
    }
}

// With the sample's words a growing fusion charge passes through every level in order, each for a
// while, well before the 600-frame cap: the shown charge, the ready fusion and the second form.
TEST_F(FusionMatchTest, SampleWordsGiveEveryFusionLevelInOrder) {
    std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
    MatchSetting_Init();
    MatchSetting_EntryPlayerForMatch(0, 3, 0);
    const int k = GetPLYIDToIndex(0, 301);
    ASSERT_GE(k, 0);
    ASSERT_LT(k, 11);
    PLAYER_DEF* d = &PlyDefSideList(0)[k];
    _PWORK* pw = put(2 + k, 1, 301);
    pw->side = 0, pw->team = 0, pw->team_no = u8(k), pw->ply_no = u8(k), pw->member = s8(k);
    struct Case {
        const char* what;
        u32 flags;
        std::vector<int> levels;
    } cases[] = {
        {"first form", 0, {-2, -1, 0}},
        {"second form", PLYDEF_CORV_LV, {-2, -1, 1}},
        {"either form", PLYDEF_CORV_LV | PLYDEF_CORV_STAGE2, {-2, -1, 0, 1}},
    };
    const u32 keep = u32(d->flags);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d->flags = (keep & ~(PLYDEF_CORV_LV | PLYDEF_CORV_STAGE2)) | c.flags;
        std::vector<int> seen;
        std::vector<int> span;
        for (int f = 0; f <= 600; f++) {
            pw->corv_power = f32(f);
            const int lv = MP_getCorvLevel(pw);
            if (seen.empty() || seen.back() != lv) {
                seen.push_back(lv);
                span.push_back(0);
            }
            span.back()++;
        }
        EXPECT_EQ(seen, c.levels);
        for (size_t i = 0; i + 1 < span.size(); i++) EXPECT_GE(span[i], 30) << "level " << seen[i] << " lasts half a second";
    }
    d->flags = keep;
}

}  // namespace

namespace {

// Player 192 of team 12 (a bench player) on side 0, fused at his second slot: the form brings two
// moves, the second of them (407) only for a definition that has earned it.
class FusedBenchPlayer : public FusionMatchTest {
protected:
    void SetUp() override {
        FusionMatchTest::SetUp();
        std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
        MatchSetting_Init();
        MatchSetting_EntryPlayerForMatch(0, 12, 0);
        match_info = MATCH_INFO{};
        k = GetPLYIDToIndex(0, 192);
        ASSERT_GE(k, 0);
        d = &PlyDefSideList(0)[k];
        pw = put(2 + 5, 1, 192);
        pw->side = 0, pw->team = 0, pw->team_no = 5, pw->ply_no = 5, pw->member = s8(k);
    }
    int k = 0;
    PLAYER_DEF* d = nullptr;
    _PWORK* pw = nullptr;
};

TEST_F(FusedBenchPlayer, SecondFormUsesBothMovesAndTheMatchEndRestoresHim) {
    const MATCH_SETTING_PLAYER* r = MatchSetting_GetPlayerInfo(0, 192);
    ASSERT_NE(r, nullptr);
    const PLAYER_DEF* own = GetPlayerDefMaster(192);
    const PLAYER_DEF* form = GetPlayerDefMaster(389);
    const CORVALEN_DATA* row = GetCorvalenData(192, 1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->corv_waza, 210);
    EXPECT_EQ(row->corv_waza2, 407);
    const auto holds = [&](int move) {
        if (d->union_waza == move) return true;
        for (const auto& kind : d->waza)
            for (s16 w : kind)
                if (w == move) return true;
        return false;
    };
    for (bool earned : {false, true}) {
        SCOPED_TRACE(earned ? "407 earned" : "407 not earned");
        SetUp();
        if (earned) d->flags = u32(d->flags) | PLYDEF_WAZA407;
        SetCorvalenPlayerDef(pw, 1);
        SetCorvalenPlayerDef2(pw, 1);
        EXPECT_EQ(d->corv_ply_id, 389);
        EXPECT_TRUE(holds(210));
        EXPECT_EQ(holds(407), earned);
        EXPECT_EQ(d->face_tex, form->face_tex);
        EXPECT_EQ(d->face_tex2, form->face_tex2);
        EXPECT_EQ(match_info.pl_info[0][d->entry_no].corv_enable, 1);

        d->flags = u32(d->flags) | PLYDEF_CTRANCE;
        ResetCorvalenMatchEnd();
        EXPECT_EQ(d->face_tex, own->face_tex);
        EXPECT_EQ(d->face_tex2, own->face_tex2);
        for (int w = 0; w < 16; w++) EXPECT_EQ(d->waza[w / 4][w % 4], r->waza[w / 4][w % 4]) << w;
        EXPECT_EQ(d->union_waza, r->union_waza);
        EXPECT_FALSE(holds(210));
        EXPECT_EQ(u32(d->flags) & 0x00F00000u, 0u);
        EXPECT_EQ(u32(d->flags) & 0x0C000000u, 0u);
        EXPECT_EQ(match_info.pl_info[0][d->entry_no].corv_enable, 0);
    }
}

}  // namespace
