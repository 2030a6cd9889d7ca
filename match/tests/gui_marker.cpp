// The player markers and the icons at a player: the glide after a switch and its three ends, the
// marker kept on the screen, the guides by controller type, the state marks, the GP value's bounds,
// the edge-of-screen projection and the player change of a computer player.
#include <cmath>
#include <vector>

#include "app/savedata.h"
#include "colli/klv_colli.h"
#include <cstring>
#include <string>

#include "library/klv_calc.h"
#include "library/klv_eff.h"
#include "platform/addr.h"
#include "tools/lib/effect_build.h"
#include "library/tests/scene_testing.h"
#include "library/wii_pad.h"
#include "match/gui_marker.h"
#include "match/gui_plwnd.h"
#include "match/match_gui.h"
#include "match/tests/gui_testing.h"
#include "ui/UtilityKit.h"

namespace {

using namespace GUI_MARKER;

// The bit of the saved option word that shows the button guides. The marker itself and the state
// marks are drawn without it.
constexpr u16 OPTION_GUIDES = 0x40;
// The drawing layers the tests count sprites on. OT_MARKER0 belongs to controller 0, and
// controller n draws on OT_MARKER0 - n, so controller 2 uses 0x1000.
constexpr s16 OT_GUIDE = 0xffd, OT_GUIDE2 = 0xffe, OT_MARK = 0xfff, OT_MARKER0 = 0x1002;
// The radius given to all 22 players. A glide ends within 1.5 radii, which makes the reach 0.75 in
// world units.
constexpr f32 kRadius = 0.5f;

// Runs the marker code against a hand-made layout, a fixed camera and 22 players of equal radius.
// Tests place players with at(), call the display functions once per frame, then read either the
// marker's work or the sprites queued on a layer. Queued sprites pile up until klvResetOT, so a
// test that counts them resets the table first.
class GuiMarker : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The sample layout's marker, guide and mark rows (texture size w, h; shown 2 smaller).
        const struct {
            int n;
            s16 x, y, w, h;
        } rows[] = {{149, 0, -30, 26, 22}, {150, 3, -48, 20, 20}, {151, 4, -8, 18, 26},  {155, 0, 24, 100, 34},
                    {156, 34, 24, 34, 34}, {157, 0, 24, 100, 34},  {158, 34, 24, 34, 34}, {159, 0, 24, 100, 34},
                    {160, 34, 24, 34, 34}, {161, -10, -30, 22, 32}, {162, -10, -30, 22, 32}, {163, 4, -8, 18, 26},
                    {164, 0, 0, 66, 50},   {165, 0, 0, 66, 50},   {166, 16, -50, 2, 2},  {167, 36, -30, 2, 2},
                    {171, 0, 24, 100, 34},  {172, 34, 24, 34, 34}, {174, 0, 0, 34, 34},   {175, 34, 0, 34, 34},
                    {176, 0, 34, 34, 34},  {177, 34, 34, 34, 34}, {271, 0, 0, 2, 2},     {272, 0, 4, 2, 2},
                    {273, 0, 34, 2, 2},    {49, 0, 0, 26, 14}};
        // Each row gets its texture size and a shown size 2 smaller, as a cut is drawn without its
        // one-texel border. A row of 2 by 2 therefore comes out with a shown size of 0.
        for (const auto& r : rows) {
            row(r.n, r.x, r.y, r.w, r.h);
            layout[size_t(r.n)].dw = s16(r.w - 2);
            layout[size_t(r.n)].dh = s16(r.h - 2);
        }
        for (int i = 0; i < 8; i++) cut(faces, i, 32 * i, 0, 32, 32);
        GUI::g_Work.cutFace = faces.data();
        app_wk.gp_w180 = 180;
        app_wk.wide_rate = 1.0f;
        klvwk.w2d = 852, klvwk.h2d = 480;
        // One frame is 32 time units here, so a duration of 1440 units is 45 frames.
        klvwk.frame_step = 32;
        klvwk.frames_f = 1.0f;
        param(2069, 1200);
        g_Savedata_Usr.option = OPTION_GUIDES;
        // The controller type of each pad: the cases below use 0 for the bare Wii Remote, 1 for
        // the Nunchuk and 2 for the Classic Controller.
        for (s8& e : extension_typ) e = 0;
        // Init comes after the layout rows, the face table and the screen values, so that whatever
        // it takes from them is already in place.
        Init();
        ASSERT_NE(mpWork, nullptr);
        camera();
        for (int i = 0; i < 22; i++) pl(i)->radius = kRadius;
    }
    void TearDown() override {
        // The work and the face table pointer are cleared before the fixture goes, since the faces
        // vector it points into is destroyed with it.
        mpWork = nullptr;
        g_Savedata_Usr.option = 0;
        GUI::g_Work.cutFace = nullptr;
        GuiTest::TearDown();
    }
    // Behind side 0's goal line, high, looking at the centre spot.
    static void camera() {
        klvwk.scr_w = 640, klvwk.scr_h = 480;
        klvwk.cam_fov = 40, klvwk.cam_near = 1.0f, klvwk.cam_far = 1000.0f, klvwk.aspect = 4.0f / 3.0f;
        klvwk.cam_roll = 0.0f;
        // The eye is 60 back along y and 30 up, looking toward +y. A point with y below -60 is
        // therefore behind the camera, which the off-screen cases rely on.
        const f32 eye[3] = {0.0f, -60.0f, 30.0f};
        for (int k = 0; k < 3; k++) klvwk.cam_eye[k] = eye[k], klvwk.cam_trg[k] = 0.0f;
        // The matrices are computed with a host-made scene root in place; the previous root is put
        // back straight after, so the swap does not outlast this call.
        void* saved = klvsys.scn_root;
        klvsys.scn_root = scenetest::hostScnRoot();
        klvCalCamMat();
        klvsys.scn_root = saved;
    }
    // Controller 0's marker over player from, then switched to player to.
    void switch_to(int from, int to, bool snap, bool pulse) {
        // The display call before the change is needed: it puts the marker on the first player and
        // records that controller 0 marks him. A change from a player without a marker arms no
        // glide.
        MakePrim(0);
        match_disp_plyicon(pl(from), 0, 0, 0);
        match_gui_change_player(pl(from), pl(to), snap, pulse);
    }
    MARKER_USER& user0() { return mpWork->users[0]; }
    f32 dist_to(int g) {
        f32 t[3];
        // The distance is measured on the ground plane; the height of the target point is left
        // out.
        TargetPoint(pl(g), t);
        return std::hypot(t[0] - user0().pos[0], t[1] - user0().pos[1]);
    }
    bool on_target(int g) {
        f32 t[3];
        TargetPoint(pl(g), t);
        // Exact comparison is meant: a glide that ends, or a snap, puts the marker on the target
        // point itself, while one still under way is at some other point.
        return user0().pos[0] == t[0] && user0().pos[1] == t[1] && user0().pos[2] == t[2];
    }
    int count(int layer) { return int(sprites(layer).size()); }
    // Whether a queued sprite shows cut c inset by a texel, as the guides take their cuts.
    static bool shows_in(const ENTRY_PRM& e, const std::vector<KLV_TEXCUT>& t, int c) {
        const KLV_TEXCUT& k = t[size_t(c)];
        // Texture coordinates are fractions of a page, so they are scaled back to texels before
        // comparing. With the inset, a cut at u 32 and 32 wide has to run from 33 to 63.
        const auto at = [](f32 uv, int texel) { return std::abs(uv * guitest::kPage - f32(texel)) < 1e-3f; };
        return at(e.uv[0][0], k.u + 1) && at(e.uv[0][1], k.v + 1) && at(e.uv[2][0], k.u + k.w - 1) &&
               at(e.uv[2][1], k.v + k.h - 1);
    }
    int all_gui_sprites() {
        int n = 0;
        // The range runs from the guide layers up to 0x1018, so a zero sum means that nothing was
        // queued on any layer between them.
        for (int l = 0xffd; l <= 0x1018; l++) n += count(l);
        return n;
    }

    std::vector<KLV_TEXCUT> faces = std::vector<KLV_TEXCUT>(8);
};

