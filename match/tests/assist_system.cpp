// The assist system with scripted pad records: supporters by side code, swings, the recovery area,
// the coach's tactics and spot, the pointers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "library/klv_eff.h"
#include "library/klv_work.h"
#include "library/tests/g3d_testing.h"
#include "match/assist_system.h"
#include "tools/lib/effect_build.h"
#include "match/waza.h"
#include "match/tests/presentation.h"
#include "platform/host/input.h"
#include "platform/wpad/kpad.h"
#include "platform/wpad/wpad_host.h"

namespace {

// A small effect registry in place of the game's, recording names and scales.
struct FakeEffects {
    struct Eff {
        std::string name;
        float pos[3];
        float scale[3];
        bool alive;
    };
    std::vector<Eff> made;
    static FakeEffects* self;
    float hit[2] = {0, 0};
    bool hits = true;

    static u32 create(const char* name, const float* pos) {
        self->made.push_back({name, {pos[0], pos[1], pos[2]}, {1, 1, 1}, true});
        return u32(self->made.size());
    }
    static bool alive(u32 h) { return h >= 1 && h <= self->made.size() && self->made[h - 1].alive; }
    static void destroy(u32 h) {
        if (alive(h)) self->made[h - 1].alive = false;
    }
    static void scale(u32 h, float x, float y, float z) {
        if (h < 1 || h > self->made.size()) return;
        Eff& e = self->made[h - 1];
        e.scale[0] = x, e.scale[1] = y, e.scale[2] = z;
    }
    static int map_hit(s32, s32, float* out) {
        if (!self->hits) return 0;
        out[0] = self->hit[0];
        out[1] = self->hit[1];
        return 1;
    }
    int count(const std::string& name) const {
        int n = 0;
        for (const Eff& e : made) n += e.name == name;
        return n;
    }
    const Eff* last(const std::string& name) const {
        for (size_t i = made.size(); i-- > 0;)
            if (made[i].name == name) return &made[i];
        return nullptr;
    }
};
FakeEffects* FakeEffects::self = nullptr;

class Assist : public prtest::PresentationTest {
protected:
    FakeEffects fx;

