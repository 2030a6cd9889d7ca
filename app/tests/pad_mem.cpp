// Wii Remote memory task: the team record's layout and check words against hand-written bytes, saving with
// the plain and the overwrite question, writes that read back different, transient failures and
// loading the records of every remote.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "app/nc6uty.h"
#include "app/pad_mem.h"
#include "app/savedata.h"
#include "clubroom/clubroom.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "library/wii_pad.h"
#include "platform/addr.h"
#include "platform/host/faults.h"
#include "platform/nand/nand_host.h"
#include "platform/os/os_host.h"
#include "platform/wpad/wpad.h"
#include "platform/wpad/wpad_host.h"
#include "ui/SprAnim.h"

namespace {

using namespace PADMEMTASK;

TEST(TeamRecord, CheckWordsCoverBytes16To1939) {
    static SAVEDATA_RIM rim;
    std::memset(&rim, 0, sizeof rim);
    rim.version = SAVEDATA_RIM_VERSION;
    u8* b = reinterpret_cast<u8*>(&rim);
    b[16] = 1;
    b[17] = 2;
    b[12] = 0x77;  // before byte 16: not covered
    PADMEM_SetCheck(&rim);
    const u8 want[] = {0x4B, 0x4C, 0x56, 0x34, 0x53, 0x4F, 0x43, 0x45, 0, 0, 0, 0x12};
    EXPECT_EQ(std::memcmp(b, want, sizeof want), 0);
    EXPECT_TRUE(PADMEM_IsValid(&rim, true));
    b[1939] ^= 1;
    EXPECT_FALSE(PADMEM_IsValid(&rim, false));
    b[1939] ^= 1;
    b[12] = 0;
    EXPECT_TRUE(PADMEM_IsValid(&rim, true));
    rim.version = 17;
    EXPECT_TRUE(PADMEM_IsValid(&rim, false));
    EXPECT_FALSE(PADMEM_IsValid(&rim, true));
}

// The club team packed into a record: every byte from the version on against a hand-written image.
// Member slot 1 is empty, so slot 2's player takes the second entry while his bonds keep row 2.
TEST(TeamRecord, SetRimDataPacksTheClubTeamAtTheRecordsOffsets) {
    SAVEDATA_USR& u = g_Savedata_Usr;
    std::memset(static_cast<void*>(&u), 0, sizeof u);
    std::memcpy(u.team_name, "ABC", 4);
    u.team.head0 = 1;
    u.team.emblem = 7;
    u.team.formation = 3;
    u.team.manager = 196;
    u.team.coach = 203;
    u.team.member[0].player = 20;
    u.team.member[0].flags = 0x2000;
    u.team.member[2].player = 25;
    u.player[20].flag = 0x11223344u;
    u.player[20].tp_exp = 0x01020304;
    u.player[20].param[0] = 0xAA;
    u.player[20].awake_lv = 2;
    u.player[20].awake_exp = 0x0506;
    u.player[20].waza_ex[0] = 0x7777;  // past the 44 bytes an entry carries
    u.player[25].param[16] = 0xBB;
    u.wazaset[20][0] = 0x0102;
    u.wazaset[20][16] = 0x0304;
    u.wazaset[25][0] = 0x0A0B;
    Savedata_getPlayeData_KizunaData(20, 25)->level = 0x0123;
    u.emblem = 0x42;
    u.item[0] = 5;
    u.item[31] = 9;
    static SAVEDATA_RIM rim;
    std::memset(&rim, 0xEE, sizeof rim);
    SetRimData(&rim, -1);

    struct Bytes {
        int at;
        std::vector<u8> v;
    };
    const Bytes want[] = {
        {8, {0, 0, 0, 18}},                        // version
        {12, {'A', 'B', 'C'}},                     // team name
        {32, {0, 1, 0, 7, 0, 0, 0, 3}},            // kit choice, uniform team, formation
        {40, {0, 0, 0, 196, 0, 0, 0, 203}},        // manager, coach
        {48, {0, 0, 0, 20}},                       // member 0's player
        {64, {0, 0, 0x20, 0}},                     // and his flags
        {88, {0, 0, 0, 25}},                       // member 2's player
        {368, {0x11, 0x22, 0x33, 0x44, 1, 2, 3, 4, 0xAA}},  // entry 0: flag word, TP experience, parameters
        {404, {0, 0, 0, 2, 0, 0, 5, 6}},           // awakening level and experience
        {412, {1, 2}},                             // move setting: the first move ...
        {444, {3, 4}},                             // ... and the union move
        {448 + 24, {0xBB}},                        // entry 1 (member 2): the last parameter byte
        {448 + 44, {0x0A, 0x0B}},                  // and his first move
        {0x670, {0, 0x42}},                        // emblem
        {1650 + 2, {0x23}},                        // bonds of slots 0 and 2, low byte
        {1650 + 2 * 16, {0x23}},
        {0x772, {5}},                              // item counts
        {0x772 + 31, {9}},
    };
    u8 image[SAVEDATA_RIM_SIZE] = {};
    for (const Bytes& b : want) std::memcpy(image + b.at, b.v.data(), b.v.size());
    const u8* got = reinterpret_cast<const u8*>(&rim);
    for (u32 i = 8; i < SAVEDATA_RIM_SIZE; i++) EXPECT_EQ(got[i], image[i]) << "byte " << i;
    EXPECT_TRUE(PADMEM_IsValid(&rim, true));

    // A favourite line-up: its own team block, the user's name, emblem and items.
    u.favorite[1].data.team.formation = 9;
    u.favorite[1].data.team.member[0].player = 25;
    SetRimData(&rim, 1);
    EXPECT_EQ(got[36 + 3], 9);
    EXPECT_EQ(got[48 + 3], 25);
    EXPECT_EQ(got[368 + 24], 0xBB) << "entry 0 is now player 25";
    EXPECT_EQ(got[0x670 + 1], 0x42);
    EXPECT_TRUE(PADMEM_IsValid(&rim, true));
}

class PadMem : public testing::Test {
protected:
    static void SetUpTestSuite() {
        OSInit();
        static bool heaps = klvInitMem() != 0;
        ASSERT_TRUE(heaps);
    }
    void SetUp() override {
        pool = static_cast<u8*>(klvMemGet(0x40000, 64, 1));
        ASSERT_NE(pool, nullptr);
        app_wk.gwork_base = app_wk.gwork_top = app_wk.gwork_reset = klvAddr(pool);
        app_wk.gwork_end = app_wk.gwork_base + 0x40000;
        app_wk.gwork_sp = 32;
        char tmpl[] = "/tmp/padmemXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        NANDHostSetRoot(root);
        hostFaultsClearAll();
        WPADHostReset();
        for (int c = 0; c < 4; c++) connect(c, c == 0 ? 1 : -1);
        klvwk.frame_step = 32;
        klvwk.frames_f = 1.0f;
        std::memset(&klvwk.pad[0], 0, sizeof klvwk.pad[0]);
        Padmemtask_Init();
        std::memset(&rec, 0, sizeof rec);
        rec.version = SAVEDATA_RIM_VERSION;
        for (int i = 0; i < 100; i++) rec.team[i] = u8(i * 3 + 1);
        PADMEM_SetCheck(&rec);
    }
    void TearDown() override {
        Padmemtask_Term();
        hostFaultsClearAll();
        WPADHostReset();
        klvMemFree(pool);
        std::system(("rm -rf " + root).c_str());
    }
    // A remote on the channel (kind >= 0 as the application sees it; 3 a GameCube controller).
    void connect(int c, s32 kind) {
        WPADHostState s;
        s.connected = kind >= 0 && kind != 3;
        WPADHostSetState(c, s);
        app_wk.user_contype[c] = kind;
    }
    // Runs frames until the current popup is `want` and takes input (or the task ends).
    bool until_popup(int want, int frames = 600) {
        for (int i = 0; i < frames; i++) {
            if (mpPadMemWork->popup == mpPadMemWork->pop[want] && mpPadMemWork->popup->sPhase == cPopup::PHASE_OPEN) return true;
            if (!Padmemtask_Exec()) return false;
            OSHostPoll();
        }
        return false;
    }
    // Decides the popup's line under the cursor (A), moving down `down` lines first.
    void answer(int down = 0) {
        for (int i = 0; i < down; i++) press(PAD_DOWN);
        press(appButtonMask(BTN_OK, wiiConGetExtension(0)));
    }
    void press(u32 bit) {
        klvwk.pad[0].pressed = bit;
        klvwk.pad[0].repeat = bit;
        Padmemtask_Exec();
        klvwk.pad[0].pressed = klvwk.pad[0].repeat = 0;
    }
    int finish(int frames = 600) {
        int i = 0;
        while (Padmemtask_Exec() && i++ < frames) OSHostPoll();
        return i;
    }
    std::vector<u8> stored(int c) {
        std::vector<u8> got(SAVEDATA_RIM_SIZE);
        s32 res = 99;
        static s32* out;
        out = &res;
        WPADReadGameData(c, got.data(), u16(got.size()), 0, [](s32, s32 r) { *out = r; });
        for (int i = 0; i < 10 && res == 99; i++) OSHostPoll();
        if (res != 0) got.clear();
        return got;
    }
    void put(int c, const SAVEDATA_RIM& r, const u16* title) {
        WPADSetGameTitleUtf16(title);
        WPADWriteGameData(c, &r, SAVEDATA_RIM_SIZE, 0, nullptr);
        for (int i = 0; i < 10; i++) OSHostPoll();
    }
    u8* pool = nullptr;
    std::string root;
    SAVEDATA_RIM rec;
};

const u16 kOtherTitle[] = {u'X', 0};
const u16 kOurTitle[] = {u'F', u'o', u'o', u't', u'b', u'a', u'l', u'l', u' ', u'C', u'l', u'u', u'b', 0};

TEST_F(PadMem, SavesAfterThePlainOrTheOverwriteQuestion) {
    for (bool other : {false, true}) {
        if (other) put(0, rec, kOtherTitle);
        Padmemtask_StartSave(0, &rec, SAVEDATA_RIM_SIZE);
        Padmemtask_Exec();
        EXPECT_TRUE(Padmemtask_IsAccess()) << "the remote is being read";
        ASSERT_TRUE(until_popup(other ? POP_OVERCONF : POP_SAVECONF)) << other;
        answer();
        ASSERT_TRUE(until_popup(POP_SAVED)) << other;
        answer();
        finish();
        EXPECT_FALSE(Padmemtask_IsAccess());
        std::vector<u8> got = stored(0);
        ASSERT_EQ(got.size(), SAVEDATA_RIM_SIZE);
        EXPECT_EQ(std::memcmp(got.data(), &rec, SAVEDATA_RIM_SIZE), 0);
    }
    // "no" writes nothing
    std::memset(rec.team, 9, 10);
    PADMEM_SetCheck(&rec);
    Padmemtask_StartSave(0, &rec, SAVEDATA_RIM_SIZE);
    ASSERT_TRUE(until_popup(POP_SAVECONF));
    answer(1);
    finish();
    EXPECT_NE(std::memcmp(stored(0).data(), &rec, SAVEDATA_RIM_SIZE), 0);
}

TEST_F(PadMem, AWriteThatReadsBackDifferentIsWrittenAgainAtMostThreeTimes) {
    // an older valid record of ours is there, so a silently lost write still reads back consistent
    SAVEDATA_RIM old = rec;
    std::memset(old.team, 0x55, 50);
    PADMEM_SetCheck(&old);
    put(0, old, kOurTitle);
    struct Case {
        int lost;        // writes that report success but store nothing
        int endPopup;
        bool newData;
    } cases[] = {{1, POP_SAVED, true}, {2, POP_SAVED, true}, {3, POP_COMMERR, false}};
    for (const Case& c : cases) {
        hostFaultSet("wpad.gamedata.write", 0, c.lost);
        Padmemtask_StartSave(0, &rec, SAVEDATA_RIM_SIZE);
        ASSERT_TRUE(until_popup(POP_SAVECONF));
        answer();
        EXPECT_TRUE(until_popup(c.endPopup)) << c.lost;
        answer();
        finish();
        hostFaultsClearAll();
        EXPECT_EQ(std::memcmp(stored(0).data(), c.newData ? &rec : &old, SAVEDATA_RIM_SIZE), 0) << c.lost;
        put(0, old, kOurTitle);
    }
}

TEST_F(PadMem, TransientFailuresAndAMissingRemote) {
    hostFaultSet("wpad.gamedata.read", WPAD_ERR_BUSY, 2);  // the third attempt gets through
    Padmemtask_StartSave(0, &rec, SAVEDATA_RIM_SIZE);
    EXPECT_TRUE(until_popup(POP_SAVECONF));
    Padmemtask_Abort();
    finish();
    hostFaultSet("wpad.gamedata.read", WPAD_ERR_TRANSFER, 3);
    Padmemtask_StartSave(0, &rec, SAVEDATA_RIM_SIZE);
    EXPECT_TRUE(until_popup(POP_COMMERR));
    answer();
    finish();
    hostFaultsClearAll();
    Padmemtask_StartSave(1, &rec, SAVEDATA_RIM_SIZE);  // nothing on channel 1
    EXPECT_TRUE(until_popup(POP_NOREMOTE));
    answer();
    finish();
    // the remote pulled while the question is open ends the task
    Padmemtask_StartSave(0, &rec, SAVEDATA_RIM_SIZE);
    ASSERT_TRUE(until_popup(POP_SAVECONF));
    connect(0, -1);
    EXPECT_LT(finish(), 5);
    EXPECT_TRUE(stored(0).empty());
}

TEST_F(PadMem, LoadAllReadsRemotesOnlyAndChecksEachRecord) {
    SAVEDATA_RIM v17 = rec;
    v17.version = 17;
    PADMEM_SetCheck(&v17);
    connect(1, 3);  // a GameCube controller
    connect(2, 1);
    connect(3, 2);
    put(0, rec, kOurTitle);
    put(1, rec, kOurTitle);
    put(2, rec, kOurTitle);
    put(3, v17, kOurTitle);
    static u8 all[4 * SAVEDATA_RIM_SIZE];
    std::memset(all, 0, sizeof all);
    Padmemtask_StartLoadAll(all);
    finish();
    EXPECT_EQ(Padmemtask_GetExistResult(), 0x5);
    EXPECT_EQ(std::memcmp(all, &rec, SAVEDATA_RIM_SIZE), 0);
    EXPECT_EQ(all[SAVEDATA_RIM_SIZE + 11], 0) << "channel 1 is not read";
    EXPECT_FALSE(Padmemtask_IsAccess());
}

}  // namespace
