// Special-move scene registration on the sample disc: the preload steps frame by frame, the loader
// thread reading a small scene, the block allocator's three kinds of blocks and its limit, the
// participant list, a registration that restarts the chain, and the release of a participant's
// model that another player still wears.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/file.h"
#include "app/file_res.h"
#include "app/tests/disc_files.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/klv_work.h"
#include "library/wii_sound.h"
#include "library/wii_thread.h"
#include "match/PlayerDef.h"
#include "match/waza.h"
#include "match/waza_work.h"
#include "platform/addr.h"
#include "platform/endian.h"
#include "platform/os/os.h"

namespace {

constexpr u32 LOADED = 0x4;
constexpr int kMoves = 8;
constexpr u32 kPool = 0x100000;  // the work pool: 1 MB, so that a 2 MB file goes to the free band
// Moves of the fixture: 1 a small scene (the sample's shoot template and its track), 2 only a
// track, 3 the scene with the failure track.
constexpr int SCENE_MOVE = 1, TRACK_MOVE = 2, FAIL_MOVE = 3;
constexpr int SCENE_LABEL = 5001, TRACK_LABEL = 5011, TRACK2_LABEL = 5012, FAIL_LABEL = 5021;

class Regist : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!disctest::startFiles(TPAGE_NUM, 0x100000, kPool)) return;
        wiiInitMutex();
        // The boot's share of the pool stays below the program's reset point.
        WAZInit();
        app_wk.gwork_reset = app_wk.gwork_top;
        NSClubroomMenu::ChildMenu_TexInit();
    }
    void SetUp() override {
        ASSERT_TRUE(disctest::discBuilt()) << "sample disc not built";
        ASSERT_NE(g_pWaza, nullptr);
        for (int i = 0; i < 10000 && !klvIsFinishedThread(&g_pWaza->thread); i++) run_threads();
        WAZA_REGIST::mTask.Clear();
        WAZBlockFree();
        app_wk.gwork_top = app_wk.gwork_reset;
        app_wk.flag = 0;
        klvwk.flag &= ~u32(KLV_FLAG_MEM_TAIL);
        // Fixture tables: scene records naming kind records through the pointer table.
        std::memset(kinds.data(), 0, kinds.size());
        std::memset(scene.data(), 0, scene.size());
        for (int m = 0; m < kMoves; m++) {
            put_be32(&kinds[100 * size_t(m) + 20], u32(m));
            put_be32(&ptrs[4 * size_t(m)], klvAddr(&scene[WAZ_KIND_SIZE * size_t(m)]));
            put_be32(&scene[WAZ_KIND_SIZE * size_t(m) + 48], 1);  // slot 0: the performer
        }
        kind(SCENE_MOVE, 4, SCENE_LABEL);
        kind(SCENE_MOVE, 212, TRACK_LABEL);
        kind(TRACK_MOVE, 212, TRACK2_LABEL);
        kind(FAIL_MOVE, 4, SCENE_LABEL);
        kind(FAIL_MOVE, 216, FAIL_LABEL);
        app_wk.waza_tbl = kinds.data();
        app_wk.waza_num = kMoves;
        app_wk.waza_sec[1] = ptrs.data();
        app_wk.waza_sec_num[1] = kMoves;
        app_wk.waza_sec[4] = layout.data();
        app_wk.waza_sec_num[4] = 1;
    }
    void TearDown() override {
        for (int i = 0; i < 10000 && g_pWaza && !klvIsFinishedThread(&g_pWaza->thread); i++) run_threads();
        app_wk.waza_tbl = nullptr;
        app_wk.waza_num = 0;
        for (int k : {1, 4}) app_wk.waza_sec[k] = nullptr, app_wk.waza_sec_num[k] = 0;
        app_wk.flag = 0;
    }
    void kind(int move, int at, s32 v) { put_be32(&scene[WAZ_KIND_SIZE * size_t(move) + at], u32(v)); }
    // The frame's retrace wait, which lets the loader threads run.
    static void run_threads() { OSSleepMicroseconds(500); }
    static TASK_STEP top() {
        const cTASK& t = WAZA_REGIST::mTask;
        return t.IsEmpty() ? nullptr : t.entries[t.top].step;
    }
    // Frames (with the threads let run) until the registration is loaded; the frames it took.
    static int load(int limit = 2000) {
        for (int n = 1; n <= limit; n++) {
            WAZRegistExec();
            run_threads();
            if (app_wk.flag & LOADED) return n;
        }
        return -1;
    }
    std::vector<u8> kinds = std::vector<u8>(100 * kMoves, 0);
    std::vector<u8> scene = std::vector<u8>(WAZ_KIND_SIZE * kMoves, 0);
    std::vector<u8> ptrs = std::vector<u8>(4 * kMoves, 0);
    std::vector<u8> layout = std::vector<u8>(16, 0);
};