    void SetUp() override {
        prtest::PresentationTest::SetUp();
        fx = FakeEffects{};
        param(2099, 600);
        param(2100, 900);
        FakeEffects::self = &fx;
        as_services = {FakeEffects::create, FakeEffects::alive, FakeEffects::destroy, FakeEffects::scale,
                       FakeEffects::map_hit};
        klvwk.frames_f = 1.0f;
        klvwk.w2d = 640;
        for (KLV_PAD& p : klvwk.pad) p = KLV_PAD{};
        rest(0), rest(1), rest(2), rest(3);
        as_voice_log = AS_VOICE_LOG{};
        // Slot 0 coaches side 0, slot 1 manages side 0.
        sides(4, 5, 2, 2);
    }
    void TearDown() override {
        as_services = AS_defaultServices();
        FakeEffects::self = nullptr;
        for (KLV_PAD& p : klvwk.pad) p = KLV_PAD{};
        prtest::PresentationTest::TearDown();
    }
    void sides(int a, int b, int c, int d) {
        const int code[4] = {a, b, c, d};
        for (int k = 0; k < 4; k++) match_setting.controller[k].side = code[k];
        AS_Init();
    }
    static void rest(int slot) { swing(slot, 0.0f, -1.0f); }
    static void swing(int slot, float ax, float ay) {
        KLV_PAD& p = klvwk.pad[slot];
        p.acc[0] = ax;
        p.acc[1] = ay;
        p.acc[2] = 0.0f;
        p.acc_value = std::sqrt(ax * ax + ay * ay);
    }
    static void press(int slot, u32 bits) {
        klvwk.pad[slot].pressed = bits;
        klvwk.pad[slot].held = bits;
    }
    // One frame of play, with the buttons of this frame released after it.
    void play() {
        AS_Ctrl(true);
        for (KLV_PAD& p : klvwk.pad) p.pressed = 0;
    }
    ASSIST_MANAGER& rec(int s) { return as_p->mgr[s]; }
};

TEST_F(Assist, SideCodesGiveTheSupporters) {
    sides(4, 5, 6, 7);
    EXPECT_EQ(rec(0).coach_user, 0);
    EXPECT_EQ(rec(0).mgr_user, 1);
    EXPECT_EQ(rec(1).coach_user, 2);
    EXPECT_EQ(rec(1).mgr_user, 3);
    for (int k = 0; k < 4; k++) EXPECT_EQ(as_p->user[k].kind, 1);
    sides(0, 1, 2, 9);
    for (int s = 0; s < 2; s++) {
        EXPECT_EQ(rec(s).coach_user, -1);
        EXPECT_EQ(rec(s).mgr_user, -1);
        EXPECT_EQ(rec(s).area_stock, 3);
        EXPECT_EQ(rec(s).tactics_stock, 3);
    }
    EXPECT_EQ(as_p->user[0].kind, 0);
    EXPECT_EQ(as_p->user[1].kind, 0);
    EXPECT_EQ(as_p->user[2].kind, 3);
    EXPECT_EQ(as_p->user[3].kind, 3);
}

// Ten swings of four frames at 2.0 g or more cheer the side's shoot: sound 245 once, on the tenth;
// a held swing counts once until the remote calms or turns over.
TEST_F(Assist, SwingsCheerASpecialMove) {
    match_mgr.state = MM_STATE_WAZAPFM;
    app_wk.flag |= 0x8;
    match_mgr.waza.kind = 0;
    match_info.off_tm = 0;
    AS_Init(0, false);
    std::vector<int> se_245;
    int frame = 0;
    for (int n = 0; n < 12; n++) {
        for (int f = 0; f < 4; f++, frame++) {
            swing(1, 1.5f, 2.0f);
            const int before = replay_se_log.num;
            AS_Ctrl(false);
            if (replay_se_log.num != before && replay_se_log.se == 245) se_245.push_back(frame);
        }
        EXPECT_EQ(rec(0).shake_count, n + 1);
        EXPECT_EQ(AS_chkWazaShakeOk(0), n + 1 >= 10);
        rest(1);
        AS_Ctrl(false);
        frame++;
    }
    EXPECT_EQ(se_245, std::vector<int>{9 * 5 + 3});
    EXPECT_FALSE(AS_chkWazaShakeOk(1));
    // Held: one swing; turned over: a second one; three frames: none.
    AS_Init(0, false);
    for (int f = 0; f < 20; f++) swing(1, 1.5f, 2.0f), AS_Ctrl(false);
    EXPECT_EQ(rec(0).shake_count, 1);
    for (int f = 0; f < 4; f++) swing(1, -1.5f, -2.0f), AS_Ctrl(false);
    EXPECT_EQ(rec(0).shake_count, 2);
    rest(1), AS_Ctrl(false);
    for (int f = 0; f < 3; f++) swing(1, 1.5f, 2.0f), AS_Ctrl(false);
    EXPECT_EQ(rec(0).shake_count, 2);
    // A blocked shoot: the tenth swing is silent; outside a running scene nothing counts.
    AS_Init(0, false);
    match_mgr.waza.blocked = 1;
    match_mgr.waza.kind = 1;  // an offense move is the coach's (slot 0)
    const int before = replay_se_log.num;
    for (int n = 0; n < 10; n++) {
        for (int f = 0; f < 4; f++) swing(0, 1.5f, 2.0f), AS_Ctrl(false);
        rest(0), AS_Ctrl(false);
    }
    EXPECT_EQ(rec(0).shake_count, 10);
    EXPECT_EQ(replay_se_log.num, before);
    app_wk.flag &= ~0x8u;
    for (int f = 0; f < 4; f++) swing(0, -1.5f, -2.0f), AS_Ctrl(false);
    EXPECT_EQ(rec(0).shake_count, 10);
}

// The recovery area: on the pitch (touch line included) it is placed; players within 5.0 gain GP
// and Velkor each frame and glow; refusals; it survives restarts; stocks refill per period.
TEST_F(Assist, RecoveryArea) {
    fx.hit[0] = 34.0f;  // on the touch line
    fx.hit[1] = 20.0f;
    at(4, 34.0f, 25.0f);  // exactly 5.0 from the centre
    at(5, 34.0f, 25.01f);
    MI_PL_INFO* gp4 = MI_getPlInfo(pl(4));
    gp4->gp_max = 30000;
    gp4->gp = 50;
    press(1, 0x10);
    play();
    ASSERT_GT(rec(0).area_time, 0.0f);
    EXPECT_EQ(rec(0).area_stock, 2);
    EXPECT_EQ(rec(0).area_time, 900.0f);
    EXPECT_EQ(replay_se_log.se, 217);
    const FakeEffects::Eff* open = fx.last("SUP_GP_AREA_OPEN");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->pos[0], 34.0f);
    EXPECT_EQ(open->pos[1], 20.0f);
    EXPECT_EQ(open->scale[0], 5.0f);
    EXPECT_EQ(open->scale[1], 5.0f);
    EXPECT_EQ(open->scale[2], 1.0f);
    // the manager's whisper: side 0's second small picture at the left edge
    EXPECT_TRUE(cutin.showing());
    EXPECT_EQ(cutin.rec(0).side, 0);
    EXPECT_EQ(cutin.rec(0).facePage[0], 99);
    EXPECT_TRUE(as_voice_log.voice == 4448 || as_voice_log.voice == 4449);  // no manager id: the other row
    const s16 v5 = MI_getPlInfo(pl(5))->velkor;
    int se218 = 0;
    for (int f = 0; f < 3; f++) {
        const int before = replay_se_log.num;
        play();
        if (replay_se_log.num != before && replay_se_log.se == 218) se218++;
        EXPECT_EQ(match_info.ply_flag22[4], 1);
        EXPECT_EQ(match_info.ply_flag22[5], 0);
    }
    EXPECT_EQ(gp4->gp, 50 + 3 * 1000);
    EXPECT_GT(MI_getPlInfo(pl(4))->velkor, 0);
    EXPECT_EQ(MI_getPlInfo(pl(5))->velkor, v5);
    EXPECT_EQ(se218, 1);
    EXPECT_EQ(fx.count("SUP_GP_AFFECT"), 1);
    // Leaving the area puts the glow out.
    at(4, 0.0f, 0.0f);
    play();
    EXPECT_FALSE(fx.last("SUP_GP_AFFECT")->alive);
    // Pressing while it runs: refused, stock kept.
    press(1, 0x10);
    play();
    EXPECT_EQ(replay_se_log.se, 222);
    EXPECT_EQ(rec(0).mgr_refuse, 59.0f);
    EXPECT_EQ(rec(0).area_stock, 2);
    // A restart keeps it (tactics and spots end), and shows its effect anew.
    rec(0).tactics = 1;
    rec(0).tactics_time = 100.0f;
    const f32 left = rec(0).area_time;
    AS_Restart();
    EXPECT_EQ(rec(0).area_time, left);
    EXPECT_EQ(rec(0).tactics, 0);
    EXPECT_EQ(fx.count("SUP_GP_AREA_OPEN"), 2);
    // Running out closes it.
    rec(0).area_time = 1.0f;
    play();
    EXPECT_EQ(rec(0).area_time, -1.0f);
    EXPECT_EQ(fx.count("SUP_GP_AREA_CLOSE"), 1);
    // Off the pitch, or without stock: refused for 60 frames with sound 222.
    fx.hit[0] = 34.01f;
    press(1, 0x10);
    play();
    EXPECT_EQ(replay_se_log.se, 222);
    EXPECT_EQ(rec(0).area_stock, 2);
    EXPECT_LT(rec(0).area_time, 0.0f);
    fx.hit[0] = 0.0f;
    fx.hit[1] = -47.25f;  // on the goal line
    rec(0).area_stock = 0;
    press(1, 0x10);
    play();
    EXPECT_EQ(replay_se_log.se, 222);
    EXPECT_LT(rec(0).area_time, 0.0f);
    // Over nothing: nothing at all.
    rec(0).area_stock = 1;
    fx.hits = false;
    const int before = replay_se_log.num;
    press(1, 0x10);
    play();
    EXPECT_EQ(replay_se_log.num, before);
    fx.hits = true;
    press(1, 0x10);
    play();
    EXPECT_EQ(rec(0).area_stock, 0);
    EXPECT_GT(rec(0).area_time, 0.0f);
    // The period ends it; the next period refills the stock.
    AS_Init(1, false);
    EXPECT_LT(rec(0).area_time, 0.0f);
    EXPECT_EQ(rec(0).area_stock, 0);
    AS_Init(1, true);
    EXPECT_EQ(rec(0).area_stock, 3);
}

