// The interface kit's utilities: the mode switch, the animation controller and its callbacks,
// rectangles, layout sprites, data look-ups and the head turning of a 3D character.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/file.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "colli/klv_colli.h"
#include "library/klvScnMdl.h"
#include "library/klv_pspr.h"
#include "library/tests/g3d_testing.h"
#include "match/PlayerDef.h"
#include "ui/UtilityKit.h"
#include "ui/tests/ssad_testing.h"

using namespace UtilityKit;
using namespace ssadtest;

namespace {

// A change is requested by setting lNextMode, with -1 meaning none. The update that applies it
// returns true, keeps the old mode in lPrevMode, moves the parameter over and restarts the count
// at 0; updates without a request return false and add one to the count.
TEST(UtilityKitMode, AChangeTakesEffectAtTheNextUpdateAndCountsFromThere) {
    CModeSwitch m;
    m.lMode = 1;
    m.lNextMode = 3;
    m.lNextParam = 7;
    EXPECT_TRUE(m.update());
    EXPECT_EQ(m.lMode, 3);
    EXPECT_EQ(m.lPrevMode, 1);
    EXPECT_EQ(m.lParam, 7);
    EXPECT_EQ(m.lCount, 0);
    EXPECT_EQ(m.lNextParam, 0);
    EXPECT_EQ(m.lNextMode, -1);
    EXPECT_FALSE(m.update());
    EXPECT_EQ(m.lCount, 1);
    EXPECT_EQ(m.lMode, 3);
}

// Both tests include the far edge: a rectangle at 0 with size 10 still holds 10 and loses 11.
// Likewise a second rectangle may start at 10 but not at 11, and one from -6 with size 5 ends at
// -1, just short.
TEST(UtilityKitRect, EdgesCountAsInside) {
    struct Case {
        int x, y;
        bool in;
    };
    for (const Case& c : {Case{10, 10, true}, Case{11, 10, false}, Case{0, 0, true}, Case{-1, 5, false},
                          Case{5, 11, false}})
        EXPECT_EQ(isInnerRect(c.x, c.y, 0, 0, 10, 10), c.in) << c.x << "," << c.y;
    EXPECT_TRUE(isRectTest(0, 0, 10, 10, 10, 10, 5, 5)) << "touching corners";
    EXPECT_FALSE(isRectTest(0, 0, 10, 10, 11, 0, 5, 5));
    EXPECT_FALSE(isRectTest(0, 0, 10, 10, 0, -6, 5, 5));
}

TEST(UtilityKitData, LookUpsOutsideTheTablesAnswerNothing) {
    // The master table is longer than the valid ids, so the refusal of 412 must come from the id
    // limit and not from the table's count. The scratch area holds two lists of 20.
    std::vector<PLAYER_DEF> master(420), scratch(40);
    app_wk.plydef_tbl = reinterpret_cast<u8*>(master.data());
    app_wk.plydef_num = 420;
    app_wk.plyscratch = reinterpret_cast<u8*>(scratch.data());
    EXPECT_EQ(getPlayerDefAddrBase(411), &master[411]);
    EXPECT_EQ(getPlayerDefAddrBase(412), nullptr) << "the table is longer, the ids end at 411";
    EXPECT_EQ(getPlayerDefAddrBase(-1), nullptr);
    EXPECT_EQ(getPlayerDefAddrTemp(19, 0), &scratch[19]);
    // The address is list * 20 + index, so list 1 begins at entry 20.
    EXPECT_EQ(getPlayerDefAddrTemp(0, 1), &scratch[20]);
    EXPECT_EQ(getPlayerDefAddrTemp(0, 7), &scratch[0]) << "any list but 1 is list 0";
    // Entry 20 exists in memory but belongs to list 1, so index 20 is refused and does not run
    // over into it.
    EXPECT_EQ(getPlayerDefAddrTemp(20, 0), nullptr);
    // Marks the two entries on either side of the border between the lists, where a clear of the
    // wrong range would show first.
    std::memset(&scratch[20], 0xAB, sizeof(PLAYER_DEF));
    std::memset(&scratch[19], 0xAB, sizeof(PLAYER_DEF));
    getPlayerDefAddrTempAllClr(1);
    EXPECT_EQ(reinterpret_cast<u8*>(&scratch[20])[0], 0);
    EXPECT_EQ(reinterpret_cast<u8*>(&scratch[19])[0], 0xAB) << "list 0 untouched";
    // The globals point into local vectors, so they must be reset before those are destroyed.
    app_wk.plydef_tbl = app_wk.plyscratch = nullptr;
    app_wk.plydef_num = 0;

    // The coach list from word 246 and the manager list from 256, each ended by 0.
    std::vector<be<u32>> gp(300);
    gp[246] = 201, gp[247] = 203, gp[248] = 0, gp[249] = 999;
    // The zero-filled vector supplies the end mark at word 258.
    gp[256] = 198, gp[257] = 196;
    app_wk.game_param = reinterpret_cast<const u8*>(gp.data());
    app_wk.game_param_num = 300;
    EXPECT_TRUE(isKantoku(203));
    EXPECT_FALSE(isKantoku(999)) << "beyond the list's end";
    EXPECT_FALSE(isKantoku(198));
    EXPECT_TRUE(isManager(196));
    // The 0 that closes a list is not itself a match.
    EXPECT_FALSE(isManager(0));
    app_wk.game_param = nullptr;
    app_wk.game_param_num = 0;
}

TEST(UtilityKitScreen, SizesAndMarginsFollowTheDisplay) {
    const s8 wide = klvwk.wide;
    klvwk.wide = 1;
    // The layout is drawn for 852 pixels. A 640 pixel screen shows its middle, so (852 - 640) / 2
    // = 106 is cut from each side.
    EXPECT_EQ(getScreenSizeX(), 852);
    EXPECT_EQ(getScreenWide43AutoOffSet(), 0);
    EXPECT_EQ(PartTextX(300), 300);
    EXPECT_EQ(LayoutFromScreenX(300), 300);
    klvwk.wide = 0;
    EXPECT_EQ(getScreenSizeX(), 640);
    EXPECT_EQ(getScreenWide43AutoOffSet(), 106);
    // a layout part's x on the 4:3 screen and back; in 1/16 pixel too
    EXPECT_EQ(PartTextX(300), 194);
    // The second argument is the scale of x, and the offset is scaled with it: 4800 - 106 * 16 =
    // 3104.
    EXPECT_EQ(PartTextX(300 * 16, 16), 194 * 16);
    // The inverse adds the 106 back.
    EXPECT_EQ(LayoutFromScreenX(194), 300);
    EXPECT_EQ(LayoutFromScreenX(0), 106) << "the picture's left edge in the layout";
    EXPECT_EQ(getScreenSizeY(), 480);
    klvwk.wide = wide;
    const u32 flag = klvwk.flag;
    // Bit 0x400 is set for false and cleared for true. The flag word is shared, so it is put back
    // afterwards.
    setFrameRate(false);
    EXPECT_NE(klvwk.flag & 0x400u, 0u);
    setFrameRate(true);
    EXPECT_EQ(klvwk.flag & 0x400u, 0u);
    klvwk.flag = flag;
}

TEST(UtilityKitScreen, AScreenPointPicksTheFloorUnderIt) {
    // The camera is part of the global work, so the whole structure is saved and copied back at
    // the end.
    const KLVWK saved = klvwk;
    klvwk.cam_eye[0] = 0, klvwk.cam_eye[1] = -10, klvwk.cam_eye[2] = 10;  // library frame, z up
    klvwk.cam_trg[0] = klvwk.cam_trg[1] = klvwk.cam_trg[2] = 0;
    klvwk.cam_fov = 45;
    klvwk.aspect = 4.0f / 3.0f;
    klvwk.wide = 0;
    colli::_Vec3D centre, low;
    // The camera looks at the origin, so the middle of the 640 x 480 screen must hit it. The extra
    // 0.9 pixel may not move the result by more than 0.05.
    ASSERT_TRUE(getScreenPosTo3DMdlPosField(&centre, 320.9f, 240.9f));
    EXPECT_NEAR(centre.x, 0.0f, 0.05f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-4f) << "on the floor (collision frame, y up)";
    EXPECT_NEAR(centre.z, 0.0f, 0.05f);
    ASSERT_TRUE(getScreenPosTo3DMdlPosField(&low, 320.0f, 420.0f));
    EXPECT_NEAR(low.y, 0.0f, 1e-4f);
    // The library's y becomes z here: the eye at y -10 stands over z -10.
    const colli::_Vec3D below{0.0f, 0.0f, -10.0f};  // the floor under the camera, collision frame
    auto dist = [&](const colli::_Vec3D& p) { return std::hypot(p.x - below.x, p.z - below.z); };
    EXPECT_LT(dist(low), dist(centre)) << "lower on the screen is nearer the camera";
    // With no distance between eye and target there is no viewing direction, and the call reports
    // failure.
    klvwk.cam_trg[1] = -10, klvwk.cam_trg[2] = 10;  // eye and target together: no view
    EXPECT_FALSE(getScreenPosTo3DMdlPosField(&low, 320.0f, 240.0f));
    klvwk = saved;
}

TEST(UtilityKitPad, AUsersControllerAnswersEachStateFromItsButtonAndStickWords) {
    const KLVWK saved = klvwk;
    const s8 map = app_wk.user_pad[2];
    // User 2 is sent to pad 5, so a look-up that used the user number as the pad number would read
    // the wrong one.
    app_wk.user_pad[2] = 5;
    KLV_PAD& p = klvwk.pad[5];
    // Each state has a button word and a stick word, filled with different bits so that a mix-up
    // of states is caught.
    p.held = 0x1, p.stick_held = 0x100, p.pressed = 0x2, p.stick_pressed = 0, p.repeat = 0, p.stick_repeat = 0x400;
    struct Case {
        int buttons;
        PADSTATE state;
        bool on;
    };
    // One matching bit in either word is enough: 0x3 counts as triggered because 0x2 was pressed.
    // A bit present only in another state's word does not count, as with 0x2 for hold.
    for (const Case& c : {Case{0x1, PADSTATE_HOLD, true}, Case{0x100, PADSTATE_HOLD, true}, Case{0x2, PADSTATE_HOLD, false},
                          Case{0x3, PADSTATE_TRG, true}, Case{0x1, PADSTATE_TRG, false}, Case{0x400, PADSTATE_REP, true},
                          Case{0x100, PADSTATE_REP, false}})
        EXPECT_EQ(isPad(2, c.buttons, c.state), c.on) << std::hex << c.buttons << " state " << c.state;
    EXPECT_FALSE(isPad(4, 0x1, PADSTATE_HOLD)) << "no fifth user";
    p.l_ang = 0.0f, p.l_mag = 64.0f;  // half right
    colli::_Vec2D v;
    EXPECT_TRUE(getPadAnalog_L(2, &v));
    // The magnitude is divided by 128, so 64 gives 0.5, and a push to the right comes out as
    // negative x.
    EXPECT_NEAR(v.x, -0.5f, 1e-6f);
    EXPECT_NEAR(v.y, 0.0f, 1e-6f);
    p.l_mag = 0.0f;
    // A centred stick is reported by the return value.
    EXPECT_FALSE(getPadAnalog_L(2, &v));
    // This mapping lives in app_wk, so restoring klvwk does not cover it.
    app_wk.user_pad[2] = map;
    klvwk = saved;
}

TEST(UtilityKitSprite, ALayoutCellKeepsItsPlaceWhenMirroredAndInsetsItsTexels) {
    STRUC_LAYOUT lot{};
    // The negative width is what mirrors the cell.
    lot.x = 100, lot.y = 50, lot.w = 32, lot.h = 16, lot.tu = 8, lot.tv = 4, lot.dw = -40, lot.dh = 20;
    lot.col = 0x80FF0000u;
    PRIM_SPR p{};
    // The true argument asks for the inset: the texels start at 8 + 1 = 9 and span 32 - 2 = 30.
    // With false, further down, they are 8 and the full size.
    drawSpriteByLot(&p, &lot, 5, 300, 2.7f, -1.5f, true, 0x1);
    EXPECT_EQ(p.attr, 0x2021u);
    EXPECT_EQ(p.col, 0x80FF0000u);
    EXPECT_EQ(p.tex, 5);
    EXPECT_EQ(p.layer, 300);
    // A negative width draws to the left, so the origin moves right by 40 and the cell covers the
    // same place as an unmirrored one.
    EXPECT_EQ(p.pos[0][0], 102 + 40) << "trunc(100 + 2.7), moved by the mirrored width";
    // 50 - 1.5 is 48.5, truncated to 48.
    EXPECT_EQ(p.pos[0][1], 48);
    EXPECT_EQ(p.pos[1][0], -40);
    EXPECT_EQ(p.pos[1][1], 20);
    EXPECT_EQ(p.uv[0][0], 9 * 16);
    EXPECT_EQ(p.uv[1][0], 30 * 16);
    drawSpriteByLot(&p, &lot, 5, 300, 0, 0, false, 0);
    EXPECT_EQ(p.uv[0][0], 8 * 16);
    EXPECT_EQ(p.uv[1][1], 16 * 16);

    // Scaling about the centre, in 1/16 pixel; a sprite already in 1/16 pixel is not converted twice.
    PRIM_SPR s{};
    s.pos[0][0] = 10, s.pos[0][1] = 20, s.pos[1][0] = 30, s.pos[1][1] = 10;
    // The values are first multiplied by 16, so the width 30 becomes 480 and doubles to 960. The
    // origin moves back by half the growth: 160 - 240 in x and 320 - 80 in y.
    setSprite_CenterScale(&s, 2.0f);
    EXPECT_EQ(s.attr & 0x40u, 0x40u);
    EXPECT_EQ(s.pos[1][0], 960);
    EXPECT_EQ(s.pos[0][0], 160 - 240);
    EXPECT_EQ(s.pos[0][1], 320 - 80);
    // Bit 0x40 now marks the sprite as converted, so only the scale is applied. Halving undoes the
    // doubling and brings x back to 160.
    setSprite_CenterScale(&s, 0.5f);
    EXPECT_EQ(s.pos[1][0], 480);
    EXPECT_EQ(s.pos[0][0], -80 + 240);
}

// ---- the animation controller and its callbacks ----

class UtilityKitAnim : public SsadTest {};

TEST_F(UtilityKitAnim, ReversedOneShotStartsWithTheWideKeepReverseFlagsAndEndsAtZero) {
    auto* spp = new CSprAnim;
    spp->SSA_alloc(3);
    keep.push_back(Ssad(4, 2).part(1, 0, -1).part(0, 0, -1, {0, 0, 8, 8}).b);
    ASSERT_EQ(spp->SSA_load_data(2, keep.back().data(), int(keep.back().size())), 0);
    CSpriteAnimCtrl c;
    c.setSppAddr(spp);
    c.setPos(10, 20);
    c.setOffSetPos(3, 4);
    // Setting the animation takes the loop choice second and the reverse choice third.
    c.setAnm(2, false, true);
    EXPECT_EQ(c.getAnm(), 2);
    // The start bit is masked out, so the check holds whether or not it is still set.
    EXPECT_EQ(spp->SlotFlags(2) & ~u32(SSA_START), 0x1050u);
    EXPECT_FALSE(c.isAnmLoop());
    EXPECT_FALSE(c.isAnmEnd()) << "not ended before it has run";
    // Time runs in 1/32 frame, so this is one whole frame for each update.
    klvwk.frame_step = 32;
    c.update(false);
    // The position and its offset are added: 10 + 3 and 20 + 4.
    EXPECT_EQ(spp->pstPlay[2].lX, 13);
    EXPECT_EQ(spp->pstPlay[2].lY, 24);
    // Four frames last 128 units, so a reversed run starts at 127. Further updates step back by 32
    // through 95, 63 and 31, and the fourth reaches the start, which makes five updates in all.
    EXPECT_EQ(spp->pstPlay[2].lTime, 4 * 32 - 1) << "the first update shows the end";
    int frames = 1;
    while (!c.isAnmEnd() && frames < 20) c.update(false), frames++;
    EXPECT_LE(spp->pstPlay[2].lTime, 0);
    EXPECT_EQ(frames, 5) << "four frames back to the start";

    // A held update still moves a forward animation by 1/32 frame; a new animation ends the last.
    c.setAnm(2, true, false);
    EXPECT_TRUE(c.isAnmLoop());
    c.update(false);
    const s32 t = spp->pstPlay[2].lTime;
    // A held update adds 1 unit where a normal one adds 32.
    c.update(true);
    EXPECT_EQ(spp->pstPlay[2].lTime, t + 1);
    // The controller owns the player it was given, so the test neither deletes spp nor touches it
    // after this.
    c.rel();  // deletes the player
    EXPECT_EQ(c.getSppAddr(), nullptr);
    EXPECT_EQ(c.getOt(), 100);
}

// The table holds plain function pointers, which cannot carry state, so the callback reports
// through globals.
int g_calls = 0;
stSpriteAnimCbPack g_pack;
int hide(stSpriteAnimCbPack* p) {
    g_calls++;
    // Copies the contents, because the pack is only known to be valid during the call.
    g_pack = *p;
    return 1;
}

TEST(UtilityKitCallback, IdsDispatchToTheTableAndOthersDrawTheirPart) {
    // Only entry 1 has a function; the null entries stand for ids that nobody handles.
    SpriteAnimCbFunc tbl[3] = {nullptr, hide, nullptr};
    CCallBackSpriteAnim cb(tbl, 3, 11, 22);
    SSAL_USER_DATA ud{};
    PRIM_SPR prim{};
    struct Case {
        s32 id;
        int answer, calls;
    };
    // The callback's own answer is passed on for id 1. A null entry, the first id past the table,
    // a far one and a negative one all answer 0 without a call.
    for (const Case& c : {Case{1, 1, 1}, Case{0, 0, 0}, Case{3, 0, 0}, Case{1000, 0, 0}, Case{-1, 0, 0}}) {
        g_calls = 0;
        // The id travels in the first rectangle word of the part's user data.
        ud.lRect[0] = c.id;
        EXPECT_EQ(cb.CallbackFunction(nullptr, &ud, 5, 6, 0.5f, &prim), c.answer) << c.id;
        EXPECT_EQ(g_calls, c.calls) << c.id;
    }
    ud.lRect[0] = 1;
    cb.CallbackFunction(nullptr, &ud, 5, 6, 0.5f, &prim);
    EXPECT_EQ(g_pack.lId, 1);
    EXPECT_EQ(g_pack.lX, 5);
    EXPECT_EQ(g_pack.lY, 6);
    EXPECT_EQ(g_pack.fAlpha, 0.5f);
    EXPECT_EQ(g_pack.pPrim, &prim);
    EXPECT_EQ(g_pack.pUserData, &ud);
    // The two values given to the constructor reach the callback unchanged.
    EXPECT_EQ(g_pack.ulUser1, 11u);
    EXPECT_EQ(g_pack.ulUser2, 22u);
}

// ---- head turning ----

const char* kHead =
    "file head.glb\n"
    "model head\n"
    "node head - 0 0 0\n"
    "node nose head 0 0 0.1\n"
    "mat m color 1 1 1 1\n"
    "box head m 0.2 0.2 0.2\n";

// The sprite tests' start-up (heaps, graphics, a texture table), then the 3D scene.
class UtilityKitHead : public SsadTest {
protected:
    void SetUp() override {
        SsadTest::SetUp();
        // The scene is global and outlives a test, so it is created only if there is none yet.
        if (!klvsys.scn_root) {
            wiiSetWideMode(0);
            ASSERT_EQ(klvCreateScene(256, 512, 8, 8), 1);
        }
        file = g3dtest::build(kHead);
        mdl = nw4r::g3d::KlvScnMdl::Construct(klvGetAllocator(0), nullptr, file.GetResMdl(0), 0x180, 1, nullptr);
        ASSERT_NE(mdl, nullptr);
        Mtx world;
        PSMTXIdentity(world);
        // Away from the origin, a calculation that forgets the model's position would give a wrong
        // angle. look() adds the same 2 and 1.
        world[0][3] = 2.0f, world[2][3] = 1.0f;  // placed off the origin
        mdl->SetMtx(nw4r::g3d::ScnObj::MTX_WORLD, world);
        disp.mdl = mdl;
        // The callback reaches the model by way of k, pw and disp, so all three links must be set
        // before run().
        pw.disp = &disp;
        colli::Quater_Init(&k.quat);
        k.pw = &pw;
        k.axis[0] = k.axis[1] = 0.0f, k.axis[2] = 1.0f;
        // A negative weight means that no one-shot blend is waiting.
        k.weight = -1.0f;
        // The first limit is the angle within which a turn may start and also bounds the turn
        // itself. The third is the wider angle up to which a turn already begun goes on.
        k.limit[0] = 60.0f, k.limit[1] = 45.0f, k.limit[2] = 90.0f;
        k.rate[0] = k.rate[1] = 0.11f, k.rate[2] = 7.5f, k.rate[3] = 6.5f;
        k.flag = 0;
        klvwk.frames_f = 1.0f;
        // A target straight ahead keeps the head at rest until a test moves it.
        look(0.0f);
    }
    void TearDown() override {
        // The head's rotation in the model resource is reset, then the model is destroyed before
        // the file it was built from.
        file.GetResMdl(0).GetResNode(0).SetRotate(Vec{0, 0, 0});
        mdl->Destroy();
        file.Release();
    }
    // The target at `deg` degrees off the model's forward direction, level with it, 5 units away.
    void look(f32 deg) {
        // The point is worked out in the scene's frame, where forward is +z, and then converted
        // because k.target is in the library's frame.
        const f32 r = deg * 3.1415927f / 180.0f;
        const colli::_Vec3D n{2.0f + 5.0f * std::sin(r), 0.0f, 1.0f + 5.0f * std::cos(r)}, klv = [&] {
            colli::_Vec3D o;
            colli::CoordinateNw4rToKlv(&o, &n);
            return o;
        }();
        k.target[0] = klv.x, k.target[1] = klv.y, k.target[2] = klv.z;
    }
    // Calls the callback directly, once for each frame, with the address of k passed as an
    // integer.
    void run(int frames) {
        for (int i = 0; i < frames; i++) stKubifuriWork::callBack(&pw, reinterpret_cast<uintptr_t>(&k));
    }
    // Node 0's facing from its world transform: degrees about the vertical axis, + toward +x.
    f32 facing() {
        Mtx m;
        EXPECT_TRUE(mdl->GetScnMtxPos(m, 0));
        // The third column is the node's own z axis in world space. For a head turned by 30
        // degrees it is (sin 30, cos 30) in x and z, which atan2 turns back into 30.
        return std::atan2(m[0][2], m[2][2]) * 180.0f / 3.1415927f;
    }
    nw4r::g3d::ResFile file;
    nw4r::g3d::KlvScnMdl* mdl = nullptr;
    _PDISP disp{};
    _PWORK pw{};
    stKubifuriWork k{};
};

TEST_F(UtilityKitHead, TurnsTowardATargetInsideTheStartAngleAndReturnsBeyondTheKeepAngle) {
    look(30.0f);
    run(1);
    const f32 first = facing();
    EXPECT_GT(first, 0.5f) << "the first frame turns part of the way";
    EXPECT_LT(first, 29.0f);
    // The turn eases in, so it takes many frames to come within half a degree.
    run(60);
    EXPECT_NEAR(facing(), 30.0f, 0.5f);
    EXPECT_NE(k.flag & stKubifuriWork::FLAG_TURNED, 0u);

    look(70.0f);  // beyond the start angle, inside the keep angle: it keeps following
    run(60);
    // held near the largest turn: the goal is the forward vector moved 60/70 of the way to the target
    const f32 k70 = 60.0f / 70.0f, r70 = 70.0f * 3.1415927f / 180.0f;
    // The blend runs along the straight line between the two directions and not along the arc, so
    // the result is about 61.6 degrees and not exactly 60.
    const f32 held = std::atan2(std::sin(r70) * k70, 1.0f + (std::cos(r70) - 1.0f) * k70) * 180.0f / 3.1415927f;
    EXPECT_NEAR(facing(), held, 0.5f);
    EXPECT_GT(held, 60.0f);
    EXPECT_LT(held, 63.0f);

    look(120.0f);  // beyond the keep angle: back to rest
    // One frame is enough to see the head leave its held angle of about 61.6.
    run(1);
    EXPECT_LT(facing(), 60.0f);
    run(90);
    EXPECT_NEAR(facing(), 0.0f, 0.5f);
    EXPECT_EQ(k.flag & stKubifuriWork::FLAG_TURNED, 0u);

    // The same 70 degrees that was followed before is ignored now, because the turned flag has
    // been cleared.
    look(-70.0f);  // not turned: beyond the start angle it does not begin
    run(30);
    EXPECT_NEAR(facing(), 0.0f, 0.5f);
    look(-30.0f);
    run(60);
    EXPECT_NEAR(facing(), -30.0f, 0.5f) << "toward -x as well";
}

TEST_F(UtilityKitHead, TheNoLookAndOffBitsAndAHiddenOrFrozenCharacterLeaveTheHead) {
    look(30.0f);
    k.flag = stKubifuriWork::FLAG_NO_LOOK;
    run(60);
    EXPECT_NEAR(facing(), 0.0f, 0.01f) << "no-look: the head stays at rest";
    k.flag = 0;
    run(60);
    ASSERT_NEAR(facing(), 30.0f, 0.5f);
    // Added with |= so that the turned flag survives; the head has to come back from a turn in
    // progress.
    k.flag |= stKubifuriWork::FLAG_NO_LOOK;  // set while turned: it returns
    run(90);
    EXPECT_NEAR(facing(), 0.0f, 0.5f);

    struct Case {
        const char* what;
        u32 kflag, pwflag;
        u16 dflag;
    };
    // The target is still at 30 degrees and the head starts at rest, so movement in one of these
    // cases means that its flag was ignored.
    for (const Case& c : {Case{"off", stKubifuriWork::FLAG_OFF, 0, 0}, Case{"frozen", 0, PW_FREEZE, 0},
                          Case{"hidden", 0, 0, 0x1}}) {
        k.flag = c.kflag, pw.flag = c.pwflag, disp.flag = c.dflag;
        run(30);
        EXPECT_NEAR(facing(), 0.0f, 0.01f) << c.what;
    }
    // The last case leaves the character hidden, which would also block the blend below.
    pw.flag = 0, disp.flag = 0, k.flag = 0;
    k.weight = 1.0f;  // a one-shot blend of 1 turns all the way at once
    run(1);
    EXPECT_NEAR(facing(), 30.0f, 0.5f);
    // The blend is used up by one call, and the weight returns to its idle value.
    EXPECT_EQ(k.weight, -1.0f);
}

}  // namespace
