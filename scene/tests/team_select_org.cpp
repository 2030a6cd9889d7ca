// Team select's own teams: another save slot's club team copied into a record, a team read from a
// Wii Remote's memory, their checks, and the exhibition that plays them (pictures in build/shots/).
#include <filesystem>

#include "app/pad_mem.h"
#include "app/tests/disc_files.h"
#include "library/tests/lib_testing.h"
#include "match/PlayerDef.h"
#include "menu/MenuTeamSelectQX.h"
#include "menu/MenuTeamSelectQX_local.h"
#include "platform/host/present.h"
#include "platform/nand/nand_host.h"
#include "platform/os/os_host.h"
#include "platform/wpad/wpad.h"
#include "platform/wpad/wpad_host.h"
#include "scene/tests/exhibition_testing.h"
#include "ui/Popup.h"
#include "platform/testing/test_tree.h"

namespace {

using namespace exhibitiontest;
using TEAMSELECT_QX::gpMenuTeamSelectQX_Work;

// The title is spelled out as 16-bit units and ends in a 0 unit, which marks its length, as only
// the pointer goes to WPADSetGameTitleUtf16 in remote_with.
const u16 kTitle[] = {u'F', u'o', u'o', u't', u'b', u'a', u'l', u'l', u' ', u'C', u'l', u'u', u'b', 0};

// A club team in a user slot: eleven players of the master data on the formation's positions,
// their move settings, bonds between them and item stocks.
void fixture_slot(int slot, int team, const char* name) {
    SAVEDATA_USR& u = g_Savedata.usr[slot];
    // What is not set below stays zero, so members 11 and up have player id 0 and count as empty
    // places in the copy.
    std::memset(&u, 0, sizeof u);
    u.marker = SAVEDATA_USR_MARKER;
    std::snprintf(u.team_name, sizeof u.team_name, "%s", name);
    std::snprintf(u.user_name, sizeof u.user_name, "USER%d", slot);
    u.emblem = s16(team);
    // The head is written straight over the start of u.team; the copy test later compares 336
    // bytes from that same place.
    SV_TEAM_HEAD& h = *reinterpret_cast<SV_TEAM_HEAD*>(&u.team);
    h.uniform = 0;
    h.team_id = s16(team);
    h.formation = 0;
    for (int k = 0; k < 11; k++) {
        // Ids run 20, 23, 26 up to 50, so a player's id never equals his member number and a
        // mix-up of the two shows in the tests. Member 4, for example, is id 32 with flag 0x104.
        const int p = 20 + 3 * k;
        h.entry[k].ply_id = p;
        h.entry[k].position = k;
        u.player[p].flag = u32(0x100 + k);
        u.player[p].awake_lv = k % 4;
        for (int b = 0; b < 17; b++) u.player[p].param[b] = u8(k + b);
        for (int m = 0; m < 17; m++) u.wazaset[p][m] = s16(m == 0 ? k + 1 : 0);
    }
    // Each pair is written once, with the lower member first. The level is 0x100 plus a number
    // from 1 to 100, so its low byte alone still tells most pairs apart and fits a signed byte:
    // members 3 and 5 give 0x100 + 35.
    for (int a = 0; a < 11; a++)
        for (int b = a + 1; b < 11; b++)
            u.kizuna[Savedata_getPlayeData_KizunaIndex(20 + 3 * a, 20 + 3 * b)].level = s16(0x100 + 10 * a + b);
    for (int i = 0; i < 32; i++) u.item[i] = s8(i % 5);
}

// Gives each test its own NAND directory, no remotes and empty save slots, on top of the
// exhibition run. The helpers drive the screens by waiting for a state first and pressing only
// then, since a press during an animation could be lost.
class OrgTeam : public ExhibitionRun {
protected:
    void SetUp() override {
        ExhibitionRun::SetUp();
        // Kept before the assert below, which can leave SetUp early; TearDown runs even then and
        // puts this root back.
        oldRoot = NANDHostGetRoot();
        // A writable array, because mkdtemp replaces the X's in place.
        char tmpl[] = "/tmp/tsorgXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        NANDHostSetRoot(root);
        WPADHostReset();
        std::memset(&g_Savedata.usr[0], 0, sizeof(SAVEDATA_USR) * SAVEDATA_SLOTS);
    }
    void TearDown() override {
        // The exhibition ends first, while the remotes, the NAND directory and the slots it may
        // use are still there.
        ExhibitionRun::TearDown();
        WPADHostReset();
        NANDHostSetRoot(oldRoot);
        // Deleted only after the host points back at the old root.
        std::filesystem::remove_all(root);
        std::memset(&g_Savedata.usr[0], 0, sizeof(SAVEDATA_USR) * SAVEDATA_SLOTS);
    }
    static MenuTeamSelectQX_WORK* ts() { return gpMenuTeamSelectQX_Work; }
    // The pointer is tested before anything is read through it, and the task stack for being empty
    // before its top entry is looked up. Polling this is therefore fine before the screen exists.
    static bool select_ready() {
        return ts() != nullptr && (ts()->flags & TSQX_SELECTING) && HelpBar_IsDisp() && !ts()->task.IsEmpty() &&
               ts()->task.entries[ts()->task.top].step == TEAMSELECT_QX::task_Loop;
    }
    // The cursor has stopped once its shown position equals its target on both axes.
    static bool at_rest(int side) {
        const MenuTeamSelectQX_SIDE& s = ts()->side[side];
        return s.csrX.cur == s.csrX.trg && s.csrY.cur == s.csrY.trg;
    }
    // The second frame has no button down, so two calls with the same button count as two separate
    // presses.
    void press(int ctrl, u32 b) {
        u32 p[4] = {};
        p[ctrl] = b;
        frame(p[0], p[1], p[2], p[3]);
        frame();
    }
    // Moves a side's cursor to a cell of the nine-column grid, rows first, then columns. The
    // direction is worked out anew from the real cursor before every press, and 60 presses are the
    // limit.
    void walk(int side, int cell) {
        for (int n = 0; n < 60 && ts()->side[side].nCursor != cell; n++) {
            ASSERT_TRUE(until([&] { return at_rest(side); }, 200));
            const int c = ts()->side[side].nCursor;
            // The row is cell / 9 and the column cell % 9. From cell 0 to cell 20 that means down
            // while the row is below 2, then right while the column is below 2.
            const u32 d = c / 9 < cell / 9 ? PAD_DOWN : c / 9 > cell / 9 ? PAD_UP : c % 9 < cell % 9 ? PAD_RIGHT : PAD_LEFT;
            // The press comes from the controller that steers this side, which need not have the
            // side's number.
            press(ts()->side[side].nInputUser, d);
        }
        ASSERT_EQ(ts()->side[side].nCursor, cell);
        ASSERT_TRUE(until([&] { return at_rest(side); }, 200));
    }
    static void shot(const char* name) {
        disctest::endSprites();
        int w = 0, h = 0;
        std::vector<u8> rgb = libtest::renderRGB(w, h);
        const std::filesystem::path dir = std::filesystem::path(GAME_BINARY_DIR) / "shots";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(hostWritePng((dir / name).string(), rgb.data(), w, h));
    }
    // Reads gpPairingWork without a check, so the caller must know that it is set; pair_alone
    // tests it earlier in the same condition.
    static bool icons_rest() {
        for (const PAIRING::ICON& ic : PAIRING::gpPairingWork->icon)
            if (ic.nState == PAIRING::ICON_ANIMATING) return false;
        return true;
    }
    // Takes controller 0 alone through the pairing screen: left to a side, A to decide, then A
    // again on the pop-up once it is fully open.
    void pair_alone() {
        using PAIRING::gpPairingWork;
        ASSERT_TRUE(until([] {
            return gpPairingWork != nullptr && (gpPairingWork->flags & PAIRING::PF_ICONS) && HelpBar_IsDisp() &&
                   gpPairingWork->task.entries[gpPairingWork->task.top].step == PAIRING::pairing_Loop && icons_rest();
        }));
        press(0, PAD_LEFT);
        ASSERT_TRUE(until(icons_rest, 200));
        press(0, A);
        ASSERT_TRUE(until([] { return gpPairingWork->pDecide->sPhase == cPopup::PHASE_OPEN; }, 400));
        press(0, A);
    }
    // A remote on channel c holding a record.
    void remote_with(int c, const SAVEDATA_RIM& r) {
        // The remote is connected before the title is set and the record written. No callback
        // reports the end of the write, so the polls at the end give the host time to carry it
        // out.
        WPADHostState s;
        s.connected = true;
        WPADHostSetState(c, s);
        app_wk.user_contype[c] = 1;
        WPADSetGameTitleUtf16(kTitle);
        WPADWriteGameData(c, &r, SAVEDATA_RIM_SIZE, 0, nullptr);
        for (int i = 0; i < 10; i++) OSHostPoll();
    }
    std::string root, oldRoot;
};

// Checks the copy against the values fixture_slot derives from the member number, plus one bad
// member added by hand.
TEST_F(OrgTeam, CopyOfASaveSlotFillsTheRecordWithoutVersionOrCheckWords) {
    const int team = TEAMSELECT_QX::ListTeam(2);
    fixture_slot(2, team, "SLOT TWO FC");
    g_Savedata.usr[2].team.member[13].player = 9999;  // an id outside the player table
    static SAVEDATA_RIM rim;
    std::memset(&rim, 0, sizeof rim);
    const u32 top = app_wk.gwork_top;
    TEAMSELECT_QX::copyWiiSavedata(2, &rim);
    EXPECT_EQ(app_wk.gwork_top, top) << "the slot's buffer goes with the mark";
    const RIM_TEAM& rt = *reinterpret_cast<const RIM_TEAM*>(rim.team);
    const SAVEDATA_USR& u = g_Savedata.usr[2];
    EXPECT_EQ(std::memcmp(rt.head, &u.team, 336), 0);
    EXPECT_EQ(std::memcmp(rt.item, u.item, 32), 0);
    EXPECT_STREQ(rt.team_name, "SLOT TWO FC");
    EXPECT_EQ(rt.emblem, team);
    // members 3 and 5: the pair's bond level 0x100 + 35 has the low byte 35, both ways
    EXPECT_EQ(rt.kizuna[3][5], s8(35));
    EXPECT_EQ(rt.kizuna[5][3], s8(35));
    EXPECT_EQ(rt.kizuna[3][3], 0) << "none toward himself";
    EXPECT_EQ(rt.kizuna[3][12], 0) << "no member 12";
    EXPECT_EQ(rt.kizuna[13][0], 0) << "an id outside the table has no bonds";
    // The player records are packed without the empty members, while the bonds above are indexed
    // by member number. Both agree for member 4: param[16] is 4 + 16 = 20 and the first move 4 + 1
    // = 5.
    EXPECT_EQ(u32(rt.player[4].mode_flags), 0x104u);
    EXPECT_EQ(rt.player[4].param[16], 20);
    EXPECT_EQ(rt.player[4].waza[0], 5);
    EXPECT_EQ(rt.player[6].awake_level, 2);
    EXPECT_EQ(u32(rt.player[11].mode_flags), 0u) << "member 13 (entry 11: members 11 and 12 are empty) has no record";
    EXPECT_EQ(u32(rim.version), 0u);
    EXPECT_EQ(u32(rim.sum), 0u);
    EXPECT_EQ(u32(rim.mix), 0u);
    EXPECT_FALSE(TEAMSELECT_QX::ChkOrgTeam(&rim)) << "member 13's id is no player";
}

// Starts from a record that passes and spoils one thing at a time.
TEST_F(OrgTeam, RecordChecksRefuseAnEmblemOutsideTheTablesAndTheMatchSettingsFaults) {
    fixture_slot(0, TEAMSELECT_QX::ListTeam(0), "OK");
    static SAVEDATA_RIM good;
    TEAMSELECT_QX::copyWiiSavedata(0, &good);
    // Without this the refusals below would prove nothing, as the record might fail for another
    // reason.
    ASSERT_TRUE(TEAMSELECT_QX::ChkOrgTeam(&good));
    struct Case {
        const char* what;
        void (*spoil)(RIM_TEAM&);
    };
    const Case cases[] = {
        {"emblem 120", [](RIM_TEAM& t) { t.emblem = 120; }},
        {"emblem -1", [](RIM_TEAM& t) { t.emblem = -1; }},
        {"emblem past the picture table", [](RIM_TEAM& t) { t.emblem = s16(app_wk.team_pic_num); }},
        {"formation", [](RIM_TEAM& t) { reinterpret_cast<SV_TEAM_HEAD*>(t.head)->formation = 999; }},
        {"player id", [](RIM_TEAM& t) { reinterpret_cast<SV_TEAM_HEAD*>(t.head)->entry[0].ply_id = 100000; }},
        {"item stock", [](RIM_TEAM& t) { t.item[0] = -3; }},
    };
    for (const Case& c : cases) {
        static SAVEDATA_RIM bad;
        // A fresh copy for each case, so that one fault cannot hide behind the one before.
        bad = good;
        c.spoil(*reinterpret_cast<RIM_TEAM*>(bad.team));
        EXPECT_FALSE(TEAMSELECT_QX::ChkOrgTeam(&bad)) << c.what;
    }
}

// Side 1, played by the computer, is given the team on controller 1's remote: the remote list reads
// every remote, offers channel 1, the dialog confirms and the match setting gets the record with
// source byte 2.
TEST_F(OrgTeam, ExhibitionSideOnePlaysAFixtureRemoteTeam) {
    const int team = TEAMSELECT_QX::ListTeam(5);
    fixture_slot(3, team, "REMOTE UTD");
    static SAVEDATA_RIM rim;
    std::memset(&rim, 0, sizeof rim);
    TEAMSELECT_QX::copyWiiSavedata(3, &rim);
    // The slot is emptied after the copy, so the team can reach the match only through the remote.
    std::memset(&g_Savedata.usr[3], 0, sizeof(SAVEDATA_USR));
    rim.version = SAVEDATA_RIM_VERSION;
    // The copy leaves the version and check words alone, so the test fills them in, the check
    // last, over the finished record.
    PADMEM_SetCheck(&rim);
    remote_with(1, rim);
    fakes("S");
    fake().codes = {-1};
    start(0);
    ASSERT_NO_FATAL_FAILURE(pair_alone());
    ASSERT_TRUE(until(select_ready));
    walk(0, 3);
    press(0, A);
    ASSERT_TRUE(until([] { return (ts()->flags & TSQX_COM_SELECTING) != 0; }, 100));
    // Controller 0 has decided its own side and now steers the computer's cursor, which is why the
    // presses below still come from controller 0.
    walk(1, TSQX_CELL_REMOTE);
    press(0, A);
    EXPECT_EQ(ts()->side[1].cState, TSQX_REMOTE);
    // the list reads every remote at once, the screen frozen meanwhile
    // the remotes answer through the host's poll, as the frame loop runs it
    ASSERT_TRUE(until([] { OSHostPoll(); return ts()->side[1].bInRemote && !(ts()->flags & TSQX_REMOTE_ACCESS) && ts()->remote[1].bConnected; }, 600))
        << int(ts()->side[1].bInRemote) << " " << std::hex << ts()->flags << " sub " << int(ts()->side[1].bSub) << " st " << int(ts()->side[1].cState);
    EXPECT_EQ(ts()->remote[1].bTeam, 1);
    EXPECT_EQ(ts()->remote[0].bTeam, 0);
    EXPECT_EQ(ts()->side[1].cListCursor, 0) << "taken as the list opened, before the read";
    press(0, A);
    EXPECT_EQ(TEAMSELECT_QX::g_nLastSe, TEAMSELECT_QX::SE_BAD) << "channel 0 holds no team";
    press(0, PAD_RIGHT);
    EXPECT_EQ(ts()->side[1].cListCursor, 1);
    press(0, A);
    ASSERT_TRUE(until([] { return (ts()->side[1].bSub & 0x10) != 0; }, 100));
    EXPECT_STREQ(ts()->side[1].pOrgName, "REMOTE UTD");
    for (int i = 0; i < 4; i++) frame();
    shot("teamselect_remote_dialog.png");
    press(0, A);
    ASSERT_TRUE(until([] { return ts()->side[1].bSub == 0 && ts()->side[1].cState == TSQX_REMOTE && ts()->pDecidePopup->sPhase == cPopup::PHASE_OPEN; }, 600))
        << int(ts()->side[1].bSub) << " st " << int(ts()->side[1].cState) << " ok " << int(ts()->side[1].bLoadOk) << " se " << TEAMSELECT_QX::g_nLastSe
        << " ph " << ts()->pDecidePopup->sPhase << " fl " << std::hex << ts()->flags;
    press(0, A);
    ASSERT_TRUE(until([] { return !fake().log.empty(); }));
    const MATCH_SETTING_TEAM& t1 = match_setting.team[1];
    EXPECT_EQ(t1.saved_team, 2);
    EXPECT_STREQ(t1.team_name, "REMOTE UTD");
    // Id 20 is the fixture's member 0.
    EXPECT_EQ(t1.player[0].ply_id, 20);
    EXPECT_EQ(match_setting.team[0].team_id, TEAMSELECT_QX::ListTeam(3));
}

// The save-slot list with slots 0 and 2 in use: the cursor skips slot 1 both ways, a wrap needs a
// new press, the second choice of the dialog returns to the list and cancel gives the grid back.
TEST_F(OrgTeam, SaveSlotListSkipsUnusedSlotsAndCancelReturnsToTheGrid) {
    // Slot 1 stays unused because SetUp has cleared all the slots.
    fixture_slot(0, TEAMSELECT_QX::ListTeam(1), "ZERO");
    fixture_slot(2, TEAMSELECT_QX::ListTeam(2), "TWO");
    fakes("S");
    start(0);
    ASSERT_NO_FATAL_FAILURE(pair_alone());
    ASSERT_TRUE(until(select_ready));
    walk(0, TSQX_CELL_SAVE);
    press(0, A);
    MenuTeamSelectQX_SIDE& s = ts()->side[0];
    ASSERT_TRUE(until([&] { return s.bSub == 1 && !s.pTask->IsEmpty() && s.pTask->entries[s.pTask->top].step == TEAMSELECT_QX::task_side_OrgWiiLoop; }, 200));
    EXPECT_EQ(s.cListCursor, 0);
    press(0, PAD_DOWN);
    EXPECT_EQ(s.cListCursor, 2) << "slot 1 skipped";
    // held down: the repeat alone does not wrap
    klvwk.pad[0].repeat = PAD_DOWN;
    // With the repeat set but no new press, the program is run directly, since press() would make
    // it a new press.
    klvwk.pad[0].pressed = 0;
    mpprg_exhibition(MAPPRG_EXEC);
    EXPECT_EQ(s.cListCursor, 2);
    press(0, PAD_DOWN);
    EXPECT_EQ(s.cListCursor, 0) << "a new press wraps";
    press(0, PAD_UP);
    EXPECT_EQ(s.cListCursor, 2);
    // the dialog's second choice: back to the list
    press(0, A);
    ASSERT_TRUE(until([&] { return (s.bSub & 0x10) != 0; }, 100));
    EXPECT_STREQ(s.pOrgName, "TWO");
    // Down moves to the second choice; the later confirmation presses A without moving and so
    // takes the first.
    press(0, PAD_DOWN);
    press(0, A);
    ASSERT_TRUE(until([&] { return s.bSub == 1 && s.pTask->entries[s.pTask->top].step == TEAMSELECT_QX::task_side_OrgWiiLoop; }, 200));
    press(0, B);
    ASSERT_TRUE(until([&] { return s.bSub == 0 && s.cState == TSQX_CHOOSING; }, 200));
    EXPECT_EQ(s.nCursor, TSQX_CELL_SAVE);
    // chosen for real this time
    press(0, A);
    ASSERT_TRUE(until([&] { return s.bSub == 1 && s.pTask->entries[s.pTask->top].step == TEAMSELECT_QX::task_side_OrgWiiLoop; }, 200));
    EXPECT_EQ(s.cListCursor, 2) << "the list cursor is kept";
    press(0, A);
    ASSERT_TRUE(until([&] { return (s.bSub & 0x10) != 0; }, 100));
    press(0, A);
    ASSERT_TRUE(until([&] { return s.bSub == 0 && s.cState == TSQX_SAVED; }, 300))
        << int(s.bSub) << " " << int(s.cState) << " " << int(s.bLoadOk) << " se " << TEAMSELECT_QX::g_nLastSe;
    // The chosen slot's record has been copied into the side's own work, which is where the name
    // is read from.
    const RIM_TEAM& rt = *reinterpret_cast<const RIM_TEAM*>(s.org.team);
    EXPECT_STREQ(rt.team_name, "TWO");
}

}  // namespace