// ---- The glide ----

TEST_F(GuiMarker, AGlideEndsWithinOneAndAHalfRadiiOnTheNewPlayer) {
    at(5, -10.0f, 0.0f);
    at(6, 10.0f, 0.0f);
    switch_to(5, 6, false, false);
    ASSERT_EQ(user0().gliding, 1);
    int frames = 0;
    // The limit of 200 frames only keeps a marker that never arrives from hanging the test.
    while (user0().gliding && frames < 200) {
        // The distance is taken before the step because the code decides on where the marker
        // stands when the frame begins. The frame that starts within 0.75 is the one that ends the
        // glide.
        const f32 before = dist_to(6);
        match_disp_plyicon(pl(6), 0, 0, 0);
        frames++;
        if (before < 1.5f * kRadius) {
            EXPECT_EQ(user0().gliding, 0) << "within reach at frame " << frames;
        } else {
            ASSERT_EQ(user0().gliding, 1) << "still out of reach at frame " << frames;
            EXPECT_LT(dist_to(6), before) << "it closes in";
        }
    }
    EXPECT_GT(frames, 5) << "it glides, it does not jump";
    EXPECT_TRUE(on_target(6));
}

TEST_F(GuiMarker, AGlideEndsAtOnceOnATurnOf75DegreesOrMore) {
    const struct {
        f32 turn;  // degrees
        bool ends;
    } cases[] = {{0.0f, false}, {60.0f, false}, {74.0f, false}, {76.0f, true}, {120.0f, true}, {-90.0f, true}, {180.0f, true}};
    // 74 and 76 degrees bracket the limit, and -90 shows that the turn counts the same to either
    // side.
    for (const auto& c : cases) {
        at(5, -10.0f, 0.0f);
        at(6, 10.0f, 0.0f);
        switch_to(5, 6, false, false);
        match_disp_plyicon(pl(6), 0, 0, 0);  // the first step, toward +x
        ASSERT_EQ(user0().gliding, 1);
        const f32 a = c.turn * 3.14159265f / 180.0f;
        // The player is moved to a point 15 away from the marker, at the given angle to its first
        // step along +x. That is far outside the reach of 0.75, so only the turn can end the
        // glide. At 60 degrees he is 7.5 further along x and about 13 along y.
        at(6, user0().pos[0] + 15.0f * std::cos(a), user0().pos[1] + 15.0f * std::sin(a));
        match_disp_plyicon(pl(6), 0, 0, 0);
        EXPECT_EQ(user0().gliding, c.ends ? 0 : 1) << c.turn;
        EXPECT_EQ(on_target(6), c.ends) << c.turn;
    }
}

