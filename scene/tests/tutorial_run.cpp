// The tutorials' characters in a whole game run on the sample disc: booted in-process and led by
// scene/tests/boot_script.txt and menu_script.txt to the main menu, then into the tutorial, whose
// first topic opens, or into the club room's first visit, whose guide walks in. The lecturer faces
// the menu camera; the lecturer's and the guide's faces show their skin; pictures are kept in
// build/shots/ (16:9 and 4:3).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/mchg.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "clubroom/clubroom_menu_firstTutorial.h"
#include "library/bench/bench_boot.h"
#include "library/klv_main.h"
#include "library/klvScnMdl.h"
#include "library/klv_mdl.h"
#include "library/klv_scene.h"
#include "library/klv_work.h"
#include "library/wii_video.h"
#include "menu/MenuTutorial.h"
#include "platform/host/input.h"
#include "platform/host/options.h"
#include "platform/nw4r/g3d/g3d.h"
#include "platform/testing/test_tree.h"
#include "scene/MenuProgram.h"
#include "scene/mapsys.h"
#include "tools/lib/png_io.h"

namespace {

namespace fs = std::filesystem;
using TUT = MAPPRG_MENU<MENU_TUTORIAL::CMenuTutorial>;

std::string script(const std::string& save) {
    fs::create_directories(save);
    const std::string path = save + "/script.txt";
    std::ofstream s(path);
    benchboot::writeMainMenuScript(s);
    return path;
}

template <class F>
bool until(F cond, int frames) {
    for (int f = 0; f < frames; f++) {
        if (cond()) return true;
        klvFrame();
    }
    return cond();
}

// Controller 0 presses A from the next frame on, for two frames.
void press_a() {
    const int f = int(klvwk.frame_count) + 1;
    std::string err;
    ASSERT_TRUE(hostInputLoadScript(std::to_string(f) + " 0 A\n" + std::to_string(f + 2) + " 0 -\n", &err)) << err;
}

// One drawn frame kept as build/shots/NAME (not under the sanitizers, where drawing costs too much).
void frame_shot(const std::string& name) {
    if (gametest::sanitized()) {
        klvFrame();
        return;
    }
    ASSERT_TRUE(benchboot::frameShot(fs::path(GAME_BINARY_DIR) / "shots" / name)) << "no picture";
}

// The turn (radians, in [0, pi]) between where the lecturer faces and the camera's place, on the
// floor.
f32 turn_from_camera(const _PWORK* pw) {
    const f32 fx = std::cos(pw->dir), fy = std::sin(pw->dir);
    f32 cx = klvwk.cam_eye[0] - pw->pos[0], cy = klvwk.cam_eye[1] - pw->pos[1];
    const f32 len = std::sqrt(cx * cx + cy * cy);
    if (len <= 0.0f) return 0.0f;
    cx /= len, cy /= len;
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, fx * cx + fy * cy)));
}

// The face of a character in picture `png` (the screen as the scene's camera sees it): the rows of
// the front of the head from chin to brow, across its middle, found by projecting points above the
// model's head node. Counts the sharp steps of brightness along those rows (an eye gives two, dark
// stripes over the face several) and the share of pixels far darker than the face's brightest.
struct FaceLook {
    int rows = 0, width = 0;
    f32 stepsPerRow = 0.0f, darkShare = 0.0f;
};
FaceLook look_at_face(_PWORK* pw, const fs::path& png) {
    FaceLook look;
    _PDISP* body = pw != nullptr && pw->disp != nullptr ? (pw->disp->next != nullptr ? pw->disp->next : pw->disp) : nullptr;
    const int node = body != nullptr && body->mdl != nullptr ? klvGetNodeID(body, getNodeNameHead()) : -1;
    Mtx m;
    texfmt::Image img;
    std::string err;
    if (node < 0 || !body->mdl->GetScnMtxPos(m, u32(node)) || !texfmt::readPng(png.string(), &img, &err)) return look;
    const nw4r::g3d::Camera cam = klvGetScnRoot()->GetCamera(0);
    const auto at = [&](f32 up) {
        Vec s;
        cam.Project(&s, Vec{m[0][3], m[1][3] + up, m[2][3]});
        return s;
    };
    const Vec chin = at(0.05f), brow = at(0.21f), mid = at(0.13f);
    const int half = int(0.3f * (chin.y - brow.y));
    const int y0 = std::max(0, int(brow.y)), y1 = std::min(img.h - 1, int(chin.y));
    const int x0 = std::max(0, int(mid.x) - half), x1 = std::min(img.w - 1, int(mid.x) + half);
    if (y1 <= y0 || x1 <= x0) return look;
    const auto luma = [&](int x, int y) {
        const u32 c = img.at(x, y);
        return (299 * int((c >> 16) & 0xFF) + 587 * int((c >> 8) & 0xFF) + 114 * int(c & 0xFF)) / 1000;
    };
    int brightest = 0, steps = 0, dark = 0;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) brightest = std::max(brightest, luma(x, y));
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            if (x > x0 && std::abs(luma(x, y) - luma(x - 1, y)) > 24) steps++;
            if (luma(x, y) * 2 < brightest) dark++;
        }
    look.rows = y1 - y0 + 1, look.width = x1 - x0 + 1;
    look.stepsPerRow = f32(steps) / f32(look.rows);
    look.darkShare = f32(dark) / f32(look.rows * look.width);
    return look;
}

