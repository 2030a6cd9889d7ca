// The special-move scene player on fixture tables and a fixture scene: the facing by side and
// period, a 60-frame scene whose track switches an outline, asks for a voice and ends the scene,
// the failure part, the event filter while skipping, the voice naming and queue, and the release
// that gives every heap and pool mark back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/nc6uty.h"
#include "app/mchg.h"
#include "app/file.h"
#include "app/work.h"
#include "chara/pchr_map.h"
#include "library/klvScnMdl.h"
#include "library/klv_scene.h"
#include "library/klv_work.h"
#include "library/tests/snd_testing.h"
#include "library/wii_memory.h"
#include "library/wii_sound.h"
#include "match/PlayerDef.h"
#include "match/Result.h"
#include "match/gui.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/tests/waza_moves.h"
#include "match/tests/waza_files.h"
#include "match/tests/waza_regist_testing.h"
#include "match/waza.h"
#include "match/waza_work.h"
#include "platform/addr.h"
#include "platform/endian.h"
#include "platform/nw4r/g3d/g3d.h"
#include "tools/lib/lyt_build.h"
#include "wifi/wifi.h"
#include "tools/lib/model_build.h"
#include "tools/lib/sndarc_build.h"

namespace {
using wztest::scene_glb;
using wztest::track;

constexpr int kMoves = 40;
constexpr u32 SCENE = 0x8, CLOSE = 0x10, REGIST = 0x2, LOADED = 0x4;
enum Move { KEEPER = 10, SHOT = 11 };
constexpr float HALF_PI = 1.5707964f;

class WazaPlay : public ::testing::Test {
protected:
    std::vector<u8> kinds = std::vector<u8>(100 * kMoves, 0);
    std::vector<u8> defs2 = std::vector<u8>(140 * kMoves, 0);
    wztest::LowBytes scene{WAZ_KIND_SIZE * size_t(kMoves)};
    wztest::LowBytes strings{4096};
    std::vector<u8> names = std::vector<u8>(4 * 8, 0);
    std::vector<u8> params = std::vector<u8>(4 * 300, 0);
    std::vector<u8> file_scene, file_track, file_fail;
    std::vector<mdlb::Model> props;  // prop models of the scene file
    std::vector<mdlb::Texture> textures;
    size_t str_at = 0;
    _PDISP map_disp{};