TEST_F(Regist, PreloadWaitsFiveFramesAndTheRoomQueueThenLoadsOnItsThread) {
    // The room's texture queue busy with a page.
    ASSERT_GE(NSClubroomMenu::ChildMenu_TexSyncLoadEntry(30100, -1), 0);
    NSClubroomMenu::ChildMenu_TexSyncLoadStart();
    int players[5] = {7, 0, 0, 0, 0};
    WAZRegist(SCENE_MOVE, 0, false, players);
    EXPECT_EQ(app_wk.flag & (APPF_WAZ_REGIST | LOADED), APPF_WAZ_REGIST);
    // Without a retrace wait no thread runs: the queue stays busy and Wait holds past its 5 frames.
    for (int n = 0; n < 8; n++) WAZRegistExec();
    EXPECT_EQ(top(), WAZA_REGIST::Task_Wait);
    EXPECT_EQ(WAZA_REGIST::mWaitTimer, 0);
    for (int i = 0; i < 10000 && NSClubroomMenu::ChildMenu_TexSyncIsLoaded() == 0; i++) run_threads();
    WAZRegistExec();
    EXPECT_EQ(top(), WAZA_REGIST::Task_Exec);
    EXPECT_EQ(klvwk.flag & KLV_FLAG_MEM_TAIL, 0u);
    // Exec: the heaps give their top end while the thread runs; without a wait it does not get to.
    WAZRegistExec();
    EXPECT_NE(klvwk.flag & KLV_FLAG_MEM_TAIL, 0u);
    for (int n = 0; n < 5; n++) WAZRegistExec();
    EXPECT_EQ(top(), WAZA_REGIST::Task_Exec);
    EXPECT_EQ(g_pWaza->loaded, 0);
    ASSERT_GT(load(), 0);
    EXPECT_EQ(app_wk.flag & (APPF_WAZ_REGIST | LOADED), LOADED);
    EXPECT_EQ(klvwk.flag & KLV_FLAG_MEM_TAIL, 0u);
    EXPECT_TRUE(WAZA_REGIST::mTask.IsEmpty());
    // What the thread read: the scene file and its track, unpacked; no failure track.
    const void* s = g_pWaza->file[WAZA_FILE_SCENE];
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::memcmp(s, "glTF", 4), 0);
    EXPECT_NE(g_pWaza->file[WAZA_FILE_SND], nullptr);
    EXPECT_EQ(g_pWaza->file[WAZA_FILE_FAIL], nullptr);
    EXPECT_GT(g_pWaza->unpacked_total, g_pWaza->file_size[WAZA_FILE_SND]);
    NSClubroomMenu::ChildMenu_TexRel();
    NSClubroomMenu::ChildMenu_TexInit();
}

TEST_F(Regist, IdleQueueWaitTakesFiveFramesAndAStartedStreamIsWaitedFor) {
    WAZRegist(FAIL_MOVE, 1, false, nullptr);
    WAZSetFailmode(true);
    for (int n = 1; n <= 5; n++) {
        EXPECT_EQ(top(), WAZA_REGIST::Task_Wait) << n;
        WAZRegistExec();
    }
    EXPECT_EQ(top(), WAZA_REGIST::Task_Exec);
    // The thread done, the next frame pops Exec; a stream that was started then holds LoadStream.
    WAZRegistExec();
    for (int i = 0; i < 10000 && !klvIsFinishedThread(&g_pWaza->thread); i++) run_threads();
    g_pWaza->stream_state = 1;  // as the scene player's start of a stream leaves it
    g_Snd.anm.state = 1;        // the sound layer still preparing it
    for (int n = 0; n < 3; n++) WAZRegistExec();
    EXPECT_EQ(top(), WAZA_REGIST::Task_LoadStream);
    EXPECT_EQ(app_wk.flag & LOADED, 0u);
    // The layer drops the stream (refused or lost): the load ends without it instead of waiting
    // for ever.
    g_Snd.anm.state = 0;
    WAZRegistExec();
    EXPECT_EQ(g_pWaza->stream_state, 0);
    EXPECT_EQ(app_wk.flag & (APPF_WAZ_REGIST | LOADED), LOADED);
    EXPECT_EQ(g_pWaza->failmode, 1);
    EXPECT_EQ(g_pWaza->side, 1);
    EXPECT_NE(g_pWaza->file[WAZA_FILE_FAIL], nullptr) << "the failure track";
}