// The coach's tactic: 2 with bit 0x20 held, else 1; sound 219, state 17, the spot removed; none
// again before it runs out.
// The same area with the match's own effect layer behind the assist system (only the pitch under
// the pointer is faked): the glow is a live effect, so its sound plays once, not every frame.
TEST_F(Assist, RecoveryAreaGlowsThroughTheEffectLayer) {
    g3dtest::startScene();
    klvEffReset();
    klvEffInit(nullptr, 8, 8, 8, 64);
    std::vector<u8> e, t;
    std::string err;
    std::string src;
    for (const char* n : {"SUP_GP_AREA_OPEN", "SUP_GP_AREA", "SUP_GP_AREA_CLOSE", "SUP_GP_AFFECT"})
        src += std::string("emitter ") + n + " frames=0 rate=1 life=10 col0=FF0000FF col1=0000FF00 size0=20 size1=40\n";
    ASSERT_TRUE(effbuild::build(src, &e, &t, &err)) << err;
    u8* eff = static_cast<u8*>(klvMemGet(u32(e.size()), 32, 0));
    u8* tex = static_cast<u8*>(klvMemGet(t.empty() ? 32 : u32(t.size()), 32, 0));
    std::memcpy(eff, e.data(), e.size());
    if (!t.empty()) std::memcpy(tex, t.data(), t.size());
    klvEffAddPrj(eff, u32(e.size()), tex, u32(t.size()));
    klvEffRelocate();
    as_services = AS_defaultServices();
    as_services.map_hit = FakeEffects::map_hit;
    fx.hit[0] = 10.0f;
    fx.hit[1] = 20.0f;
    at(4, 10.0f, 22.0f);
    press(1, 0x10);
    play();
    ASSERT_GT(rec(0).area_time, 0.0f);
    EXPECT_NE(rec(0).area_eff, 0u) << "the area shows";
    int se218 = 0;
    for (int f = 0; f < 5; f++) {
        const int before = replay_se_log.num;
        play();
        for (int n = before; n < replay_se_log.num; n++) se218 += replay_se_log.se == 218;
    }
    EXPECT_EQ(se218, 1);
    EXPECT_EQ(MI_getPlInfo(pl(4))->velkor > 0, true);
    klvEffDestroyAll();
    klvEffReset();
}