    void SetUp() override {
        wrtest::reset();
        sndtest::startSound();
        sndtest::quiet();
        if (klvGetScnRoot() == nullptr) ASSERT_EQ(klvCreateScene(64, 128, 8, 8), 1);
        wztest::install_tables(kinds, defs2, scene, kMoves);
        // The name table: 0 "", 1 the camera flight.
        put_be32(&names[0], klvAddr(str("")));
        put_be32(&names[4], klvAddr(str("WAZA_cam")));
        app_wk.waza_sec[0] = names.data();
        app_wk.waza_sec_num[0] = 2;
        const struct {
            int n;
            u32 v;
        } words[] = {{22, 2000}, {108, 2}, {109, 0xFF112233u}, {110, 0xFF000000u}, {111, 0xFFAA0000u}};
        for (const auto& w : words) put_be32(&params[4 * size_t(w.n)], w.v);
        app_wk.game_param = params.data();
        app_wk.game_param_num = 300;
        move(KEEPER, 3);
        move(SHOT, 0);
        cur_maph = 3;
        match_mgr.period = 0;
        app_wk.flag = 0;
        app_wk.fade_mode = 0;
        klvwk.frame_step = 32;
        klvwk.frames_f = 1.0f;
        klvwk.flag &= ~u32(KLV_FLAG_OUTLINE2);
        map_disp.scale[0] = map_disp.scale[1] = 1.0f;
        map_wk.disp = &map_disp;
    }
    void TearDown() override {
        if (g_pWaza->start_id != 0 || g_pWaza->group != nullptr) WAZRelease();
        WAZA::task.Clear();
        map_wk.disp = nullptr;
        app_wk.flag = 0;
        app_wk.waza_vce_combi = nullptr;
        app_wk.waza_vce_alt = nullptr;
        app_wk.waza_facial = nullptr;
        app_wk.waza_sec[0] = nullptr;
        app_wk.waza_sec_num[0] = 0;
        app_wk.game_param = nullptr;
        app_wk.game_param_num = 0;
        wztest::uninstall_tables();
        sndtest::quiet();
    }
    const char* str(const char* s) {
        char* p = reinterpret_cast<char*>(strings.data()) + str_at;
        std::strcpy(p, s);
        str_at += std::strlen(s) + 1;
        return p;
    }
    // A move of a category with no slots of its own, the camera flight as its scene animation.
    void move(int id, int category) {
        put_be32(&kinds[100 * size_t(id)], u32(category));
        put_be32(&kinds[100 * size_t(id) + 20], u32(id));
        u8* k = &scene[WAZ_KIND_SIZE * size_t(id)];
        put_be32(k + 8, 1);
        for (int i = 0; i < 8; i++) put_be32(k + 16 + 4 * i, u32(-1));
        for (int k4 = 0; k4 < 4; k4++) put_be32(k + 148 + 4 * k4, u32(-1));
        put_be32(k + 280, 1000);
    }
    // The registered scene's files as the loader leaves them.
    void loaded(int id, float frames, const std::vector<std::pair<s32, u32>>& events,
                const std::vector<std::pair<s32, u32>>& fail_events = {}) {
        file_scene = scene_glb(frames, props, textures);
        file_track = track(u32(frames), events);
        WAZA_WORK& w = *g_pWaza;
        w.file[WAZA_FILE_SCENE] = file_scene.data();
        w.file_size[WAZA_FILE_SCENE] = u32(file_scene.size());
        w.file[WAZA_FILE_SND] = file_track.data();
        w.file_size[WAZA_FILE_SND] = u32(file_track.size());
        if (!fail_events.empty()) {
            file_fail = track(50, fail_events);
            w.file[WAZA_FILE_FAIL] = file_fail.data();
            w.file_size[WAZA_FILE_FAIL] = u32(file_fail.size());
        }
        w.regist_id = id;
        w.loaded = 1;
        app_wk.flag |= LOADED;
    }
    // One frame as the application runs it: the scene step, the scene's animation, the fade.
    void frame() {
        WAZExec();
        if (klvGetScnRoot() != nullptr) klvGetScnRoot()->UpdateFrame();
        appFadeExec();
    }
    void until_setup() {
        for (int n = 0; n < 10 && g_pWaza->group == nullptr; n++) frame();
        ASSERT_NE(g_pWaza->group, nullptr);
    }
};

// In a match, side 0 in periods 0 and 2 plays mirrored facing +pi/2 (a keeper scene at x = -K),
// side 1 there faces -pi/2; periods 1 and 3 swap both; outside a match every scene faces -pi/2
// unmirrored.
TEST_F(WazaPlay, FacingBySideAndPeriod) {
    struct Case {
        int program, side;
        u32 period;
        bool mirrored;
    } cases[] = {
        {3, 0, 0, true},  {3, 0, 2, true},  {3, 1, 0, false}, {3, 1, 2, false},
        {3, 0, 1, false}, {3, 0, 3, false}, {3, 1, 1, true},  {3, 1, 3, true},
        {2, 0, 0, false}, {2, 1, 1, false},
    };
    for (const Case& c : cases) {
        cur_maph = c.program;
        match_mgr.period = c.period;
        for (int id : {KEEPER, SHOT}) {
            int ids[8];
            WAZStart(id, ids, c.side, 0);
            const WAZA_WORK& w = *g_pWaza;
            const std::string at = "program " + std::to_string(c.program) + " side " + std::to_string(c.side) +
                                   " period " + std::to_string(c.period) + " move " + std::to_string(id);
            EXPECT_FLOAT_EQ(w.dir, c.mirrored ? HALF_PI : -HALF_PI) << at;
            if (id == KEEPER) {
                EXPECT_FLOAT_EQ(w.pos[0], c.mirrored ? -2.0f : 2.0f) << at;
                EXPECT_FLOAT_EQ(w.cam_ofs[2], 2.0f) << at;
                EXPECT_FLOAT_EQ(map_disp.scale[0], 1.0f) << "a keeper scene keeps the stadium";
            } else {
                EXPECT_FLOAT_EQ(w.pos[0], 0.0f) << at;
                EXPECT_FLOAT_EQ(map_disp.scale[0], 0.86958f) << at;
            }
            WAZA::task.Clear();
            WAZRelease();
            map_disp.scale[0] = map_disp.scale[1] = 1.0f;
            app_wk.flag = 0;
        }
    }
}

// A 60-frame scene with events 1010 at 5, 800 at 10 and 2000 at 40: the second outline colour and
// the two-colour flag from frame 5, the first voice line asked for at 10, the end at 40, then the
// fade out, the release and the fade in; the scene bit holds from the start to the end of the fade
// in; the shrunk stadium comes back.
TEST_F(WazaPlay, PlaybackSwitchesOutlineAsksVoiceAndEndsOnRequest) {
    // A first scene lets the sound layer make what it keeps for good (its first voice stream's).
    loaded(SHOT, 60, {{10, 800}, {40, 2000}});
    int warm[8];
    WAZStart(SHOT, warm, 0, 0);
    std::strcpy(g_pWaza->vce_name, "VCE_000");
    for (int n = 0; n < 200 && (app_wk.flag & SCENE); n++) frame();
    ASSERT_EQ(app_wk.flag & SCENE, 0u);
    app_wk.flag = 0;
    sndtest::quiet();

    loaded(SHOT, 60, {{5, 1010}, {10, 800}, {40, 2000}});
    app_wk.flag |= REGIST;
    const u32 heap0 = klvGetMemFreeSize(0), heap1 = klvGetMemFreeSize(1);
    const u32 pool_top = app_wk.gwork_top;
    const s8 pool_sp = app_wk.gwork_sp;
    int ids[8];
    WAZStart(SHOT, ids, 0, 0);
    EXPECT_NE(app_wk.flag & SCENE, 0u);
    EXPECT_FLOAT_EQ(map_disp.scale[0], 0.86958f);
    std::strcpy(g_pWaza->vce_name, "VCE_000");  // nine numbered lines of the sample archive
    until_setup();
    WAZA_WORK& w = *g_pWaza;
    ASSERT_NE(w.scene_anim, nullptr);
    EXPECT_EQ(w.end_frame, 60);
    EXPECT_EQ(klvwk.outline_col[0], 0xFF112233u) << "the scene's outline colour";
    // Participant 0 with a head under its body (the set-up of real players is the match's).
    nw4r::g3d::ResFile rf(static_cast<nw4r::g3d::ResFileData*>(w.resfile));
    u32 size = 0;
    auto* body = nw4r::g3d::KlvScnMdl::Construct(klvGetAllocator(0), &size, rf.GetResMdl(0), 0x180, 1, nullptr);
    auto* head = nw4r::g3d::KlvScnMdl::Construct(klvGetAllocator(0), &size, rf.GetResMdl(0), 0x180, 1, nullptr);
    ASSERT_TRUE(body != nullptr && head != nullptr);
    RESObjAdd(body, 1);
    RESObjAdd(head, 2);
    head->SetParent(body);
    static PLAYER_DEF def{};
    WAZA_MODEL_ENTRY& e = w.part[0].mdl[0];
    e.def = &def, e.head = head, e.body = body, e.own = 1;

    bool voice_asked = false, ended = false, released = false, resumed = false;
    int n = 0;
    for (; n < 200 && (app_wk.flag & SCENE); n++) {
        const f32 before = w.snd_frame;
        frame();
        if (!(app_wk.flag & SCENE)) break;
        if (w.group != nullptr) {
            const bool second = w.snd_frame >= 5.0f;
            EXPECT_EQ(body->IsEnableEdgeColor2(), second) << "track frame " << w.snd_frame;
            EXPECT_EQ((klvwk.flag & KLV_FLAG_OUTLINE2) != 0, second) << "track frame " << w.snd_frame;
            if (before < 10.0f && w.snd_frame >= 10.0f) {
                ASSERT_GT(w.voice_num, 0);
                EXPECT_TRUE(w.voice[0].play_req || w.voice[0].started);
                voice_asked = true;
            }
            if (w.end_req && !ended) {
                ended = true;
                EXPECT_GE(w.snd_frame, 40.0f);
                EXPECT_LT(w.scene_anim->GetFrame(), 45.0f) << "ended by the track, not the animation";
            }
        } else if (!released) {
            released = true;
            head = nullptr;
            EXPECT_TRUE(ended);
            EXPECT_EQ(app_wk.flag & CLOSE, 0u) << "play resumes only with the fade in";
            EXPECT_FLOAT_EQ(map_disp.scale[0], 1.0f) << "the stadium back to size";
        }
        if ((app_wk.flag & CLOSE) && !resumed) {
            resumed = true;
            EXPECT_TRUE(released);
        }
    }
    EXPECT_TRUE(voice_asked);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(released);
    EXPECT_TRUE(resumed);
    EXPECT_EQ(app_wk.flag & SCENE, 0u);
    EXPECT_EQ(klvwk.flag & KLV_FLAG_OUTLINE2, 0u) << "the match's outline";
    EXPECT_EQ(klvwk.outline_col[0], 0xFF000000u);
    EXPECT_EQ(app_wk.flag & (REGIST | LOADED), 0u);
    EXPECT_EQ(g_pWaza->start_id, 0);
    // Everything the scene took is given back (the voice channels free their streams once stopped).
    sndtest::quiet();
    EXPECT_EQ(klvGetMemFreeSize(0), heap0);
    EXPECT_EQ(klvGetMemFreeSize(1), heap1);
    EXPECT_EQ(app_wk.gwork_top, pool_top);
    EXPECT_EQ(app_wk.gwork_sp, pool_sp);
    EXPECT_EQ(klvwk.flag & KLV_FLAG_MEM_TAIL, 0u);
}

// A failed move whose cut frame is 1 or less starts at its failure target on the failure track;
// a later cut frame jumps when the scene reaches it.
TEST_F(WazaPlay, FailureModeStartsAtTheFailurePart) {
    put_be32(&kinds[100 * SHOT + 24], 1);
    put_be32(&kinds[100 * SHOT + 28], 30);
    loaded(SHOT, 60, {{5, 1010}}, {{10, 1031}});
    int ids[8];
    WAZStart(SHOT, ids, 0, 1);
    until_setup();
    const WAZA_WORK& w = *g_pWaza;
    EXPECT_EQ(w.failmode, 0) << "left at set-up";
    EXPECT_GE(w.scene_anim->GetFrame(), 30.0f);
    EXPECT_LT(w.scene_anim->GetFrame(), 32.0f) << "at the target, one frame played";
    EXPECT_EQ(w.snd_frames, 50) << "the failure track";
    EXPECT_EQ(klvwk.outline_width[0], 1) << "its outline event before the target acted while skipping";
    WAZA::task.Clear();
    WAZRelease();

    put_be32(&kinds[100 * SHOT + 24], 20);
    loaded(SHOT, 60, {{5, 1010}}, {{10, 1031}});
    WAZStart(SHOT, ids, 0, 1);
    until_setup();
    EXPECT_LT(w.scene_anim->GetFrame(), 20.0f);
    for (int n = 0; n < 40 && w.failmode; n++) frame();
    EXPECT_EQ(w.failmode, 0);
    EXPECT_GE(w.scene_anim->GetFrame(), 30.0f);
}

// While skipping only the outline codes act (and the voice triggers at set-up); effect rows: 431
// is row 3, 441 row 0, 421 row 1; multiples of 2000 end the scene, 2001 does not; faces by code.
TEST_F(WazaPlay, EventsByCodeAndWhileSkipping) {
    WAZA_WORK& w = *g_pWaza;
    w.voice_num = 2;
    std::memset(w.voice, 0, sizeof w.voice);
    app_wk.flag = 0;
    struct Case {
        u8 skipping, setup;
        u32 code;
        bool acts;
    } cases[] = {
        {1, 0, 110, false}, {1, 0, 800, false}, {1, 1, 800, true}, {1, 0, 1031, true},
        {1, 1, 110, false}, {0, 0, 110, true},  {0, 0, 800, true},
    };
    for (const Case& c : cases) {
        w.skipping = c.skipping, w.setup_skip = c.setup;
        w.voice[0].play_req = 0;
        klvwk.outline_width[0] = 0;
        app_wk.flag = 0;
        waz_cb_snd_anim(0, 0, "", c.code, nullptr);
        bool acted = c.code == 110 ? (app_wk.flag & 0x400) != 0 : c.code == 800 ? w.voice[0].play_req != 0 : klvwk.outline_width[0] == 1;
        EXPECT_EQ(acted, c.acts) << c.code << " skipping " << int(c.skipping) << " set-up " << int(c.setup);
    }
    w.skipping = w.setup_skip = 0;
    EXPECT_EQ(w.voice[1].load_req, 1) << "800 asks the next line to load";
    // Effect rows by destroy code.
    const struct {
        u32 code;
        int row;
    } rows[] = {{411, 0}, {421, 1}, {431, 3}, {441, 0}};
    for (const auto& r : rows) {
        // Handles of effects that are not alive (zeroed records).
        static wztest::LowBytes dead(4 * 4096);
        for (int k = 0; k < 4; k++) w.eff_row[k] = klvAddr(dead.data() + 4096 * size_t(k));
        wazEvent(r.code);
        for (int k = 0; k < 4; k++) EXPECT_EQ(w.eff_row[k] == 0, k == r.row) << r.code << " row " << k;
    }
    for (u32& h : w.eff_row) h = 0;
    for (const auto& [code, ends] : std::vector<std::pair<u32, bool>>{{2000, true}, {4000, true}, {6000, true}, {2001, false}, {1999, false}, {1211, false}, {1304, false}}) {
        w.end_req = 0;
        wazEvent(code);
        EXPECT_EQ(w.end_req != 0, ends) << code;
    }
    w.end_req = 0;
    // Faces: participant and frame by code, on both model entries that have a definition.
    static PLAYER_DEF def{};
    for (WAZA_PARTICIPANT& p : w.part)
        for (WAZA_MODEL_ENTRY& e : p.mdl) e = WAZA_MODEL_ENTRY{}, e.face = 50.0f;
    w.part[1].mdl[0].def = &def;
    w.part[1].mdl[1].def = &def;
    w.part[2].mdl[0].def = &def;
    const struct {
        u32 code;
        int slot;
        f32 face;
    } faces[] = {{550, 1, 0.0f}, {510, 1, 53.0f}, {902, 2, 42.0f}, {560, 2, 0.0f}};
    for (const auto& f : faces) {
        wazEvent(f.code);
        EXPECT_FLOAT_EQ(w.part[f.slot].mdl[0].face, f.face) << f.code;
    }
    EXPECT_FLOAT_EQ(w.part[1].mdl[1].face, 53.0f) << "both entries";
    EXPECT_FLOAT_EQ(w.part[0].mdl[0].face, 50.0f) << "an entry without a definition keeps its face";
    for (WAZA_PARTICIPANT& p : w.part)
        for (WAZA_MODEL_ENTRY& e : p.mdl) e = WAZA_MODEL_ENTRY{};
    w.voice_num = 0;
}

// Facial rows {move, participant, player, frame}: code 910 + k gives participant k the frame of
// each row of the started move that names k and a player of his; rows of another move, participant
// or player, and rows after the end mark, do nothing.
TEST_F(WazaPlay, FacialRowsGiveTheStartedMovesParticipantsTheirFrames) {
    WAZA_WORK& w = *g_pWaza;
    const s32 rows[] = {
        KEEPER, 1, 77, 31,  // another move
        SHOT, 1, 78, 35,    // another player
        SHOT, 2, 77, 12,    // another participant
        SHOT, 1, 77, 23,
        0, 1, 77, 44,       // the end mark
        SHOT, 1, 77, 46,
    };
    std::vector<u8> tbl(sizeof rows);
    for (size_t i = 0; i < std::size(rows); i++) put_be32(&tbl[4 * i], u32(rows[i]));
    app_wk.waza_facial = tbl.data();
    static PLAYER_DEF def{};
    for (WAZA_PARTICIPANT& p : w.part)
        for (WAZA_MODEL_ENTRY& e : p.mdl) e = WAZA_MODEL_ENTRY{}, e.face = 50.0f;
    w.part[1].mdl[0].def = &def, w.part[1].mdl[0].ply_id = 77;
    w.part[2].mdl[0].def = &def, w.part[2].mdl[0].ply_id = 78;
    w.start_id = SHOT;
    wazEvent(911);
    EXPECT_FLOAT_EQ(w.part[1].mdl[0].face, 23.0f);
    EXPECT_FLOAT_EQ(w.part[2].mdl[0].face, 50.0f);
    wazEvent(912);
    EXPECT_FLOAT_EQ(w.part[2].mdl[0].face, 50.0f) << "participant 2 is not player 77";
    w.start_id = KEEPER;
    wazEvent(911);
    EXPECT_FLOAT_EQ(w.part[1].mdl[0].face, 31.0f);
    // No table: the codes do nothing.
    app_wk.waza_facial = nullptr;
    wazEvent(911);
    EXPECT_FLOAT_EQ(w.part[1].mdl[0].face, 31.0f);
    w.start_id = 0;
    for (WAZA_PARTICIPANT& p : w.part)
        for (WAZA_MODEL_ENTRY& e : p.mdl) e = WAZA_MODEL_ENTRY{};
}

TEST_F(WazaPlay, UnknownFaceAndOutlineCodesStopTheGame) {
    EXPECT_DEATH(xchg_facical(580, 0), "failed waza facial \\[580\\]");
    EXPECT_DEATH(xchg_edge(1030), "failed waza edge \\[1030\\]");
}

// Voice naming: own participants' ids sorted after "_A0"; a combination row wins; an alternative
// pair follows side and period; without a base name no numbered voices.
TEST_F(WazaPlay, VoiceNames) {
    WAZA_WORK& w = *g_pWaza;
    put_be32(&kinds[100 * SHOT + 96], klvAddr(str("WZA")));
    // Two own slots and an enemy one.
    u8* k = &scene[WAZ_KIND_SIZE * size_t(SHOT)];
    put_be32(k + 48, 1), put_be32(k + 52, 2), put_be32(k + 56, 3);
    auto start = [&](std::initializer_list<int> players, int side) {
        int list[5] = {};
        int j = 0;
        for (int p : players) list[j++] = p;
        WAZSetPlayerList(list);
        int ids[8];
        WAZStart(SHOT, ids, side, 0);
        const std::string name = w.vce_name;
        WAZA::task.Clear();
        WAZRelease();
        app_wk.flag = 0;
        return name;
    };
    EXPECT_EQ(start({30, 12, 77}, 0), "WZA_A0_012_030_0") << "sorted, the enemy left out";
    // The combination row {move, first player, name, no exclusions} needs two participants.
    static std::vector<u8> combi(4 * 6, 0);
    put_be32(&combi[0], SHOT), put_be32(&combi[4], 30), put_be32(&combi[8], 2), put_be32(&combi[12], 0), put_be32(&combi[16], 0);
    put_be32(&names[8], klvAddr(str("WZC_COMBO")));
    app_wk.waza_sec_num[0] = 3;
    app_wk.waza_vce_combi = combi.data();
    EXPECT_EQ(start({30, 12}, 0), "WZC_COMBO_0");
    EXPECT_EQ(start({12, 30}, 0), "WZA_A0_012_030_0") << "the row's first player leads";
    // Its excluded players rule it out only as own-side participants 1 and 2.
    put_be32(&combi[12], 12);
    EXPECT_EQ(start({30, 12}, 0), "WZA_A0_012_030_0") << "12 is a team-mate";
    put_be32(&combi[12], 77);
    EXPECT_EQ(start({30, 12, 77}, 0), "WZC_COMBO_0") << "77 is an opponent";
    put_be32(&combi[12], 0);
    app_wk.waza_vce_combi = nullptr;
    // The alternative pair: the second for side 0 in periods 0 and 2 and side 1 in 1 and 3.
    static std::vector<u8> alt(4 * 3, 0);
    put_be32(&alt[0], klvAddr(str("WZA_A0_012"))), put_be32(&alt[4], klvAddr(str("WZB_A0_012")));
    app_wk.waza_vce_alt = reinterpret_cast<const be<u32>*>(alt.data());
    const struct {
        int side;
        u32 period;
        const char* name;
    } alts[] = {{0, 0, "WZB_A0_012_0"}, {0, 1, "WZA_A0_012_0"}, {1, 1, "WZB_A0_012_0"}, {1, 2, "WZA_A0_012_0"}};
    for (const auto& a : alts) {
        match_mgr.period = a.period;
        EXPECT_EQ(start({12}, a.side), a.name) << "side " << a.side << " period " << a.period;
    }
    // No base name: no numbered voices, and 800 asks nothing.
    put_be32(&kinds[100 * SHOT + 96], 0);
    EXPECT_EQ(start({12}, 0), "");
    loaded(SHOT, 60, {});
    int ids[8];
    WAZStart(SHOT, ids, 0, 0);
    until_setup();
    frame();
    EXPECT_EQ(w.voice_num, 0);
    wazEvent(800);
    EXPECT_EQ(w.voice[0].play_req, 0);
}

// An armed-avatar move (flag bit 1) loads the armed and avatar voices of its performer; a player
// with a character list speaks with the lines of the list's first player (355's are 350's).
TEST_F(WazaPlay, ArmedMoveLoadsTheListsFirstPlayersVoices) {
    WAZA_WORK& w = *g_pWaza;
    put_be16(&defs2[140 * size_t(SHOT) + 134], 0x2);
    std::vector<u8> lists(24, 0);
    const s32 row[6] = {10005, 350, 355, 0, 0, 0};
    for (int k = 0; k < 6; k++) put_be32(&lists[4 * size_t(k)], u32(row[k]));
    const u8* before = app_wk.chara_list[0];
    const s32 before_num = app_wk.chara_list_num[0];
    app_wk.chara_list[0] = lists.data();
    app_wk.chara_list_num[0] = 1;
    const struct {
        int player;
        const char* armed;
        const char* avatar;
    } cases[] = {{355, "ARMED_350", "AVATAR_350"}, {350, "ARMED_350", "AVATAR_350"}, {59, "ARMED_059", "AVATAR_059"}};
    for (const auto& c : cases) {
        int list[5] = {c.player};
        WAZSetPlayerList(list);
        loaded(SHOT, 60, {});
        int ids[8];
        WAZStart(SHOT, ids, 0, 0);
        until_setup();
        frame();
        EXPECT_GE(w.vce_armed, 0) << c.player;
        EXPECT_EQ(w.vce_armed, wiiSndGetNameToID(c.armed)) << c.player;
        EXPECT_EQ(w.vce_avatar, wiiSndGetNameToID(c.avatar)) << c.player;
        WAZA::task.Clear();
        WAZRelease();
        app_wk.flag = 0;
    }
    app_wk.chara_list[0] = before;
    app_wk.chara_list_num[0] = before_num;
    put_be16(&defs2[140 * size_t(SHOT) + 134], 0);
}

// A line on channel 5 waits until every line before it has started and is silent.
TEST_F(WazaPlay, ChannelFiveLineWaitsForTheLineBefore) {
    WAZA_WORK& w = *g_pWaza;
    std::strcpy(w.vce_name, "VCE_000");
    std::memset(w.voice, 0, sizeof w.voice);
    w.voice_num = 2;
    w.voice[0] = WAZA_VOICE{0, 4, 0, 0, 0, 1, 0};
    w.voice[1] = WAZA_VOICE{1, 5, 0, 0, 1, 1, 0};
    wazaExecVoice();
    EXPECT_EQ(w.voice[1].started, 0) << "line 0 has not started";
    w.voice[0].play_req = 0;
    w.voice[0].started = 1;
    wazaExecVoice();
    EXPECT_EQ(w.voice[1].started, 1);
    EXPECT_EQ(w.voice[1].play_req, 0);
    w.voice_num = 0;
    sndtest::quiet();
}

}  // namespace

