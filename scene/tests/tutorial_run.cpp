// The tutorial's lecture room in a whole game run on the sample disc: booted in-process and led by
// scene/tests/boot_script.txt and menu_script.txt to the main menu, then into the tutorial, whose
// first topic opens. The lecturer faces the menu camera, and a picture of the lecture page is kept
// in build/shots/ (16:9 and 4:3).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/mchg.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "library/bench/bench_boot.h"
#include "library/klv_main.h"
#include "library/klv_work.h"
#include "library/wii_video.h"
#include "menu/MenuTutorial.h"
#include "platform/host/input.h"
#include "platform/host/options.h"
#include "platform/testing/test_tree.h"
#include "scene/MenuProgram.h"
#include "scene/mapsys.h"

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
    wiiSetWideMode(0);
    until([] { return false; }, 30);
    ASSERT_NO_FATAL_FAILURE(frame_shot("tutorial_lecture_43.png"));
    fs::remove_all(save);
}

}  // namespace