TEST_F(Regist, ASecondRegistrationRestartsTheChainWithItsOwnFiles) {
    WAZRegist(SCENE_MOVE, 0, false, nullptr);
    for (int n = 0; n < 6; n++) WAZRegistExec();
    ASSERT_EQ(top(), WAZA_REGIST::Task_Exec);
    WAZRegist(TRACK_MOVE, 1, false, nullptr);
    EXPECT_EQ(top(), WAZA_REGIST::Task_Wait);
    EXPECT_EQ(app_wk.flag & (APPF_WAZ_REGIST | LOADED), APPF_WAZ_REGIST);
    ASSERT_GT(load(), 0);
    EXPECT_EQ(g_pWaza->regist_id, TRACK_MOVE);
    EXPECT_EQ(g_pWaza->file[WAZA_FILE_SCENE], nullptr) << "the first move's scene is not kept";
    ASSERT_NE(g_pWaza->cfile[WAZA_FILE_SND], nullptr);
    EXPECT_NE(g_pWaza->file[WAZA_FILE_SND], nullptr);
}

// A release while the thread loads ends the chain: the heaps stop handing out their top end.
TEST_F(Regist, AReleaseDuringThePreloadEndsIt) {
    WAZRegist(SCENE_MOVE, 0, false, nullptr);
    for (int n = 0; n < 7; n++) WAZRegistExec();
    ASSERT_EQ(top(), WAZA_REGIST::Task_Exec);
    ASSERT_NE(klvwk.flag & KLV_FLAG_MEM_TAIL, 0u);
    WAZRelease();
    EXPECT_TRUE(WAZA_REGIST::mTask.IsEmpty());
    EXPECT_EQ(klvwk.flag & KLV_FLAG_MEM_TAIL, 0u);
    EXPECT_EQ(app_wk.flag & (APPF_WAZ_REGIST | LOADED), 0u);
}