// Layouts 0 and 1: built at set-up from the archives the loader entered (layout 1 through the
// layout table's row), shown from code 120/130 to 121/131, drawn with their animation advancing one
// frame per 1/30 s (also at 60 Hz, where the step is 32); the awakened layout 0 sits at the
// awakened record's place; a missing layout is skipped, a damaged archive stops the game naming it.
class WazaPlayLayout : public WazaPlay {
protected:
    std::vector<u8> arc0, arc1, row_tbl = std::vector<u8>(32, 0), awake = std::vector<u8>(18, 0);
    void SetUp() override {
        WazaPlay::SetUp();
        const char* n[] = {"r", "a.klyt", "a.klan", "nope.klyt", "q"};
        for (int i = 0; i < 5; i++) put_be32(&names[4 * size_t(2 + i)], klvAddr(str(n[i])));
        app_wk.waza_sec_num[0] = 7;
        std::string err;
        const char* src = "archive %s\nlayout a.klyt 640 480\npane p rect - 0 0 100 20\nanim a.klan 20\nkey p x 0:0 20:100\n";
        char buf[256];
        std::snprintf(buf, sizeof buf, src, "r");
        ASSERT_TRUE(lytbuild::build(buf, &arc0, &err)) << err;
        std::snprintf(buf, sizeof buf, src, "q");
        ASSERT_TRUE(lytbuild::build(buf, &arc1, &err)) << err;
        u8* k = &scene[WAZ_KIND_SIZE * size_t(SHOT)];
        put_be32(k + 164, 77);
        for (int i = 0; i < 3; i++) put_be32(k + 172 + 4 * size_t(i), u32(2 + i));
        put_be32(k + 196, 1);
        // Layout row 1 {label, root, layout, animation}.
        put_be32(&row_tbl[16], 78);
        put_be32(&row_tbl[20], 6);
        put_be32(&row_tbl[24], 3);
        put_be32(&row_tbl[28], 4);
        app_wk.waza_sec[4] = row_tbl.data();
        app_wk.waza_sec_num[4] = 2;
    }
    void TearDown() override {
        app_wk.waza_sec[4] = nullptr;
        app_wk.waza_sec_num[4] = 0;
        WazaPlay::TearDown();
    }
    void enter(std::vector<u8>& a0) {
        WAZA_WORK& w = *g_pWaza;
        w.layout[0].arc = a0.data();
        w.layout[0].arc_size = u32(a0.size());
        w.layout[0].label = 77;
        w.layout[1].arc = arc1.data();
        w.layout[1].arc_size = u32(arc1.size());
        w.layout[1].label = 78;
    }
};