// A face seen from the front, a few pixels large: skin with two eyes and a mouth, not striped and
// not mostly dark.
void expect_plain_face(_PWORK* pw, const std::string& shot) {
    SCOPED_TRACE(shot);
    if (gametest::sanitized()) return;  // nothing drawn
    const FaceLook f = look_at_face(pw, fs::path(GAME_BINARY_DIR) / "shots" / shot);
    ASSERT_GE(f.rows, 8) << "the face in the picture";
    ASSERT_GE(f.width, 5);
    EXPECT_LT(f.stepsPerRow, 2.0f) << "stripes across the face, " << f.width << " x " << f.rows << " pixels";
    EXPECT_LT(f.darkShare, 0.25f) << "a mostly dark face, " << f.width << " x " << f.rows << " pixels";
}

TEST(TutorialRun, TheLecturerFacesTheRoomsCamera) {
    const std::string save = benchboot::freshSave("tutorial_run");
    std::vector<std::string> args = {"tutorial", "--headless", "--wide", "--save", save, "--disc", std::string(GAME_BINARY_DIR) + "/disc",
                                     "--input", script(save), "--frames", "1000000"};
    if (gametest::sanitized()) args.push_back("--no-render");
    ASSERT_TRUE(benchboot::boot(args));
    ASSERT_TRUE(until([] { return cur_maph == 2 && cur_mapl == 7 && !MCHGIsExec() && klvwk.frame_count > 2300; }, 4000));
    MCHGSet(2, 15, 14);
    auto tut = [] { return TUT::menu(); };
    ASSERT_TRUE(until([&] { return cur_mapl == 15 && !MCHGIsExec() && tut() != nullptr && tut()->pLecturer != nullptr; }, 2000));
    // the topic list, then the first topic
    ASSERT_TRUE(until([&] { return tut()->pTask->capacity - tut()->pTask->top == 2; }, 2000));
    ASSERT_NO_FATAL_FAILURE(press_a());
    ASSERT_TRUE(until([&] { return tut()->pWindow->bVisible && tut()->pTask->capacity - tut()->pTask->top == 4; }, 600));
    until([] { return false; }, 90);  // the lecturer walks in
    const _PWORK* pw = tut()->pLecturer;
    EXPECT_LT(turn_from_camera(pw), 1.0f) << "dir " << pw->dir << " at " << pw->pos[0] << ", " << pw->pos[1] << " camera " << klvwk.cam_eye[0] << ", " << klvwk.cam_eye[1] << ", " << klvwk.cam_eye[2];
    ASSERT_NO_FATAL_FAILURE(frame_shot("tutorial_lecture_wide.png"));
    expect_plain_face(tut()->pLecturer, "tutorial_lecture_wide.png");
    wiiSetWideMode(0);
    until([] { return false; }, 30);
    ASSERT_NO_FATAL_FAILURE(frame_shot("tutorial_lecture_43.png"));
    expect_plain_face(tut()->pLecturer, "tutorial_lecture_43.png");
    fs::remove_all(save);
}

// The club room's first visit (the main menu's club room icon): the guide, in place after walking
// in, faces the camera with a plain face on either shape.
TEST(TutorialRun, TheRoomGuidesFaceShowsItsSkin) {
    const std::string save = benchboot::freshSave("tutorial_run_guide");
    // onto the club room's icon, decided
    const std::string path = benchboot::mainMenuScriptFile(save, "2450 0 LEFT\n2482 0 -\n2490 0 A\n2492 0 -\n");
    std::vector<std::string> args = {"tutorial", "--headless", "--wide", "--save", save, "--disc", std::string(GAME_BINARY_DIR) + "/disc",
                                     "--input", path, "--frames", "1000000"};
    if (gametest::sanitized()) args.push_back("--no-render");
    ASSERT_TRUE(benchboot::boot(args));
    // the flight, then the guide's first line: he stands in place until A
    ClubroomTutorialWork* w = nullptr;
    ASSERT_TRUE(until([&] {
        w = ClubroomTutorial_GetWork();
        return w != nullptr && w->mode.lMode == 5 && w->guide.isVisible() && w->guide.getPos().x == 0.0f;
    }, 5000));
    until([] { return false; }, 30);
    ASSERT_NO_FATAL_FAILURE(frame_shot("tutorial_guide_face_wide.png"));
    expect_plain_face(w->guide.getWork(), "tutorial_guide_face_wide.png");
    wiiSetWideMode(0);
    until([] { return false; }, 30);
    ASSERT_EQ(ClubroomTutorial_GetWork(), w);
    ASSERT_NO_FATAL_FAILURE(frame_shot("tutorial_guide_face_43.png"));
    expect_plain_face(w->guide.getWork(), "tutorial_guide_face_43.png");
    fs::remove_all(save);
}

}  // namespace