TEST_F(Assist, CoachTactics) {
    for (bool held : {true, false}) {
        SetUp();
        rec(0).point_time = 100.0f;
        rec(0).point_eff = FakeEffects::create("SUP_DIR_SET", rec(0).point_pos);
        swing(0, 0.0f, 3.0f);
        press(0, held ? 0x20 : 0);
        play();
        EXPECT_EQ(rec(0).tactics, held ? 2 : 1);
        EXPECT_EQ(AS_getTactics(0, false), held ? 2 : 1);
        EXPECT_EQ(AS_getTactics(0, true), held ? 2 : 1);
        EXPECT_EQ(rec(0).tactics_stock, 2);
        EXPECT_EQ(replay_se_log.se, 219);
        EXPECT_EQ(match_mgr.state, MM_STATE_TACTICS);
        EXPECT_LT(rec(0).point_time, 0.0f);
        EXPECT_FALSE(FakeEffects::alive(1));
        // the coach's large picture in the first position, on side 0's whisper stack
        EXPECT_TRUE(cutin.whisper_busy(0));
        EXPECT_EQ(cutin.rec(10).slot, 10);
        EXPECT_EQ(cutin.rec(10).facePage[0], 118);
        EXPECT_EQ(cutin.rec(10).kind, held ? 0x11 : 0x10);
        TearDown();
    }
    SetUp();
    swing(0, 0.0f, 2.9f);
    play();
    EXPECT_EQ(rec(0).tactics, 0);
    swing(0, 0.0f, 3.5f);
    play();
    ASSERT_EQ(rec(0).tactics, 1);
    match_mgr.state = MM_STATE_INPLAY;
    int plays = 0;
    while (rec(0).tactics != 0 && plays < 1000) play(), plays++;
    EXPECT_EQ(plays, 600);  // nothing new meanwhile
    EXPECT_EQ(rec(0).tactics_stock, 2);
    play();
    EXPECT_EQ(rec(0).tactics, 1);
    EXPECT_EQ(rec(0).tactics_stock, 1);
    // The keymen answer the next frame in play.
    match_mgr.state = MM_STATE_INPLAY;
    match_setting.team[0].keyman[0] = 104;
    rec(0).tactics_new = 1;
    rec(0).tactics_time = 50.0f;
    const int v0 = replay_vce_log.num;
    play();
    EXPECT_EQ(replay_vce_log.num, v0 + 1);
    EXPECT_EQ(replay_vce_log.ply_id, 104);
    EXPECT_EQ(replay_vce_log.type, 7);
    // Not while the match manager's waza_after is set.
    SetUp();
    match_mgr.waza_after = 1;
    swing(0, 0.0f, 3.5f);
    play();
    EXPECT_EQ(rec(0).tactics, 0);
}