TEST_F(WazaPlayLayout, ShownBetweenTheirEventsAndAnimatedWhileDrawn) {
    loaded(SHOT, 60, {{5, 120}, {8, 130}, {20, 121}, {30, 131}});
    enter(arc0);
    int ids[8];
    WAZStart(SHOT, ids, 0, 0);
    until_setup();
    WAZA_WORK& w = *g_pWaza;
    ASSERT_EQ(w.lyt_created[0], 1);
    ASSERT_EQ(w.lyt_created[1], 1) << "layout 1 through the table's row";
    EXPECT_EQ(w.layout[1].frame_num, 20);
    bool seen0 = false, seen1 = false;
    for (int n = 0; n < 40; n++) {
        frame();
        const f32 f = w.snd_frame;
        if (f >= 6 && f < 19) EXPECT_EQ(w.lyt_shown[0], 1) << f;
        if ((f > 0 && f < 4) || f >= 21) EXPECT_EQ(w.lyt_shown[0], 0) << f;
        if (f >= 9 && f < 29) EXPECT_EQ(w.lyt_shown[1], 1) << f;
        seen0 = seen0 || w.lyt_shown[0];
        seen1 = seen1 || w.lyt_shown[1];
    }
    EXPECT_TRUE(seen0 && seen1);
    // Drawing advances the animation: at 60 Hz (step 32) half a layout frame a draw.
    klvwk.frame_step = 32;
    const f32 before = w.layout[0].frame;
    for (int n = 0; n < 4; n++) wazaDrawLyt(reinterpret_cast<void*>(0));
    EXPECT_FLOAT_EQ(w.layout[0].frame, before + 2.0f);
    EXPECT_FLOAT_EQ(w.layout[0].anm->GetFrame(), w.layout[0].frame);
    EXPECT_FLOAT_EQ(w.layout[0].lyt->FindPaneByName("p")->GetTranslateX(), 5.0f * (before + 1.5f))
        << "the pane at the frame of the last draw";
    // The projection covers the layout's rectangle.
    EXPECT_FLOAT_EQ(w.layout[0].rect.right, 320.0f);
    WAZA::task.Clear();
    WAZRelease();
    EXPECT_EQ(w.layout[0].lyt, nullptr);
    EXPECT_EQ(w.layout[0].arc, nullptr);
}