TEST_F(Regist, PlayerListStopsAtItsFirstZero) {
    struct Case {
        int in[5];
        int num;
        int out[4];
    } cases[] = {{{7, 0, 9, 0, 0}, 1, {7, 0, 0, 0}},
                 {{3, 4, 5, 6, 8}, 4, {3, 4, 5, 6}},
                 {{0, 4, 0, 0, 0}, 0, {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        int in[5];
        std::memcpy(in, c.in, sizeof in);
        WAZSetPlayerList(in);
        EXPECT_EQ(g_pWaza->player_num, c.num) << c.in[0];
        for (int k = 0; k < 4; k++) EXPECT_EQ(g_pWaza->players[k], c.out[k]) << c.in[0] << " " << k;
        EXPECT_EQ(g_pWaza->players[4], 0);
    }
    WAZSetPlayerList(g_pWaza->players);
    EXPECT_EQ(g_pWaza->player_num, 0) << "its own list changes nothing";
    WAZSetPlayerList(nullptr);
    EXPECT_EQ(g_pWaza->player_num, 0);
}

TEST_F(Regist, BlocksComeFromThePoolTheBandOrTheHeapUpTo38) {
    const s32 rest = gwork_rest();
    ASSERT_GT(rest, 0x1000);
    ASSERT_LT(rest, 0x200000);
    struct Case {
        int size;
        s32 kind;
    } cases[] = {{0x1000, 2}, {0x200000, 3}, {0x400000, 1}};
    for (const Case& c : cases) {
        u8* p = static_cast<u8*>(WAZBlockAlloc(c.size));
        ASSERT_NE(p, nullptr) << c.size;
        int k = 0;
        while (k < WAZA_BLOCKS && g_pWaza->block[k].p != p) k++;
        ASSERT_LT(k, WAZA_BLOCKS);
        EXPECT_EQ(g_pWaza->block[k].kind, c.kind) << c.size;
        EXPECT_EQ(klvAddr(p) & 31u, 0u);
        std::memset(p, 0xA5, size_t(c.size));
    }
    // The band's block lies inside the band; the next one below it, 32-byte sized.
    u8* b = g_pWaza->block[1].p;
    EXPECT_GE(b, g_pWaza->band);
    EXPECT_LE(b + 0x200000, g_pWaza->band + WAZA_BAND_SIZE);
    WAZBlockFree();
    EXPECT_EQ(g_pWaza->band_top, g_pWaza->band + WAZA_BAND_SIZE);
    const s8 sp = app_wk.gwork_sp;
    const u32 top_before = app_wk.gwork_top;
    // The band is tested with a block's 32-byte share: 40 bytes do not fit 48 (they take 64), 17 do.
    u8* const full = g_pWaza->band_top;
    g_pWaza->band_bottom = full - 48;
    app_wk.gwork_top = app_wk.gwork_end;  // the pool full
    WAZBlockAlloc(40);
    EXPECT_EQ(g_pWaza->block[0].kind, 1) << "past the band's bottom: the heap";
    EXPECT_EQ(g_pWaza->band_top, full);
    WAZBlockAlloc(17);
    EXPECT_EQ(g_pWaza->block[1].kind, 3);
    EXPECT_EQ(g_pWaza->band_top, full - 32);
    WAZBlockFree();
    g_pWaza->band_bottom = g_pWaza->band;
    app_wk.gwork_top = top_before;
    // 38 blocks, then none; the pool's marks (32 of them) are all given back.
    for (int n = 0; n < WAZA_BLOCKS; n++) ASSERT_NE(WAZBlockAlloc(64), nullptr) << n;
    EXPECT_EQ(WAZBlockAlloc(64), nullptr);
    WAZBlockFree();
    EXPECT_EQ(app_wk.gwork_sp, sp);
    EXPECT_EQ(app_wk.gwork_top, top_before);
}

// A participant's head model is released unless a player of either side still wears it: the same
// player in another form, or another player whose head is the same model (the sample disc's players
// share heads).
TEST_F(Regist, ReleaseKeepsAModelAnotherSidesPlayerWears) {
    std::vector<PCHRDT> mdl(1100);
    std::vector<PLAYER_DEF> side[2] = {std::vector<PLAYER_DEF>(SIDE_LIST_LEN), std::vector<PLAYER_DEF>(SIDE_LIST_LEN)};
    u8* const mdl_tbl = app_wk.mdl_tbl;
    const s32 mdl_num = app_wk.mdl_num;
    u8* lists[2] = {app_wk.plydef_list[0], app_wk.plydef_list[1]};
    app_wk.mdl_tbl = reinterpret_cast<u8*>(mdl.data());
    app_wk.mdl_num = s32(mdl.size());
    for (int s = 0; s < 2; s++) app_wk.plydef_list[s] = reinterpret_cast<u8*>(side[s].data());
    struct Case {
        int other_id;    // side 1's first player
        int other_face;  // his head model
        bool kept;
    } cases[] = {{21, 1001, true}, {21, 1002, false}, {22, 1001, true}, {22, 1002, false}};
    for (const Case& c : cases) {
        for (auto& v : side) std::fill(v.begin(), v.end(), PLAYER_DEF{});
        side[0][0].ply_id = 21;
        side[0][0].face_mdl[0] = 1001;
        side[1][0].ply_id = c.other_id;
        side[1][0].face_mdl[0] = c.other_face;
        mdl[1001].flags = MDLF_LOADED;
        WAZReleaseMDL(&side[0][0], 1001);
        EXPECT_EQ((mdl[1001].flags & MDLF_LOADED) != 0, c.kept) << c.other_id << " " << c.other_face;
    }
    app_wk.mdl_tbl = mdl_tbl;
    app_wk.mdl_num = mdl_num;
    for (int s = 0; s < 2; s++) app_wk.plydef_list[s] = lists[s];
}

// A participant whose fusion has ended shows his own face again: the loader reads it into his face
// page, which keeps the old face until then (the windows draw that page every frame); without the
// flag, or with no page, nothing is read.
TEST_F(Regist, AnEndedFusionBringsTheOwnFaceBackIntoThePage) {
    constexpr int OLD_FACE = 30100, OWN_FACE = 30179, PAGE = 90;
    std::vector<PLAYER_DEF> side(SIDE_LIST_LEN);
    u8* const list = app_wk.plydef_list[0];
    app_wk.plydef_list[0] = reinterpret_cast<u8*>(side.data());
    const struct {
        u32 flags;
        s32 page;
        int want;
    } cases[] = {{PLYDEF_CORV_OFF, PAGE, OWN_FACE}, {0, PAGE, OLD_FACE}, {PLYDEF_CORV_OFF, 0, OLD_FACE}};
    for (const auto& c : cases) {
        TEXLoad(OLD_FACE, PAGE);
        std::fill(side.begin(), side.end(), PLAYER_DEF{});
        side[0].ply_id = 7;
        side[0].flags = c.flags;
        side[0].serial = c.page;
        side[0].face_tex = OWN_FACE;
        int players[5] = {7, 0, 0, 0, 0};
        WAZRegist(SCENE_MOVE, 0, false, players);
        bool drawable = true;
        for (int n = 0; n < 2000 && (app_wk.flag & LOADED) == 0; n++) {
            WAZRegistExec();
            run_threads();
            const int now = TEX_getFileLabel(PAGE);
            drawable = drawable && (now == OLD_FACE || now == OWN_FACE);
        }
        ASSERT_NE(app_wk.flag & LOADED, 0u);
        EXPECT_TRUE(drawable) << "the page was left empty between two frames";
        EXPECT_EQ(TEX_getFileLabel(PAGE), c.want) << c.flags << " " << c.page;
        WAZRelease();
        TEXFree(PAGE);
    }
    app_wk.plydef_list[0] = list;
}

}  // namespace