// The spot: 240 frames, a voice at most once per 90 frames, sound 221 while the wait is in [0, 60),
// sound 267 when cancelled.
TEST_F(Assist, CoachSpot) {
    fx.hit[0] = 3.0f;
    fx.hit[1] = 4.0f;
    press(0, 0x10);
    play();
    EXPECT_EQ(rec(0).point_time, 240.0f);
    float spot[3];
    ASSERT_TRUE(AS_chkPoint(0, spot));
    EXPECT_EQ(spot[0], 3.0f);
    EXPECT_EQ(spot[1], 4.0f);
    EXPECT_EQ(as_voice_log.num, 1);
    EXPECT_EQ(fx.count("SUP_DIR_SET"), 1);
    EXPECT_NE(replay_se_log.se, 221);
    // Re-marked 10 frames later (wait 80): ends and marks again, silently.
    for (int f = 0; f < 9; f++) play();
    press(0, 0x10);
    play();
    EXPECT_EQ(rec(0).point_time, 240.0f);
    EXPECT_EQ(as_voice_log.num, 1);
    EXPECT_EQ(fx.count("SUP_DIR_VANISH"), 1);
    EXPECT_NE(replay_se_log.se, 221);
    // 30 frames later (wait 50): sound 221, no voice.
    for (int f = 0; f < 29; f++) play();
    press(0, 0x10);
    play();
    EXPECT_EQ(replay_se_log.se, 221);
    EXPECT_EQ(as_voice_log.num, 1);
    // 51 frames later (wait -1): the voice again.
    for (int f = 0; f < 50; f++) play();
    press(0, 0x10);
    play();
    EXPECT_EQ(as_voice_log.num, 2);
    // Cancelled: sound 267.
    press(0, 0x20);
    play();
    EXPECT_EQ(replay_se_log.se, 267);
    EXPECT_FALSE(AS_chkPoint(0, spot));
    // Marked and left: 240 frames.
    press(0, 0x10);
    play();
    int plays = 0;
    while (AS_chkPoint(0, spot) && plays < 1000) play(), plays++;
    EXPECT_EQ(plays, 240);
    // Off the pitch: refused.
    fx.hit[1] = 50.0f;
    press(0, 0x10);
    play();
    EXPECT_EQ(replay_se_log.se, 222);
    EXPECT_FALSE(AS_chkPoint(0, spot));
}