TEST_F(WazaPlayLayout, AwakenedVariantMissingLayoutAndDamagedArchive) {
    // Awakened: layout 0 takes the awakened names and sits at the record's place.
    u8* k = &scene[WAZ_KIND_SIZE * size_t(SHOT)];
    put_be32(k + 168, 79);
    for (int i = 0; i < 3; i++) put_be32(k + 184 + 4 * size_t(i), u32(2 + i));
    put_be16(&awake[4], 100);
    put_be16(&awake[6], 50);
    loaded(SHOT, 60, {});
    enter(arc0);
    WAZA_WORK& w = *g_pWaza;
    w.awake = 1;
    w.awake_def = awake.data();
    int ids[8];
    WAZStart(SHOT, ids, 0, 0);
    until_setup();
    ASSERT_EQ(w.lyt_created[0], 1);
    EXPECT_FLOAT_EQ(w.layout[0].view[0][3], 100.0f);
    EXPECT_FLOAT_EQ(w.layout[0].view[1][3], -50.0f);
    EXPECT_FLOAT_EQ(w.layout[1].view[0][3], 0.0f) << "layout 1 stays in place";
    WAZA::task.Clear();
    WAZRelease();

    // A layout name the archive lacks: reported and skipped; the scene plays on.
    put_be32(k + 168, 0);
    put_be32(k + 176, 5);
    loaded(SHOT, 60, {});
    enter(arc0);
    WAZStart(SHOT, ids, 0, 0);
    until_setup();
    EXPECT_EQ(w.lyt_created[0], 0);
    EXPECT_EQ(w.lyt_created[1], 1);
    WAZA::task.Clear();
    WAZRelease();

    // An archive whose entries leave its block stops the game naming its label.
    put_be32(k + 176, 3);
    std::vector<u8> bad = arc0;
    put_be32(&bad[16 + 40], u32(bad.size()));
    EXPECT_DEATH(
        {
            loaded(SHOT, 60, {});
            enter(bad);
            WAZStart(SHOT, ids, 0, 0);
            for (int n = 0; n < 10; n++) frame();
        },
        "layout archive 77");
}