TEST_F(GuiMarker, AGlideNeverLastsMoreThan120Frames) {
    at(5, -10.0f, 0.0f);
    at(6, 10.0f, 0.0f);
    switch_to(5, 6, false, false);
    // The player runs away as fast as the marker follows.
    for (int f = 1; f <= 120; f++) {
        match_disp_plyicon(pl(6), 0, 0, 0);
        ASSERT_EQ(user0().gliding, 1) << f;
        at(6, pl(6)->pos[0] + 2.0f, 0.0f);
    }
    // Frames 1 to 120 still glide; this is call 121, which gives up the chase and puts the marker
    // on the player.
    match_disp_plyicon(pl(6), 0, 0, 0);
    EXPECT_EQ(user0().gliding, 0);
    EXPECT_TRUE(on_target(6));
}

TEST_F(GuiMarker, ASwitchWithoutGlideSnapsAndAnArrivalPulses) {
    at(5, -10.0f, 0.0f);
    at(6, 10.0f, 0.0f);
    switch_to(5, 6, true, true);
    match_disp_plyicon(pl(6), 0, 0, 0);
    EXPECT_EQ(user0().gliding, 0);
    EXPECT_TRUE(on_target(6));
    // The pulse lasts 1440 units, 45 frames of 32. The frame that starts it also counts, so 1408
    // are left.
    EXPECT_EQ(user0().pulseTime, 1440 - 32) << "the pulse started and ran one frame";
    // Near the top of its swell the marker is larger than its cut.
    const KLV_TEXCUT& c = parts[38];
    for (int f = 0; f < 10; f++) match_disp_plyicon(pl(6), 0, 0, 0);
    // A reference to the sprite kept in the work, so the checks further down read its size after
    // the later frames. Element 1 of pos is the size, element 0 the position.
    const PRIM_SPR& m = user0().sprites[SPR_MARKER];
    EXPECT_GT(m.pos[1][0], c.w);
    EXPECT_GT(m.pos[1][1], c.h);
    // After 45 frames it has its cut's size again.
    for (int f = 0; f < 35; f++) match_disp_plyicon(pl(6), 0, 0, 0);
    EXPECT_EQ(m.pos[1][0], c.w);
    EXPECT_EQ(m.pos[1][1], c.h);
}