// Scenes and the goal hide the area's and the spot's effects and show them again after; a restart
// in the goal state leaves them as they are; the gate keeps the supporters still in a goal.
TEST_F(Assist, ScenesHideAndShowTheEffects) {
    fx.hit[0] = 3.0f;
    press(1, 0x10);
    press(0, 0x10);
    play();
    ASSERT_GT(rec(0).area_time, 0.0f);
    ASSERT_GT(rec(0).point_time, 0.0f);
    AS_GoScene();
    EXPECT_FALSE(FakeEffects::alive(rec(0).area_eff));
    EXPECT_FALSE(FakeEffects::alive(rec(0).point_eff));
    AS_ComeScene();
    EXPECT_TRUE(FakeEffects::alive(rec(0).area_eff));
    EXPECT_TRUE(FakeEffects::alive(rec(0).point_eff));
    EXPECT_EQ(fx.count("SUP_GP_AREA_OPEN"), 2);
    EXPECT_EQ(fx.count("SUP_DIR_SET"), 2);
    match_mgr.state = MM_STATE_GOAL;
    AS_GoScene();
    AS_Restart();
    EXPECT_EQ(fx.count("SUP_GP_AREA_OPEN"), 2);
    EXPECT_GT(rec(0).area_time, 0.0f);
    EXPECT_LT(rec(0).point_time, 0.0f);
    const f32 left = rec(0).area_time;
    play();
    EXPECT_EQ(rec(0).area_time, left);
}

// Pointers: x = trunc(8 W + 4800 px), y = trunc(4800 py + 3840), inside the margins.
TEST_F(Assist, PointersInSixteenthsOfAPixel) {
    struct Case {
        float px, py, x, y;
    } cases[] = {
        {0.0f, 0.0f, 5120, 3840}, {0.125f, -0.25f, 5720, 2640}, {-1.0f, -1.0f, 976, 608}, {1.0f, 1.0f, 9264, 7072},
        {0.86f, 0.67f, 9248, 7056},
    };
    for (const Case& c : cases) {
        klvwk.pad[1].pos_x = c.px;
        klvwk.pad[1].pos_y = c.py;
        play();
        EXPECT_EQ(as_p->user[1].pointer[0], c.x) << c.px;
        EXPECT_EQ(as_p->user[1].pointer[1], c.y) << c.py;
    }
}