// Online, after an avatar scene: the own mashing count goes to the peer as command 1015 and the
// step waits while the count known here is negative; the peer's "done" bit settles it at 0.
TEST_F(WazaPlay, FinishAvatarSendsTheCountAndWaitsForAKnownOne) {
    wifi_standin_reset();
    const struct {
        s32 count;
        u32 done_bit;
        bool sent, pops;
    } cases[] = {{7, 0, true, true}, {-1, 0, false, false}, {-1, 0x800, false, true}};
    for (const auto& c : cases) {
        wifi_standin().commands.clear();
        match_info.mash_count = c.count;
        app_wk.wifi_flag = 0x20 | c.done_bit;
        WAZA::task.Clear();
        WAZA::task.Push(WAZA::FinishAvatar, nullptr);
        for (int n = 0; n < 3; n++) WAZA::task.Update();
        EXPECT_EQ(app_wk.wifi_flag & 0x20, 0u) << c.count;
        EXPECT_EQ(wifi_standin().commands == std::vector<int>{1015}, c.sent) << c.count;
        EXPECT_EQ(WAZA::task.IsEmpty(), c.pops) << c.count;
    }
    WAZA::task.Clear();
    match_info.mash_count = 0;
    app_wk.wifi_flag = 0;
    wifi_standin_reset();
}

