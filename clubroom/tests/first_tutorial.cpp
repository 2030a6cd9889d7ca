// The first-visit tutorial: its container's checks, the camera flight, the skip button, and the
// club room's and the riverbed's programs played through their scene steps.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/file.h"
#include "app/mess.h"
#include "app/tests/disc_files.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "chara/PostEffect.h"
#include "clubroom/clubroom_manager.h"
#include "clubroom/clubroom_menu_firstTutorial.h"
#include "clubroom/tests/room_program.h"
#include "library/klv_pad.h"
#include "library/klv_retc.h"
#include "ui/HelpBar.h"
#include "ui/SprAnim.h"
#include "library/wii_pad.h"
#include "library/tests/snd_testing.h"
#include "library/wii_sound.h"
#include "library/wii_thread.h"
#include "platform/nw4r/snd/snd_host.h"
#include "platform/os/os.h"
#include "tools/lib/container.h"

namespace {

using namespace clubroomtest;

// ---- the container ----

// Two keyframes of 36 bytes as the table lays them out: 10 frames, no cross-fade, from (1, 2, 3)
// looking at (0, 0, 0) with 30 degrees, then 20 frames, cross-fade at 5, to (3, 2, 1) looking at
// (0, 4, 0) with 50 degrees.
const u8 kKeys[72] = {
    0, 0, 0, 10, 0xFF, 0xFF, 0xFF, 0xFF, 0x3F, 0x80, 0, 0, 0x40, 0x00, 0, 0, 0x40, 0x40, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 30,
    0, 0, 0, 20, 0, 0, 0, 5, 0x40, 0x40, 0, 0, 0x40, 0x00, 0, 0, 0x3F, 0x80, 0, 0,
    0, 0, 0, 0, 0x40, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 50};
// Path 0 the two keyframes, path 1 the second alone.
const u8 kPaths[16] = {0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1};

// A tutorial container: a labelled line, a stop, the end; the keyframes, paths and entries given.
std::vector<u8> container(const std::vector<u8>& keys, u32 keyCount, const std::vector<u8>& paths, u32 pathCount,
                          u32 entries = 3) {
    std::vector<DcSection> s(5);
    s[0].count = 3;
    s[0].data.assign(48 * 3, 0);
    s[0].data[7] = 0;
    s[0].data[48 + 7] = 2;
    s[0].data[96 + 7] = 1;
    s[0].pointers.push_back({0, 1, 0});
    s[1].data = {'p', 'a', 'r', 't', 'A', '0', '0', 0};
    s[2].data = keys, s[2].count = keyCount;
    s[3].data = paths, s[3].count = pathCount;
    s[4].count = entries;
    s[4].data.assign(12 * entries, 0xFF);
    std::string err;
    return dcBuild(s, &err);
}

CLUBROOM_TUTORIAL_DATA check(std::vector<u8> b) {
    u8* blk = static_cast<u8*>(MEMAlloc(u32(b.size()), 16, MEMAREA_GWORK, 0));
    std::memcpy(blk, b.data(), b.size());
    DCReloc(blk, u32(b.size()), 40101);
    return ClubroomTutorial_Check(blk, u32(b.size()), 40101);
}

class TutorialData : public RoomProgram {};

TEST_F(TutorialData, SectionsReadAsLaidOutAndPathsClampToTheLast) {
    const CLUBROOM_TUTORIAL_DATA d = check(container({kKeys, kKeys + 72}, 2, {kPaths, kPaths + 16}, 2));
    ASSERT_EQ(d.keyNum, 2u);
    EXPECT_EQ(d.keys[0].duration.get(), 10);
    EXPECT_EQ(d.keys[0].crossFade.get(), -1);
    EXPECT_EQ(d.keys[1].crossFade.get(), 5);
    EXPECT_FLOAT_EQ(d.keys[0].pos[2].get(), 3.0f);
    EXPECT_FLOAT_EQ(d.keys[1].target[1].get(), 4.0f);
    EXPECT_EQ(d.keys[1].fov.get(), 50);
    ASSERT_EQ(d.pathNum, 2u);
    EXPECT_EQ(ClubroomTutorial_Path(d, 0)->count.get(), 2);
    EXPECT_EQ(ClubroomTutorial_Path(d, 1)->first.get(), 1);
    EXPECT_EQ(ClubroomTutorial_Path(d, 7), ClubroomTutorial_Path(d, 1)) << "a path index past the table takes the last";
    EXPECT_EQ(d.entries[2].action.get(), -1);
}

TEST_F(TutorialData, ContainersReachingOutsideThemselvesStopTheGame) {
    // a path whose keyframes run past the keyframe section
    std::vector<u8> paths(kPaths, kPaths + 16);
    paths[15] = 2;
    EXPECT_DEATH(check(container({kKeys, kKeys + 72}, 2, paths, 2)), "tutorial data broken : container=40101 path 1");
    paths = {0x80, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_DEATH(check(container({kKeys, kKeys + 72}, 2, paths, 1)), "tutorial data broken : container=40101 path 0");
    // fewer per-record entries than script records
    EXPECT_DEATH(check(container({kKeys, kKeys + 72}, 2, {kPaths, kPaths + 16}, 2, 2)),
                 "tutorial data broken : container=40101 entries");
    // a keyframe count beyond the block
    EXPECT_DEATH(check(container({kKeys, kKeys + 72}, 900, {kPaths, kPaths + 16}, 2)),
                 "data container broken : container=40101 section 2");
    // the disc's own passes
    u32 size = 0;
    void* blk = DCLoad(40101, s8(-1), &size);
    const CLUBROOM_TUTORIAL_DATA d = ClubroomTutorial_Check(blk, size, 40101);
    EXPECT_EQ(d.pathNum, 2u);
}

TEST(TutorialSkip, TheSkipButtonFollowsTheController) {
    EXPECT_EQ(ClubroomTutorial_SkipMask(0), 16u);
    EXPECT_EQ(ClubroomTutorial_SkipMask(1), 0x10000u);
    EXPECT_EQ(ClubroomTutorial_SkipMask(2), 0x80u);
}

TEST(TutorialFlight, PositionAndTargetMoveLinearlyAndTheFieldOfViewStaysInRange) {
    auto* keys = reinterpret_cast<const CLUBROOM_TUTORIAL_KEY*>(kKeys);
    ClubroomTutorialWork* w = static_cast<ClubroomTutorialWork*>(std::calloc(1, sizeof(ClubroomTutorialWork)));
    klvwk.frames_f = 1.0f;
    CLUBROOM_TUTORIAL_PATH p;
    p.first = 0, p.count = 2;
    w->data.keys = keys;
    w->startPath(&p);
    // the collision frame (x, y, z) is the library's (-x, z, y)
    for (int f = 1; f <= 9; f++) {
        ASSERT_EQ(w->cameraExec(), 1);
        const f32 s = f32(f) / 10.0f;
        EXPECT_NEAR(w->camPos[0], -(1.0f + 2.0f * s), 1e-4f) << f;
        EXPECT_NEAR(w->camPos[1], 3.0f - 2.0f * s, 1e-4f) << f;
        EXPECT_NEAR(w->camPos[2], 2.0f, 1e-4f) << f;
        EXPECT_NEAR(w->camTarget[2], 4.0f * s, 1e-4f) << f;
        EXPECT_EQ(w->camFov, s32(30.0f + 20.0f * s)) << f;
    }
    // the last keyframe is its own next; the flight ends on it
    for (int f = 0; f < 20; f++) w->cameraExec();
    EXPECT_EQ(w->cameraExec(), 0);
    EXPECT_NEAR(w->camPos[0], -3.0f, 1e-4f);
    EXPECT_EQ(w->camFov, 50);
    // fields of view out of range are clamped
    u8 wild[72];
    std::memcpy(wild, kKeys, 72);
    wild[35] = 0;         // 0 degrees
    wild[70] = 0x01;      // 400 degrees
    wild[71] = 0x90;
    w->data.keys = reinterpret_cast<const CLUBROOM_TUTORIAL_KEY*>(wild);
    w->startPath(&p);
    for (int f = 0; f < 40; f++) {
        w->cameraExec();
        EXPECT_GE(w->camFov, 1);
        EXPECT_LE(w->camFov, 179);
    }
    // no keyframes: the flight ends at once
    p.count = 0;
    w->startPath(&p);
    EXPECT_EQ(w->cameraExec(), 0);
    std::free(w);
}

// ---- the programs ----

std::vector<std::array<int, 3>> s_changes;

class Tutorial : public RoomProgram {
protected:
    void SetUp() override {
        RoomProgram::SetUp();
        app_wk.user_pad[0] = 0;
        extension_typ[0] = 0;
        klvwk.frames_f = 2.0f;
        s_changes.clear();
        MCHGSet_Observer = [](int h, int l, u8 f) { s_changes.push_back({h, l, f}); };
        std::snprintf(g_Savedata_Usr.team_name, sizeof g_Savedata_Usr.team_name, "%s", "\x83\x65\x83\x58\x83\x67");  // テスト
    }
    void TearDown() override {
        if (prog != nullptr && ClubroomTutorial_GetWork() != nullptr) prog(MAPPRG_CLEANUP);
        MCHGSet_Observer = nullptr;
        klvwk.pad[0] = {};
        extension_typ[0] = -1;
        RoomProgram::TearDown();
    }
    void (*prog)(int) = nullptr;
    ClubroomTutorialWork* w = nullptr;
    void start(void (*p)(int)) {
        prog = p;
        prog(MAPPRG_DATASET);
        void (*load)() = app_wk.loader_a;
        ASSERT_NE(load, nullptr);
        app_wk.loader_a = nullptr;
        load();
        prog(MAPPRG_TOPLOOP);
        w = ClubroomTutorial_GetWork();
        ASSERT_NE(w, nullptr);
    }
    void frame(u32 pads = 0) {
        klvwk.pad[0].kind = PAD_KIND_WII;
        klvwk.pad[0].pressed = klvwk.pad[0].repeat = klvwk.pad[0].held = pads;
        if (!NSClubroomMenu::ChildMenu_TexSyncIsLoaded()) OSSleepMilliseconds(2);
        prog(MAPPRG_EXEC);
        prog(MAPPRG_DRAW);
        for (int r = 0; r < 2; r++) sndtest::retraces(1);  // a 30 fps frame's audio time
        wiiSndUpdate();  // the frame's sound update: a voice plays to its end
        klvwk.pad[0] = {};
    }
    static u32 btn(int b) { return appButtonMask(b, wiiConGetExtension(0)); }
    bool until(int step, int limit = 2000, u32 pads = 0) {
        for (int i = 0; i < limit; i++) {
            if (w->mode.lMode == step && w->mode.lNextMode == -1) return true;
            frame(pads);
        }
        return false;
    }
    // Frames until the comment script of the current step has finished, pressing OK to go on.
    void readThrough(int step) {
        for (int i = 0; i < 3000 && w->mode.lMode == step; i++) frame(i % 8 == 7 ? btn(BTN_OK) : 0);
    }
    template <class F> static std::vector<u32> sounds(F f) {
        nw4r::snd::SndHostClearLog();
        f();
        std::vector<u32> ids;
        for (const nw4r::snd::SndLogEntry& e : nw4r::snd::SndHostLog())
            if (e.op == nw4r::snd::SNDLOG_START) ids.push_back(e.soundId);
        return ids;
    }
    static int count(const std::vector<u32>& v, const std::vector<u32>& one) {
        int n = 0;
        for (u32 x : v)
            for (u32 o : one) n += x == o ? 1 : 0;
        return n;
    }
    void finishName(bool decided) {
        ASSERT_TRUE(until(8)) << w->mode.lMode << " closed " << w->comment.IsClosed() << " help " << HelpBar_IsDisp() << " anm " << w->nameWindow.isWindowAnmEnd();
        frame();
        w->nameWindow.modeSwitch.lMode = decided ? stNameWindow::M_DECIDE : stNameWindow::M_QUIT;
        w->nameWindow.modeSwitch.lNextMode = stNameWindow::M_FINISHED;
        frame();
    }
};

TEST_F(Tutorial, DecideDuringTheFlightEndsItWithAShortCrossFadeAndTheDefocusStillWaitsFourFrames) {
    start(mpprg_clubroomFirstTutorial);
    for (int i = 0; i < 10; i++) frame();
    ASSERT_EQ(w->mode.lMode, 0) << "flying";
    frame(btn(BTN_OK));
    EXPECT_EQ(w->mode.lNextMode, 1) << "the flight ended at once";
    EXPECT_TRUE(CrossFade_IsFade());
    int waiting = 0;
    for (int i = 0; i < 20 && w->mode.lMode != 2; i++) {
        frame();
        if (w->mode.lMode == 1) {
            waiting++;
            EXPECT_NE(klvwk.post_eff_hook, Defocus_Exec) << "no defocus while waiting";
        }
    }
    EXPECT_EQ(waiting, 5) << "step 1's frames 0 to 4, leaving after four";
}

TEST_F(Tutorial, ClubRoomWithANameEntryTheEmblemAndItsIconsToTheRoom) {
    start(mpprg_clubroomFirstTutorial);
    frame(btn(BTN_OK));
    ASSERT_TRUE(until(5));
    readThrough(5);
    ASSERT_EQ(w->mode.lMode, 6);
    ASSERT_NO_FATAL_FAILURE(finishName(true));
    EXPECT_STREQ(g_Savedata_Usr.team_name, "\x83\x65\x83\x58\x83\x67") << "decided: the text unchanged";
    EXPECT_EQ(w->mode.lNextMode, 9);
    // the emblem: sound 242 once, at half the first animation
    const std::vector<u32> se242 = sounds([] { SNDSePlay(242, 128, 128); });
    std::vector<u32> emblemSounds = sounds([&] { ASSERT_TRUE(until(12)); });
    EXPECT_EQ(count(emblemSounds, se242), 1);
    // the emblem with the name, as drawn
    disctest::loadMessages();
    for (int i = 0; i < 10; i++) frame();
    klvResetOT();
    w->draw();
    disctest::shot("tutorial_emblem.png");
    // the team name is drawn once, centred on its part of the emblem animation, on either screen
    static std::vector<std::array<int, 3>> names;  // text x, y in 1/16 pixels, layer
    for (int wide : {1, 0}) {
        klvwk.wide = u8(wide);
        names.clear();
        zen_text_capture = [](const char*, int x, int y, int layer) { names.push_back({x, y, layer}); };
        SSAL_USER_DATA ud{};
        ud.lRect[0] = 0;
        const long partX = 16 * (wide ? 426 : 426 + 106), partY = 16 * 300;
        w->EmblemCB(nullptr, &ud, partX, partY, 1.0f, nullptr);
        zen_text_capture = nullptr;
        ASSERT_EQ(names.size(), 1u) << wide << ": the name alone, nothing at the corner";
        char text[64];
        std::snprintf(text, sizeof text, "#Q4#I1#R%s", g_Savedata_Usr.team_name);
        const int width = disp_zenf(text, ZEN_MEASURE_X, 0, 1300);
        EXPECT_GT(width, 16 * 40) << "three wide letters at size 130";
        EXPECT_NEAR(names[0][0] + width / 2, 16 * 426, 16) << wide << ": centred on the part";
        EXPECT_EQ(names[0][1], partY);
    }
    klvwk.wide = 1;
    frame(btn(BTN_OK));
    ASSERT_TRUE(until(15));
    // partB00's lines name icons 3, 1, 2, 1 and 0: sound 258 at each change of icon
    const std::vector<u32> se258 = sounds([] { SNDSePlay(258, 128, 128); });
    std::vector<u32> lines = sounds([&] { readThrough(15); });
    EXPECT_EQ(count(lines, se258), 5) << "icons 3, 1, 2, 1 and 0";
    ASSERT_TRUE(until(21));
    frame();
    ASSERT_EQ(s_changes.size(), 1u);
    EXPECT_EQ(s_changes[0], (std::array<int, 3>{4, EM::getMapLabel(), 14}));
    EXPECT_FALSE(Savedata_ChkFlag(3277));
    prog(MAPPRG_CLEANUP);
    EXPECT_TRUE(Savedata_ChkFlag(3277)) << "set at the program's end";
    EXPECT_EQ(EM::getStartMapType(), 0);
}

TEST_F(Tutorial, TheGuideWalksInOverTheBackdropAndActsHisLines) {
    start(mpprg_clubroomFirstTutorial);
    EXPECT_EQ(w->guide.playerId, ClubroomTutorialWork::kGuidePlayer);
    ASSERT_TRUE(w->guide.hasModel());
    EXPECT_FALSE(w->guide.isVisible()) << "hidden during the flight";
    EXPECT_EQ(w->comment.GetActor(), &w->guide);
    // the special items stand at their nodes of type 2
    const int nodes[ClubroomTutorialWork::SP_ITEMS] = {0, 2, 1, 3, 5};
    for (int k = 0; k < ClubroomTutorialWork::SP_ITEMS; k++) {
        ASSERT_TRUE(w->spItem[k].isGenerate()) << k;
        const ClubroomMap::Node* n = w->map.getObjectNode(ClubroomMap::NODE_SPITEM, nodes[k]);
        EXPECT_FLOAT_EQ(w->spItem[k].getPosX(), n->x) << k;
        EXPECT_FLOAT_EQ(w->spItem[k].getPosZ(), n->z) << k;
    }
    frame(btn(BTN_OK));
    ASSERT_TRUE(until(3));
    frame();
    EXPECT_TRUE(w->guide.isVisible());
    EXPECT_GT(w->guide.getPos().x, 1.5f) << "coming in from the side";
    ASSERT_TRUE(until(5));
    EXPECT_FLOAT_EQ(w->guide.getPos().x, 0.0f) << "in place after 30 frames";
    // each line's action is the guide's
    std::vector<int> acted;
    for (int i = 0; i < 3000 && w->mode.lMode == 5; i++) {
        frame(i % 8 == 7 ? btn(BTN_OK) : 0);
        if (w->guideAction >= 0 && (acted.empty() || acted.back() != w->guideAction)) {
            EXPECT_EQ(w->guide.action().getCurrent(), w->guideAction);
            acted.push_back(w->guideAction);
        }
    }
    EXPECT_GE(acted.size(), 2u) << "the lines' gestures";
}

// The guide's comment (its balloon and its glyphs, layer 3847) against the place's menu icons
// (layer 3874) as drawn now on one shape: the balloon with its picture, every glyph inside it,
// neither the balloon nor a glyph over an icon. Returns the number of glyphs.
int expectCommentClearOfIcons(const shapetest::Frame& f, const std::string& what) {
    SCOPED_TRACE(what);
    const auto overlap = [](const shapetest::Piece& a, const shapetest::Piece& b) {
        return std::min(a.x0, a.x1) < std::max(b.x0, b.x1) && std::min(b.x0, b.x1) < std::max(a.x0, a.x1) &&
               std::min(a.y0, a.y1) < std::max(b.y0, b.y1) && std::min(b.y0, b.y1) < std::max(a.y0, a.y1);
    };
    const auto where = [](const shapetest::Piece& p) {
        return testing::Message() << "x " << std::min(p.x0, p.x1) << " to " << std::max(p.x0, p.x1) << ", y "
                                  << std::min(p.y0, p.y1) << " to " << std::max(p.y0, p.y1);
    };
    std::vector<shapetest::Piece> glyphs, boxes;
    for (const shapetest::Piece& p : f.on(3847, 3848)) (p.tex == 2 || p.tex == 3 ? glyphs : boxes).push_back(p);
    // the balloon: the largest of the layer's other pieces (the next-page mark the small one)
    const auto area = [](const shapetest::Piece& p) { return std::fabs((p.x1 - p.x0) * (p.y1 - p.y0)); };
    const auto box = std::max_element(boxes.begin(), boxes.end(), [&](const auto& a, const auto& b) { return area(a) < area(b); });
    EXPECT_NE(box, boxes.end()) << "no balloon";
    if (box != boxes.end()) EXPECT_GE(box->tex, 0) << "the balloon drawn with its picture";
    const std::vector<shapetest::Piece> icons = f.on(3874, 3875);
    EXPECT_GE(icons.size(), 5u) << "the place's icons";
    for (const shapetest::Piece& icon : icons) {
        if (box != boxes.end())
            EXPECT_FALSE(overlap(*box, icon)) << "the balloon at " << where(*box) << " under the icon at " << where(icon);
        const auto over = std::find_if(glyphs.begin(), glyphs.end(), [&](const auto& g) { return overlap(g, icon); });
        if (over != glyphs.end()) ADD_FAILURE() << "a glyph at " << where(*over) << " under the icon at " << where(icon);
    }
    if (box != boxes.end()) {
        const auto out = std::find_if(glyphs.begin(), glyphs.end(), [&](const auto& g) {
            return std::min(g.x0, g.x1) < std::min(box->x0, box->x1) || std::max(g.x0, g.x1) > std::max(box->x0, box->x1) ||
                   std::min(g.y0, g.y1) < std::min(box->y0, box->y1) || std::max(g.y0, g.y1) > std::max(box->y0, box->y1);
        });
        if (out != glyphs.end()) ADD_FAILURE() << "a glyph at " << where(*out) << " outside the balloon at " << where(*box);
    }
    return int(glyphs.size());
}

// Every line of the guide's comments, shown whole, on either shape (the icons take their places for
// the shape when the tutorial loads): the balloon and its text stand clear of the icons beside
// them, also of a named icon swelling with its pulse. The club room's lines before the name entry
// and those naming its icons, and the riverbed's.
TEST_F(Tutorial, OnEitherShapeTheGuidesCommentStandsClearOfTheIcons) {
    disctest::loadMessages();
    for (const bool wide : {false, true}) {
        const char* const shape = wide ? "_wide" : "_43";
        // Checks each line of the comment step `step` once it is shown whole, then goes on.
        const auto lines = [&](int step, const char* place) {
            int checked = 0;
            for (int i = 0; i < 3000 && w->mode.lMode == step; i++) {
                const COMMENT_DATA* d = w->comment.getActiveCommentData();
                const bool whole = w->comment.IsOpened() && !w->comment.string.IsTyping() && d != nullptr &&
                                   !(d->flags & (COMMENT_END | COMMENT_STOP));
                if (!whole) {
                    frame(i % 8 == 7 ? btn(BTN_OK) : 0);
                    continue;
                }
                for (int k = 0; k < 12; k++) frame();  // a named icon swells to its pulse
                const auto draw = [&] {
                    klvResetOT();
                    w->draw();
                };
                const shapetest::Frame f = shapetest::drawOn(wide, draw);
                wiiSetWideMode(wide);
                EXPECT_GT(expectCommentClearOfIcons(f, std::string(place) + shape + " line " + std::to_string(checked)), 5);
                if (checked == 0 && !gametest::sanitized()) {
                    draw();
                    disctest::shot(std::string("tutorial_comment_") + place + shape + ".png");
                }
                checked++;
                frame(btn(BTN_OK));
            }
            return checked;
        };
        wiiSetWideMode(wide);
        start(mpprg_clubroomFirstTutorial);
        frame(btn(BTN_OK));
        ASSERT_TRUE(until(5));
        EXPECT_EQ(lines(5, "room"), 3);
        ASSERT_NO_FATAL_FAILURE(finishName(true));
        ASSERT_TRUE(until(12));
        frame(btn(BTN_OK));  // past the emblem
        ASSERT_TRUE(until(15));
        EXPECT_EQ(lines(15, "room_icons"), 5);
        for (const auto p : {mpprg_riverbedFirstTutorial, static_cast<void (*)(int)>(nullptr)}) {
            ASSERT_TRUE(until(21));
            prog(MAPPRG_CLEANUP);
            app_wk.flag = 0;
            g_taskMCHG.Clear();
            RESObjRelease();
            if (p == nullptr) break;
            start(p);
            frame(btn(BTN_OK));
            ASSERT_TRUE(until(17));
            EXPECT_EQ(lines(17, "riverbed"), 3);
        }
        prog = nullptr;
    }
    wiiSetWideMode(1);
}

// Every line the thought balloon shows (the guide's in the first visits, the caravan's other
// characters') fits its text row: the width of the row at the row's size.
TEST_F(Tutorial, EveryLineOfTheThoughtBalloonFitsItsTextRow) {
    disctest::loadMessages();
    u32 rows = 0;
    const STRUC_LAYOUT* layout = LOLoad(30270, &rows);
    ASSERT_GT(rows, 13u);
    const STRUC_LAYOUT& text = layout[12];
    ASSERT_EQ(u16(s16(text.f0)) & 0xFF, 1) << "shape 2's text row";
    const int size = text.dh * 100 / 24;
    const int ids[] = {7980, 7981, 7982, 7983, 7984, 7985, 7986, 7987, 7988, 7989, 7990, 7103, 7104, 7105, 7107, 7108};
    for (int id : ids) {
        const std::string all = MESSGet(1, id);
        ASSERT_FALSE(all.empty()) << id;
        for (size_t at = 0; at <= all.size();) {
            const size_t end = std::min(all.find('\n', at), all.size());
            const std::string line = std::string(MESSGet(0, 13)) + all.substr(at, end - at);
            EXPECT_LE(disp_zenf(line.c_str(), ZEN_MEASURE_X, 0, size * 10) / 16, s32(text.dw)) << "message " << id;
            at = end + 1;
        }
    }
}

TEST_F(Tutorial, CancellingTheNameWindowStoresTheDefaultName) {
    start(mpprg_clubroomFirstTutorial);
    frame(btn(BTN_OK));
    ASSERT_TRUE(until(5));
    readThrough(5);
    ASSERT_NO_FATAL_FAILURE(finishName(false));
    EXPECT_STREQ(g_Savedata_Usr.team_name, ClubroomTutorialWork::kDefaultName);
}

TEST_F(Tutorial, SkippingPartAStoresTheDefaultNameAndEnds) {
    for (const int ext : {0, 1, 2}) {
        extension_typ[0] = s8(ext);
        std::snprintf(g_Savedata_Usr.team_name, sizeof g_Savedata_Usr.team_name, "%s", "X");
        start(mpprg_clubroomFirstTutorial);
        frame(btn(BTN_OK));
        ASSERT_TRUE(until(5));
        for (int i = 0; i < 32; i++) frame();
        frame(ClubroomTutorial_SkipMask(ext));
        ASSERT_NE(w->popup, nullptr) << ext;
        for (int i = 0; i < 200 && w->popup != nullptr; i++) frame(i % 10 == 9 ? btn(BTN_OK) : 0);
        EXPECT_EQ(w->mode.lNextMode, 20) << ext;
        EXPECT_STREQ(g_Savedata_Usr.team_name, ClubroomTutorialWork::kDefaultName) << ext;
        ASSERT_TRUE(until(21)) << ext;
        prog(MAPPRG_CLEANUP);
        EXPECT_TRUE(Savedata_ChkFlag(3277)) << "set when skipped too";
        Savedata_SetFlag(3277, false);
        app_wk.flag = 0;
        g_taskMCHG.Clear();
        RESObjRelease();
    }
}

// Each line of the guide that shows a menu icon pulses the icon that opens what the line names:
// the room's icon slot, looked up in the room's own icon table, opens that menu.
TEST_F(Tutorial, EachLinePulsesTheIconOfWhatItNames) {
    struct Line {
        int message, place, opens;  // the menu the icon's record requests; -1 no icon
    };
    const Line lines[] = {
        {7983, 0, 23},  // the players: the team menu
        {7984, 0, 20},  // rally matches: tournament and rally
        {7985, 0, 22},  // the item shop
        {7986, 0, 20},  // the tournament
        {7987, 0, 19},  // the caravan
        {7988, 1, 25},  // the riverbed's special training
        {7989, 1, 21},  // its friendly match
    };
    start(mpprg_clubroomFirstTutorial);
    const CLUBROOM_TUTORIAL_DATA& d = w->data;
    ASSERT_NE(d.script, nullptr);
    for (const Line& l : lines) {
        SCOPED_TRACE(l.message);
        int found = -1;
        for (u32 i = 0; i < d.scriptNum; i++)
            if (d.script[i].message[0].get() == l.message) found = int(i);
        ASSERT_GE(found, 0);
        const int icon = d.entries[found].icon.get();
        const ClubroomManager::IconData* r = ClubroomManager::getIconDataFromIdx(l.place, icon);
        ASSERT_NE(r, nullptr) << "icon " << icon;
        EXPECT_EQ(r->param, l.opens) << "icon " << icon << ": " << MESSGet(1, l.message);
    }
}

TEST_F(Tutorial, TheRiverbedHasNoNameNorEmblemAndSetsItsOwnFlag) {
    start(mpprg_riverbedFirstTutorial);
    EXPECT_EQ(w->emblem, nullptr);
    EXPECT_EQ(w->place, 1);
    frame(btn(BTN_OK));
    std::vector<int> steps{w->mode.lMode};
    for (int i = 0; i < 4000 && w->mode.lMode != 21; i++) {
        frame(i % 8 == 7 ? btn(BTN_OK) : 0);
        if (w->mode.lMode != steps.back()) steps.push_back(w->mode.lMode);
    }
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3, 17, 18, 19, 21}));
    prog(MAPPRG_CLEANUP);
    EXPECT_TRUE(Savedata_ChkFlag(3278));
    EXPECT_FALSE(Savedata_ChkFlag(3277));
    EXPECT_EQ(EM::getStartMapType(), 1);
}

}  // namespace