// The mouse over the window is the manager's remote: its pointer stands under the mouse on both
// screen shapes (within the pitch's margins), the picture as large as the window allows.
TEST_F(Assist, TheMouseMovesThePointerUnderItOnBothShapes) {
    struct Shape {
        bool wide;
        int ww, wh, w2d;
    } shapes[] = {{false, 800, 600, 640}, {true, 1280, 720, 852}, {true, 1000, 720, 852}};
    for (const Shape& s : shapes) {
        klvwk.w2d = s.w2d;
        double aspect = s.wide ? 16.0 / 9.0 : 4.0 / 3.0;
        int dw = s.ww, dh = int(s.ww / aspect);
        if (dh > s.wh) dh = s.wh, dw = int(s.wh * aspect);
        const f32 left = f32(s.ww - dw) / 2;
        for (f32 frac : {0.0f, 0.1f, 0.25f, 0.5f, 0.8f, 0.999f}) {
            const f32 wx = left + frac * f32(dw), wy = f32(s.wh) / 2;
            f32 sx = 0, sy = 0;
            ASSERT_TRUE(hostInputWindowToScreen(s.ww, s.wh, s.wide, wx, wy, &sx, &sy));
            WPADHostState st;
            st.connected = true;
            st.pointer = true;
            st.px = sx;
            st.py = sy;
            WPADHostSetState(1, st);
            KPADEnableDPD(1);
            KPADStatus k[1];
            ASSERT_EQ(KPADRead(1, k, 1), 1);
            klvwk.pad[1].pos_x = k[0].pos.x;  // the pad record copies the sample
            klvwk.pad[1].pos_y = k[0].pos.y;
            play();
            // The mouse's place in the game's screen units, held inside the margins (33 + 28).
            const f32 want = std::clamp(frac * f32(s.w2d), 61.0f, f32(s.w2d - 61));
            EXPECT_NEAR(as_p->user[1].pointer[0] / 16.0f, want, 1.0f)
                << (s.wide ? "16:9 " : "4:3 ") << s.ww << "x" << s.wh << " at " << frac;
            EXPECT_NEAR(as_p->user[1].pointer[1] / 16.0f, 240.0f, 1.0f);
        }
    }
    KPADDisableDPD(1);
    WPADHostReset();
}

// The end of a special move: a clean shoot whose attacking manager (196) swung ten times ends with his
// cut-in, his line 4492 (+1 by the draw), 30 more shoot power and the cut-in's state 16; a blocked
// one with a whisper and play at once; a keeper move with no reaction.
TEST_F(Assist, SupportersReactWhenAMoveEnds) {
    struct Case {
        s8 kind;
        u8 blocked;
        int supporter, whisper, state;
        float power;
    } cases[] = {{0, 0, 1, 0, 16, 30.0f}, {0, 1, 0, 1, 0, 0.0f}, {3, 0, 0, 0, 0, 0.0f}};
    for (const Case& c : cases) {
        match_setting.team[0].manager_id = 196;
        match_mgr.state = MM_STATE_WAZAPFM;
        match_mgr.waza = QX_WAZA_DATA{};
        match_mgr.waza.kind = c.kind;
        match_mgr.waza.blocked = c.blocked;
        match_mgr.waza_after = 0;
        match_info.off_tm = 0;
        match_info.extra_power = 0.0f;
        rec(0).shake_count = 10;
        cutin.stop();
        cutin.start();
        as_voice_log = AS_VOICE_LOG{};
        klvRndInit(9);
        const int r = klvRndi(0, 1);
        klvRndInit(9);
        waza_end();
        // the large picture: side 0's second in the first position, caption 23; the whisper: side
        // 0's first small picture at the left edge
        EXPECT_EQ(cutin.whisper_busy(0), c.supporter != 0) << int(c.kind);
        EXPECT_EQ(cutin.main_busy(), c.whisper != 0) << int(c.kind);
        EXPECT_EQ(cutin.showing(), c.supporter || c.whisper) << int(c.kind);
        if (c.supporter) {
            EXPECT_EQ(cutin.rec(10).side, 0);
            EXPECT_EQ(cutin.rec(10).facePage[0], 119);
            EXPECT_EQ(cutin.rec(10).kind, 23);
        }
        if (c.whisper) EXPECT_EQ(cutin.rec(0).facePage[0], 98);
        if (c.kind == 3) {
            EXPECT_EQ(as_voice_log.num, 0);
        } else {
            EXPECT_EQ(as_voice_log.voice, 4492 + r) << int(c.kind);
        }
        EXPECT_EQ(match_mgr.state, c.state) << int(c.kind);
        EXPECT_EQ(match_info.extra_power, c.power) << int(c.kind);
        EXPECT_EQ(match_mgr.waza_after, 1);
    }
}

}  // namespace