// A replay's skip request ends the scene only after frame 10, and waits for a voice still loading.
TEST_F(WazaPlay, ReplaySkipAfterFrameTenWaitsForLoadingVoices) {
    loaded(SHOT, 60, {});
    int ids[8];
    WAZStart(SHOT, ids, 0, 0);
    until_setup();
    WAZA_WORK& w = *g_pWaza;
    replay_standin_playing = true;
    frame();  // the playback step has started (its start clears the request)
    app_wk.flag3 |= 0x80000;
    while (w.scene_anim->GetFrame() < 9.0f) {
        frame();
        ASSERT_EQ(w.fade_started, 0) << "skipped at frame " << w.scene_anim->GetFrame();
    }
    w.voice_num = 1;
    for (int n = 0; n < 6; n++) {
        w.voice[0] = WAZA_VOICE{0, 4, 0, 1, 0, 0, 0};  // still loading when the step looks
        frame();
    }
    EXPECT_GT(w.scene_anim->GetFrame(), 11.0f);
    EXPECT_EQ(w.fade_started, 0) << "waits for the loading voice";
    w.voice[0] = WAZA_VOICE{0, 4, 0, 0, 1, 0, 0};
    frame();
    frame();
    EXPECT_EQ(w.fade_started, 1) << "the skip ends the playback step";
    EXPECT_EQ(app_wk.flag3 & 0x80000u, 0u) << "the request is cleared as the step ends";
    replay_standin_playing = false;
}

// The awakened prompt: style 1 takes cuts 31 and 2 of the awakened cuts (style 9 cuts 16 and 2),
// texture slot 5, the record's layer; it turns on at the record's prompt frame.
TEST_F(WazaPlayLayout, AwakenedPromptTakesItsCutsAndShowsFromItsFrame) {
    std::vector<KLV_TEXCUT> cuts(40);
    for (int i = 0; i < 40; i++) cuts[size_t(i)].u = s16(i), cuts[size_t(i)].w = s16(10 + i), cuts[size_t(i)].h = 8;
    KLV_TEXCUT* saved = GUI::g_Work.cutAwake;
    GUI::g_Work.cutAwake = cuts.data();
    const struct {
        s16 style;
        int cut0, cut1;
    } cases[] = {{1, 31, 2}, {9, 16, 2}, {16, 16, 9}};
    for (const auto& c : cases) {
        put_be16(&awake[0], u16(c.style));
        put_be16(&awake[2], 6);       // prompt frame
        put_be16(&awake[12], 1000);   // zoom
        put_be16(&awake[16], 0x1002);
        loaded(SHOT, 60, {});
        WAZA_WORK& w = *g_pWaza;
        w.awake = 1;
        w.awake_def = awake.data();
        int ids[8];
        WAZStart(SHOT, ids, 0, 0);
        until_setup();
        ASSERT_EQ(w.prompt_num, 2) << c.style;
        EXPECT_EQ(w.prompt[0].uv[0][0], 16 * c.cut0) << c.style;
        EXPECT_EQ(w.prompt[1].uv[0][0], 16 * c.cut1) << c.style;
        EXPECT_EQ(w.prompt[1].pos[0][0], 10 + c.cut1) << "the cut's size";
        EXPECT_EQ(w.prompt[0].tex, 5);
        EXPECT_EQ(w.prompt[0].layer, 0x1002);
        EXPECT_EQ(w.prompt_state, 0);
        for (int n = 0; n < 8 && w.scene_anim->GetFrame() < 7.0f; n++) frame();
        EXPECT_EQ(w.prompt_state, 1) << c.style;
        WAZA::task.Clear();
        WAZRelease();
    }
    GUI::g_Work.cutAwake = saved;
}

// Props: a group's first name is its model (".rmdl"), the names after it bind animations by their
// extension; a group whose model is missing or whose first name is not a model gives no prop.
class WazaPlayProps : public WazaPlay {
protected:
    wztest::LowBytes list{64 * 4};
    std::vector<u8> name_tbl = std::vector<u8>(4 * 16, 0);

    void SetUp() override {
        WazaPlay::SetUp();
        const char* n[] = {"", "WAZA_cam", "orb.rmdl", "orb_fly.rcha", "orb_glow.rcla", "orb_show.rvia", "disc.rmdl",
                           "disc_pat.rtpa", "disc_move.rtsa", "gone.rmdl", "orb_fly", "absent.rcla"};
        for (size_t i = 0; i < std::size(n); i++) put_be32(&name_tbl[4 * i], klvAddr(str(n[i])));
        app_wk.waza_sec[0] = name_tbl.data();
        app_wk.waza_sec_num[0] = s32(std::size(n));
        // Groups: 0 the orb with its node, colour and visibility animations and one the file lacks;
        // 1 the disc with its pattern and texture move; 2 a model the file lacks; 3 no model first.
        const s32 words[] = {2, 3, 4, 5, 11, -1, 6, 7, 8, -1, 9, -1, 10, 3, -1};
        for (size_t i = 0; i < std::size(words); i++) put_be32(&list[4 * i], u32(words[i]));
        u8* k = &scene[WAZ_KIND_SIZE * size_t(SHOT)];
        put_be32(k + 144, klvAddr(list.data()));
        const s32 start[4] = {0, 6, 10, 12};
        for (int g = 0; g < 4; g++) put_be32(k + 148 + 4 * size_t(g), u32(start[g]));

        mdlb::Model orb;
        orb.name = "orb";
        orb.nodes = {{"trn", -1, {}, {}, true}, {"ball", 0, {}, {}, true}};
        orb.mats.push_back(mdlb::Material{"ball"});
        mdlb::Part box;
        box.node = 1;
        box.size = {0.3f, 0.3f, 0.3f};
        orb.parts.push_back(box);
        mdlb::Anim fly{"orb_fly", 60};
        fly.tracks.push_back({"ball", {{0, {0, 0, 0}}, {60, {6, 3, 0}}}, {}});
        orb.anims.push_back(fly);
        mdlb::Anim glow{"orb_glow", 60};
        glow.color["ball"]["mat"] = {{0, {255, 0, 0, 255}}, {60, {0, 0, 255, 255}}};
        orb.anims.push_back(glow);
        mdlb::Anim show{"orb_show", 60};
        show.vis["ball"] = {{0, {0}}, {8, {1}}};
        orb.anims.push_back(show);
        mdlb::Model disc;
        disc.name = "disc";
        disc.nodes = {{"trn", -1, {}, {}, true}};
        mdlb::Material dm{"disc"};
        dm.tex = "a";
        disc.mats.push_back(dm);
        mdlb::Part q;
        q.quad = true;
        q.size = {1, 0, 1};
        disc.parts.push_back(q);
        mdlb::Anim pat{"disc_pat", 60};
        pat.pattern["disc"] = {{0, {0}}, {10, {1}}};
        disc.anims.push_back(pat);
        mdlb::Anim mv{"disc_move", 60};
        mv.srt["disc"] = {{0, {1, 1, 0, 0, 0}}, {60, {2, 2, 90, 1, 0}}};
        disc.anims.push_back(mv);
        props = {orb, disc};
        textures = {mdlb::Texture{"a"}, mdlb::Texture{"b"}};
    }
    void TearDown() override {
        app_wk.waza_sec[0] = nullptr;
        WazaPlay::TearDown();
    }
};