TEST_F(GuiMarker, AComputerPlayersChangeArmsNoGlide) {
    at(5, -10.0f, 0.0f);
    MakePrim(0);
    match_disp_plyicon(pl(5), 0, 0, 0);
    match_disp_plyicon(pl(7), -1, 4, 0);  // a computer player's exclamation: no marker over him
    match_gui_change_player(pl(7), pl(5), false, true);
    EXPECT_EQ(user0().gliding, 0);
    match_gui_change_player(pl(9), pl(5), false, true);  // never marked
    EXPECT_EQ(user0().gliding, 0);
    // The counter-check: player 5 does carry controller 0's marker, so a change away from him arms
    // the glide.
    match_gui_change_player(pl(5), pl(6), false, true);
    EXPECT_EQ(user0().gliding, 1);
}

// ---- On the screen ----

TEST_F(GuiMarker, TheMarkerIsKeptInsideTheScreen) {
    // Offsets 0 and 1 of the sample rows: the triangle at (-13, -48), the disc at (-10, -66).
    const struct {
        const char* name;
        f32 x, y;
        int sx, sy;  // -1: not at an edge
    } cases[] = {
        {"far right", 60.0f, 0.0f, 852 - 20, -1},
        {"far left", -60.0f, 0.0f, 0, -1},
        {"below the screen", 0.0f, -45.0f, -1, 430},
    };
    for (const auto& c : cases) {
        // The sprites are made anew for each case, so no position is left over from the case
        // before.
        MakePrim(0);
        at(5, c.x, c.y);
        match_disp_plyicon(pl(5), 0, 0, 0);
        const PRIM_SPR& m = user0().sprites[SPR_MARKER];
        const PRIM_SPR& n = user0().sprites[SPR_NUMBER];
        if (c.sx >= 0) {
            // Both pieces are shifted by (-13, -18) from their rows: (0, -30) becomes (-13, -48)
            // and (3, -48) becomes (-10, -66). The clamp works on the common point, not on each
            // piece, so at the right edge the triangle is at 832 - 13 = 819 and the disc at 822.
            EXPECT_EQ(m.pos[0][0], c.sx - 13) << c.name;
            EXPECT_EQ(n.pos[0][0], c.sx - 10) << c.name;
        }
        if (c.sy >= 0) {
            EXPECT_EQ(m.pos[0][1], c.sy - 48) << c.name;
            EXPECT_EQ(n.pos[0][1], c.sy - 66) << c.name;
        }
    }
    // Both pieces on controller 0's layer, the triangle queued first (on top).
    klvResetOT();
    at(5, 0.0f, 0.0f);
    match_disp_plyicon(pl(5), 0, 0, 0);
    const auto v = sprites(OT_MARKER0);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_TRUE(shows(v[0], parts, 38));
    EXPECT_TRUE(shows(v[1], parts, 43));
    MakePrim(2);
    match_disp_plyicon(pl(5), 2, 0, 0);
    EXPECT_EQ(count(OT_MARKER0 - 2), 2) << "controller 2 draws two layers further back";
}

// ---- Guides and marks ----