TEST_F(WazaPlayProps, ModelsJoinTheSceneWithTheirAnimationsByExtension) {
    loaded(SHOT, 60, {});
    int ids[8];
    WAZStart(SHOT, ids, 0, 0);
    until_setup();
    WAZA_WORK& w = *g_pWaza;
    using namespace nw4r::g3d;
    KlvScnMdl* orb = w.prop[0].mdl;
    KlvScnMdl* disc = w.prop[1].mdl;
    ASSERT_NE(orb, nullptr);
    ASSERT_NE(disc, nullptr);
    EXPECT_STREQ(w.prop[0].name, "orb");
    EXPECT_STREQ(w.prop[1].name, "disc");
    EXPECT_EQ(w.prop[2].mdl, nullptr) << "the file has no such model";
    EXPECT_EQ(w.prop[3].mdl, nullptr) << "a group must start with a model";
    const struct {
        KlvScnMdl* m;
        AnmObjType t;
        bool bound;
    } anims[] = {
        {orb, ANMOBJTYPE_CHR, true},     {orb, ANMOBJTYPE_MATCLR, true},  {orb, ANMOBJTYPE_VIS, true},
        {orb, ANMOBJTYPE_TEXPAT, false}, {disc, ANMOBJTYPE_TEXPAT, true}, {disc, ANMOBJTYPE_TEXSRT, true},
        {disc, ANMOBJTYPE_CHR, false},
    };
    for (const auto& a : anims) EXPECT_EQ(a.m->GetAnmObj(a.t) != nullptr, a.bound) << (a.m == orb ? "orb " : "disc ") << int(a.t);
    // Both sit in the scene's group and are drawn with it.
    int in_group = 0;
    for (u32 i = 0; i < w.group->Size(); i++) in_group += (*w.group)[i] == orb || (*w.group)[i] == disc;
    EXPECT_EQ(in_group, 2);
    // The node animation plays from its start with the scene.
    AnmObj* chr = orb->GetAnmObj(ANMOBJTYPE_CHR);
    const f32 f0 = chr->GetFrame();
    for (int n = 0; n < 20; n++) frame();
    EXPECT_GT(chr->GetFrame(), f0 + 10.0f);
    WAZA::task.Clear();
    WAZRelease();
    for (const WAZA_PROP& p : w.prop) EXPECT_EQ(p.mdl, nullptr);
}

namespace {
// A track whose first labelled event (frame 0, code 0) names a streamed sound.
std::vector<u8> streamed_track(u32 frames, const char* label, const std::vector<std::pair<s32, u32>>& keys) {
    std::vector<AnmSndRef> refs = {{0, 1, 0x1 | 0x2, 0, 0, 0}};
    std::vector<AnmSndEvent> events(1);
    events[0].label = label;
    for (const auto& [frame, value] : keys) {
        AnmSndEvent e;
        e.userParam = value;
        refs.push_back({frame, frame + 1, 0x1 | 0x2, 0, 0, u32(events.size())});
        events.push_back(e);
    }
    return sndBuildAnimSound(frames, refs, events);
}
}  // namespace

// The failure track's first labelled event names the scene's stream (the sample disc's "WZSTRM_F"):
// it plays with the scene and stops at its end. A label the archive does not hold leaves the scene without a stream instead
// of holding it for ever.
TEST_F(WazaPlay, TheTracksFirstLabelStreamsTheScenesSound) {
    const WAZA_WORK& w = *g_pWaza;
    const auto run = [&](const char* label) {
        loaded(SHOT, 60, {{40, 2000}}, {{1, 0}});
        file_fail = streamed_track(50, label, {{45, 2000}});
        g_pWaza->file[WAZA_FILE_FAIL] = file_fail.data();
        g_pWaza->file_size[WAZA_FILE_FAIL] = u32(file_fail.size());
        put_be32(&kinds[100 * SHOT + 24], 20);
        put_be32(&kinds[100 * SHOT + 28], 30);
        int ids[8];
        WAZStart(SHOT, ids, 0, 1);
        int played_at = -1;
        for (int n = 0; n < 200 && (app_wk.flag & 0x8) != 0; n++) {
            frame();
            wiiSndUpdate();
            sndtest::retraces(1);
            if (w.stream_play && played_at < 0) played_at = n;
        }
        EXPECT_EQ(app_wk.flag & 0x8, 0u) << label << ": the scene ended";
        WAZA::task.Clear();
        return played_at;
    };
    const int id = wiiSndGetNameToID("WZSTRM_F");
    ASSERT_GE(id, 0) << "the sample disc's failure-track stream";
    nw4r::snd::SndHostClearLog();
    EXPECT_GE(run("WZSTRM_F"), 0) << "the stream played";
    bool started = false, stopped = false;
    for (const auto& e : nw4r::snd::SndHostLog()) {
        started = started || (e.op == 'S' && e.soundId == u32(id));
        stopped = stopped || (e.op == 'T' && e.soundId == u32(id));
    }
    EXPECT_TRUE(started);
    EXPECT_TRUE(stopped) << "stopped with the scene";
    sndtest::quiet();
    EXPECT_EQ(run("WZ_NO_SUCH_STREAM"), -1);
    EXPECT_EQ(w.stream_state, 0);
    sndtest::quiet();
}