TEST_F(GuiMarker, TheGuideFollowsTheControllerType) {
    at(5, 0.0f, 0.0f);
    MakePrim(0);
    const struct {
        const char* name;
        int guide;
        s8 ext;
        bool shown;
        std::vector<int> first, second;  // cuts of the button table on the two guide layers
    } cases[] = {
        {"guide 11, Classic Controller: two icons", 11, 2, true, {36}, {27}},
        {"guide 11, Wii Remote: the four pieces", 11, 0, true, {}, {}},
        {"guide 11, Nunchuk: the four pieces", 11, 1, true, {}, {}},
        {"guide 12, Nunchuk", 12, 1, true, {36}, {31}},
        {"guide 9, Wii Remote", 9, 0, true, {34}, {29}},
        {"guide 20 on any controller", 20, 2, true, {34}, {90}},
        {"guide 15, Classic Controller", 15, 2, true, {72}, {69}},
        {"guide 13 has no guide over the player", 13, 0, true, {}, {}},
        {"guide 12 with the setting off", 12, 0, false, {}, {}},
    };
    for (const auto& c : cases) {
        klvResetOT();
        extension_typ[0] = c.ext;
        g_Savedata_Usr.option = c.shown ? OPTION_GUIDES : 0;
        match_disp_plyicon(pl(5), 0, c.guide, 0);
        const auto a = sprites(OT_GUIDE), b = sprites(OT_GUIDE2);
        // Guide 11 has two icons on a Classic Controller and four pieces on the other types. The
        // four are checked by number and layer only, then the case is left.
        const bool four = c.guide == 11 && c.ext != 2;
        if (four) {
            ASSERT_EQ(a.size(), 4u) << c.name;
            EXPECT_TRUE(b.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(a.size(), c.first.size()) << c.name;
        ASSERT_EQ(b.size(), c.second.size()) << c.name;
        // Cuts are compared by position in the list, so the order in which the guide queues its
        // pieces counts as well.
        for (size_t k = 0; k < a.size(); k++) EXPECT_TRUE(shows_in(a[k], buttons, c.first[k])) << c.name;
        for (size_t k = 0; k < b.size(); k++) EXPECT_TRUE(shows_in(b[k], buttons, c.second[k])) << c.name;
        EXPECT_EQ(count(OT_MARKER0), 2) << c.name << ": the marker shows either way";
    }
}

TEST_F(GuiMarker, TheStateMarkByKind) {
    at(5, 0.0f, 0.0f);
    MakePrim(0);
    const struct {
        int guide, mark, cut;  // cut of the button table, -1 none
    } cases[] = {
        {0, 1, 52}, {0, 2, 52}, {4, 0, 53}, {0, 6, 55}, {11, 6, 55}, {8, 0, 56}, {16, 0, 54},
        {11, 0, -1}, {9, 0, -1}, {14, 0, -1}, {19, 0, -1}, {0, 0, -1},
    };
    for (const auto& c : cases) {
        klvResetOT();
        // The mark can come from either argument. Guide kinds 4, 8 and 16 bring their own mark
        // with a mark argument of 0, while kinds such as 9 and 11 bring none; mark 6 shows the
        // same cut beside guide 11 as without a guide.
        match_disp_plyicon(pl(5), 0, c.guide, c.mark);
        const auto v = sprites(OT_MARK);
        if (c.cut < 0) {
            EXPECT_TRUE(v.empty()) << c.guide << "/" << c.mark;
            continue;
        }
        ASSERT_EQ(v.size(), 1u) << c.guide << "/" << c.mark;
        EXPECT_TRUE(shows_in(v[0], buttons, c.cut)) << c.guide << "/" << c.mark;
    }
    // A player without a marker shows the mark alone; the display setting does not hide it.
    klvResetOT();
    g_Savedata_Usr.option = 0;
    match_disp_plyicon(pl(7), -1, 4, 0);
    EXPECT_EQ(count(OT_MARK), 1);
    EXPECT_EQ(count(OT_MARKER0), 0);
}

TEST_F(GuiMarker, TheBottomGuideOnlyForItsTwoKinds) {
    at(5, 0.0f, 0.0f);
    const struct {
        int guide;
        s8 ext;
        int first, second;
    } cases[] = {{12, 0, 43, 42}, {12, 2, 43, 39}, {13, 1, 64, 62}, {9, 0, -1, -1}};
    for (const auto& c : cases) {
        klvResetOT();
        // The type is set for controller 1, the one passed to the guide, so reading another
        // controller's type would show the wrong second cut.
        extension_typ[1] = c.ext;
        match_disp_btn_guide_bottom(pl(5), c.guide, 1);
        const auto a = sprites(OT_GUIDE), b = sprites(OT_GUIDE2);
        if (c.first < 0) {
            EXPECT_TRUE(a.empty() && b.empty()) << c.guide;
            continue;
        }
        ASSERT_EQ(a.size(), 1u) << c.guide;
        ASSERT_EQ(b.size(), 1u) << c.guide;
        EXPECT_TRUE(shows_in(a[0], buttons, c.first)) << c.guide;
        EXPECT_TRUE(shows_in(b[0], buttons, c.second)) << c.guide;
    }
}

// ---- Icons at a player ----

TEST_F(GuiMarker, TheGpValueDrawsOnlyNearTheScreen) {
    for (int n = 47; n <= 68; n++) row(n, s16(2 * (n - 47)), s16(n - 40), 16, 12);
    // The value's sprites live in this static work, which the module reaches through mpWork; the
    // pointer is cleared at the end of the test.
    static GUI_PW_V2::WORK pw;
    pw = GUI_PW_V2::WORK{};
    GUI_PW_V2::mpWork = &pw;
    GUI_PW_V2::Init_Sprites();
    // Both bounds are inclusive: x from -320 to 1278 and y from -240 to 720. The upper ones are
    // one and a half times the 852 by 480 screen. Each refused case is one past a bound on a
    // single axis.
    const struct {
        int x, y;
        bool draws;
    } cases[] = {{1278, 0, true},   {1279, 0, false}, {0, 720, true},    {0, 721, false},
                 {-320, -240, true}, {-321, 0, false}, {0, -241, false}, {400, 200, true}};
    for (const auto& c : cases) {
        klvResetOT();
        // The return value has to agree with what was really queued, so both are checked against
        // the same flag.
        EXPECT_EQ(match_disp_gp_at(c.x, c.y, 50, 100), c.draws) << c.x << "," << c.y;
        EXPECT_EQ(all_gui_sprites() > 0, c.draws) << c.x << "," << c.y;
    }
    // Through the camera: a player at the centre spot draws, one far off the pitch does not.
    klvResetOT();
    at(5, 0.0f, 0.0f);
    match_disp_gp(pl(5), 50, 100);
    EXPECT_GT(all_gui_sprites(), 0);
    klvResetOT();
    at(5, 400.0f, 0.0f);
    match_disp_gp(pl(5), 50, 100);
    EXPECT_EQ(all_gui_sprites(), 0);
    GUI_PW_V2::mpWork = nullptr;
}

TEST_F(GuiMarker, AnOffScreenPointIsMovedOntoTheBorder) {
    s32 tx = 0, ty = 0;
    const colli::_Vec3D trg{0.0f, 0.0f, 0.0f};
    // The camera looks at this point, so it is on the screen, and the icon position has to equal
    // the plain projection without any shift.
    ASSERT_EQ(colli::WorldPosToScreenPos(&trg, &tx, &ty), 1);
    long x = -1, y = -1;
    getIconScreenPos(trg, &x, &y);
    EXPECT_EQ(x, tx);
    EXPECT_EQ(y, ty);
    const long W = UtilityKit::getScreenSizeX(), H = UtilityKit::getScreenSizeY();
    const struct {
        const char* name;
        colli::_Vec3D p;
        long x, y;  // -1: anywhere on that edge
    } cases[] = {
        {"far right", {200.0f, 0.0f, 0.0f}, W, -1},
        {"far left", {-200.0f, 0.0f, 0.0f}, 0, -1},
        {"behind the camera", {0.0f, -200.0f, 0.0f}, -1, H},
    };
    for (const auto& c : cases) {
        getIconScreenPos(c.p, &x, &y);
        // Only the edge the point left by is fixed, to within a pixel of rounding. The position
        // along that edge is free as long as it stays on the screen.
        if (c.x >= 0) EXPECT_NEAR(x, c.x, 1) << c.name;
        if (c.y >= 0) EXPECT_NEAR(y, c.y, 1) << c.name;
        EXPECT_TRUE(x >= 0 && x <= W && y >= 0 && y <= H) << c.name;
    }
}

TEST_F(GuiMarker, TheEdgeMarkerStandsBesideTheBubbleAndStopsTheGlide) {
    at(5, -10.0f, 0.0f);
    at(6, 10.0f, 0.0f);
    switch_to(5, 6, false, true);
    klvResetOT();
    // The position is given in sixteenths of a pixel, so 16 * 300 is column 300; the marker stands
    // there plus the offset kept in screenOut.
    match_disp_plyicon_screen_out(pl(6), 0, 16 * 300, 16 * 200);
    EXPECT_EQ(user0().gliding, 0);
    EXPECT_EQ(user0().pulseOnArrival, 0);
    const PRIM_SPR& m = user0().sprites[SPR_MARKER];
    EXPECT_EQ(m.pos[0][0], 300 + mpWork->screenOut[0]);
    EXPECT_EQ(m.pos[0][1], 200 + mpWork->screenOut[1]);
    EXPECT_EQ(m.pos[1][0], parts[38].w);
    EXPECT_EQ(count(OT_MARKER0), 1);
    // The sprites were not reset in between, so a count that stays 1 shows that an unknown
    // controller queues nothing.
    match_disp_plyicon_screen_out(pl(6), 7, 0, 0);  // no such controller
    EXPECT_EQ(count(OT_MARKER0), 1);
}

TEST_F(GuiMarker, TheSideGuideRowsAndItsGlow) {
    // Kind 17 changes its first and third cuts with the controller type, kind 18 puts the same cut
    // on both layers, and kind 16 draws nothing here.
    const struct {
        int kind;
        s8 ext;
        std::vector<int> first, second;
    } cases[] = {
        {17, 0, {75, 79, 42, 80}, {}},
        {17, 2, {83, 79, 39, 80}, {}},
        {18, 1, {63}, {63}},
        {16, 0, {}, {}},
    };
    for (const auto& c : cases) {
        klvResetOT();
        extension_typ[2] = c.ext;
        GUI_MARKER::DrawGuideSide(100, 100, c.kind, 2);
        const auto a = sprites(OT_GUIDE), b = sprites(OT_GUIDE2);
        ASSERT_EQ(a.size(), c.first.size()) << c.kind;
        ASSERT_EQ(b.size(), c.second.size()) << c.kind;
        for (size_t k = 0; k < a.size(); k++) EXPECT_TRUE(shows_in(a[k], buttons, c.first[k])) << c.kind << " " << k;
        for (size_t k = 0; k < b.size(); k++) EXPECT_TRUE(shows_in(b[k], buttons, c.second[k])) << c.kind;
    }
}

// ---- The speech bubble ----

TEST_F(GuiMarker, ABubbleOffTheScreenStaysInsideWithItsTailTowardThePlayer) {
    const struct {
        const char* name;
        f32 x, y;
        bool turned;  // the tail points up
    } cases[] = {
        {"on the screen", 0.0f, 0.0f, false},
        {"beyond the far end", 0.0f, 300.0f, true},
        {"behind the camera", 0.0f, -200.0f, false},
    };
    for (const auto& c : cases) {
        klvResetOT();
        at(5, c.x, c.y);
        long x = -1, y = -1;
        match_disp_fuki_face(pl(5), pl(5), -1, &x, &y, 100);
        const auto v = sprites(OT_GUIDE2);  // the bubble's layer
        ASSERT_EQ(v.size(), 2u) << c.name << ": the face, then its bubble";
        // The returned position is in sixteenths of a pixel: x from 0 to 852 pixels, y from 16 -
        // 50 = -34 to 464 pixels.
        EXPECT_TRUE(x >= 0 && x <= 16 * 852 && y >= 16 * 16 - 16 * 50 && y <= 16 * 464) << c.name;
        // The bubble's first corner is a top one, its second the tail side's.
        const ENTRY_PRM& b = v[1];
        // Screen y grows downward. A second corner with the smaller y lies above the first, which
        // means that the bubble is drawn upside down with its tail at the top.
        EXPECT_EQ(b.xy[1][1] < b.xy[0][1], c.turned) << c.name;
    }
    // A player without a face shows none.
    klvResetOT();
    at(5, 0.0f, 0.0f);
    // No face belongs to this player id. The bubble must go with the face, and the call takes null
    // for the two results.
    defs[0][5].ply_id = 999;
    match_disp_fuki_face(pl(5), pl(5), -1, nullptr, nullptr, 100);
    EXPECT_EQ(count(OT_GUIDE2), 0);
}

// ---- The players' effects ----

class GuiMarkerEffects : public GuiMarker {
protected:
    // Adds a small effect project with one emitter for each of the eight marker kinds, and the
    // name table through which the marker code finds them. The base set-up runs first, as the
    // effects are started from the work it creates.
    void SetUp() override {
        GuiMarker::SetUp();
        klvEffReset();
        klvEffInit(nullptr, 8, 8, 8, 64);
        std::string src = "texture soft 8 soft\n", err;
        for (int k = 1; k <= 8; k++) src += "emitter PLY_MARKER_" + std::to_string(k) + " tex=soft rate=1 life=4\n";
        std::vector<u8> e, t;
        ASSERT_TRUE(effbuild::build(src, &e, &t, &err)) << err;
        eff = static_cast<u8*>(klvMemGet(u32(e.size()), 32, 0));
        // An empty texture block still gets 32 bytes, so that there is a pointer to register and
        // later to remove.
        tex = static_cast<u8*>(klvMemGet(u32(t.size() ? t.size() : 32), 32, 0));
        std::memcpy(eff, e.data(), e.size());
        if (!t.empty()) std::memcpy(tex, t.data(), t.size());
        klvEffAddPrj(eff, u32(e.size()), tex, u32(t.size()));
        klvEffRelocate();
        // The resident name table's entries of the eight kinds.
        names = static_cast<char*>(klvMemGet(8 * 16, 32, 0));
        // The table is just long enough for its last entry: kind k sits at 2636 + k, so kind 7 is
        // entry 2643 of 2644. The names count from 1, so kind 0 is PLY_MARKER_1. Each has 16
        // bytes, enough for 12 letters and the end mark.
        table.assign(2644, be<u32>{});
        for (int k = 0; k < 8; k++) {
            std::snprintf(names + 16 * k, 16, "PLY_MARKER_%d", k + 1);
            table[size_t(2636 + k)] = klvAddr(names + 16 * k);
        }
        app_wk.name_tbl = table.data();
        app_wk.name_num = s32(table.size());
        // This flag lets the players' effects run; clearing it makes the next display call drop a
        // running one.
        app_wk.flag2 = 0x20000;
    }
    void TearDown() override {
        // Taken down in the reverse direction: the name table is unhooked and the project removed
        // from the effect system before the memory that both refer to is freed.
        app_wk.name_tbl = nullptr;
        app_wk.name_num = 0;
        app_wk.flag2 = 0;
        klvEffReset();
        klvEffRemovePrj(eff, tex);
        klvMemFree(eff);
        klvMemFree(tex);
        klvMemFree(names);
        GuiMarker::TearDown();
    }
    // Whether an effect still runs after a frame of the effect system (a destroyed one retires).
    static bool runs(u32 h) {
        const f32 pos[3] = {0.0f, 0.0f, 0.0f};
        // A frame has to be run before asking, because a destroyed effect is retired by the
        // calculation and not at the moment it is destroyed.
        klvEffCalc(klvsys.cam_mtx, pos, 1.0f, 1000.0f);
        return klvEffIsEnable(h);
    }
    u8* eff = nullptr;
    u8* tex = nullptr;
    char* names = nullptr;
    std::vector<be<u32>> table;
};

TEST_F(GuiMarkerEffects, OneEffectAPlayerOfTheKindAsked) {
    MakePrim(1);
    match_disp_plyicon(pl(5), 1, 0, 0);
    const u32 first = mpWork->effect[5];
    ASSERT_NE(first, 0u);
    // The kind is the controller number passed in. Kind 0 is a real kind, so a handle of 0, not
    // the kind, tells that a player has no effect.
    EXPECT_EQ(mpWork->effectKind[5], 1);
    match_disp_plyicon(pl(5), 1, 0, 0);
    EXPECT_EQ(mpWork->effect[5], first) << "kept while the kind stays";
    EXPECT_TRUE(runs(first));
    match_disp_plyicon(pl(5), 3, 0, 0);
    EXPECT_FALSE(runs(first)) << "another kind replaces it";
    EXPECT_NE(mpWork->effect[5], 0u);
    EXPECT_EQ(mpWork->effectKind[5], 3);
    match_disp_plyicon(pl(5), -1, 0, 0);
    EXPECT_EQ(mpWork->effect[5], 0u) << "no marker, no effect";
    // With the players' effects switched off the effect goes.
    match_disp_plyicon(pl(5), 0, 0, 0);
    const u32 h = mpWork->effect[5];
    ASSERT_NE(h, 0u);
    app_wk.flag2 = 0;
    match_disp_plyicon(pl(5), 0, 0, 0);
    EXPECT_EQ(mpWork->effect[5], 0u);
    EXPECT_FALSE(runs(h));
    // The clean-up destroys every one.
    app_wk.flag2 = 0x20000;
    match_disp_plyicon(pl(5), 0, 0, 0);
    // A second player with another kind makes sure that the clean-up goes through the whole list
    // and does not stop at the first effect.
    match_disp_plyicon(pl(16), 2, 0, 0);
    const u32 a = mpWork->effect[5], b = mpWork->effect[16];
    ASSERT_TRUE(a != 0 && b != 0);
    match_destroy_marker();
    EXPECT_EQ(mpWork->effect[5], 0u);
    EXPECT_EQ(mpWork->effect[16], 0u);
    EXPECT_FALSE(runs(a));
    EXPECT_FALSE(runs(b));
}

}  // namespace
