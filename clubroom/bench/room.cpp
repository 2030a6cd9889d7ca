// The club room on the sample disc, headless: the game booted in-process and led by
// scene/tests/boot_script.txt, menu_script.txt (to the main menu) and clubroom_script.txt into a
// new save's first visit of the room.
// - "first_load_s": wall time from the program change into the room to the end of its first load
//   on the loader thread (goal: under 1 s, "goal_1s").
// - "to_riverbed_s", "to_room_s": a change of place each way, the reload the room's mode machine
//   runs between its fades: the full release, the sound groups, the place's loader function and
//   the map, objects and effects made again (goal: under 1 s each, "goal_1s").
// - "frame_ms": one free-room frame with the menu layer (the icon bar, balloon and pointer; the
//   first visit's tutorials marked seen), up to the picture a window would show when drawn (/1), or
//   with --no-render (/0); "share_of_frame" its part of the 30 Hz frame (33.3 ms; goal: at most a
//   quarter, "goal_quarter").
// - "child_frame_ms": one frame of a child menu over the captured, blurred room (the item shop's);
//   "child_share_of_frame" its part of the 60 Hz frame (16.7 ms; goal: at most a quarter,
//   "goal_child_quarter").
// Each run is a child process. Wall-clock: the machine's load skews it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "app/mchg.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/bench/bench_boot.h"
#include "library/klv_main.h"
#include "library/klv_work.h"
#include "library/wii_thread.h"
#include "platform/os/os.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double FRAME_30HZ = 1.0 / 30.0, FRAME_60HZ = 1.0 / 60.0;
constexpr int SETTLE = 60;  // the room's fade-in
constexpr int TIMED = 60;
constexpr int ROOM = 4;     // the club room's program class

std::string script(const std::string& save) {
    std::filesystem::create_directories(save);
    const std::string path = save + "/script.txt";
    std::ofstream s(path);
    s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/boot_script.txt").rdbuf();
    std::ifstream menu(GAME_SOURCE_DIR "/scene/tests/menu_script.txt");
    for (std::string line; std::getline(menu, line);) {
        long frame = 0;
        if (std::istringstream(line) >> frame && frame >= 2450) break;  // the exhibition's choice
        s << line << '\n';
    }
    s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/clubroom_script.txt").rdbuf();
    return path;
}

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The change of place between the fades, as the room's modes run it: everything of the place
// released, the other place's sound groups, its loader function (on this thread, as when the
// loader thread cannot be made) and its map, objects and effects made again.
double changePlace(ClubroomManager* m) {
    const auto t0 = Clock::now();
    m->releaseCommon(true);
    m->m_mapType ^= 1;
    m->m_possetNo = ClubroomEventManager::makePossetNo(m->m_mapType, m->m_roomType);
    SNDLoadSeGrp_Init();
    SNDLoadSEGrpMenu();
    SNDLoadSEGrpRoom(m->m_mapType == 0);
    m->m_bLoadBusy = 1;
    threadLoadFuncPlaceChange();
    // the sound groups load on a thread of lower priority, which runs while this one sleeps; ten
    // seconds is a hung load, not a slow one
    while ((SNDLoadSeGrp_Exec() != 0 || m->m_bLoadBusy) && seconds(t0) < 10.0) OSSleepMilliseconds(1);
    m->preMainCommon(true);
    return seconds(t0);
}

struct Result {
    double firstLoad = -1.0, toRiverbed = -1.0, toRoom = -1.0;  // seconds
    double frame = -1.0;                                        // seconds per frame
    double childFrame = -1.0;
};

// Frames of the room timed (each up to the shown picture when drawn): seconds per frame.
double timed(bool drawn) {
    if (drawn) benchboot::waitShown();
    const auto t = Clock::now();
    for (int i = 0; i < TIMED; i++) {
        klvFrame();
        if (drawn) benchboot::waitShown();
    }
    return seconds(t) / TIMED;
}

bool inRoom() { return cur_maph == ROOM && !MCHGIsExec() && ClubroomManager::getInstance() != nullptr; }

Result measure(bool drawn) {
    Result r;
    const std::string save = benchboot::freshSave("bench_clubroom");
    const s32 limit = 5000;
    std::vector<std::string> args = {"bench", "--headless", "--save", save, "--disc", GAME_BINARY_DIR "/disc",
                                     "--input", script(save), "--frames", std::to_string(limit)};
    if (!drawn) args.push_back("--no-render");
    if (!benchboot::boot(std::move(args))) return r;
    // the first visit's program hands on to the room
    while (klvwk.frame_count < limit && !(cur_maph == ROOM && MCHGIsExec())) klvFrame();
    if (cur_maph != ROOM) return r;
    const auto t0 = Clock::now();
    while (klvwk.frame_count < limit && ClubroomManager::getInstance() == nullptr) klvFrame();
    while (klvwk.frame_count < limit && !klvIsFinishedThread(&app_wk.mchg_thread)) klvFrame();
    r.firstLoad = seconds(t0);
    // the first visit's tutorials seen: the room goes free
    for (int f : {3286, 3287, 3344, 3354}) Savedata_SetFlag(f, true);
    for (int f = 3288; f <= 3294; f++) Savedata_SetFlag(f, true);
    while (klvwk.frame_count < limit && !inRoom()) klvFrame();
    for (int i = 0; i < SETTLE && inRoom(); i++) klvFrame();
    ClubroomManager* m = ClubroomManager::getInstance();
    if (!inRoom() || m->m_mode.lMode != 2) return r;
    const double frame = timed(drawn);
    if (!inRoom()) return r;
    r.frame = frame;
    // a child menu over the capture
    m->reqMode(1, 22);
    while (klvwk.frame_count < limit && m->m_mode.lMode != 22) klvFrame();
    for (int i = 0; i < 4; i++) klvFrame();
    if (m->m_mode.lMode == 22 && m->m_menu.m_bCaptureReady) r.childFrame = timed(drawn);
    m->reqMode(35);
    while (klvwk.frame_count < limit && m->m_mode.lMode != 2) klvFrame();
    // each change must have made the other place's map
    const int roomMap = m->m_map.getMapId();
    if (m->m_mapType == 0) {
        r.toRiverbed = changePlace(m);
        if (m->m_map.getMapId() == roomMap || !m->m_tobrin.isGenerate()) r.toRiverbed = -1.0;
        r.toRoom = changePlace(m);
        if (m->m_map.getMapId() != roomMap || !m->m_calendar.isGenerate()) r.toRoom = -1.0;
    }
    std::filesystem::remove_all(save);
    return r;
}

void BM_ClubRoom(benchmark::State& state) {
    const bool drawn = state.range(0) != 0;
    Result r;
    for (auto _ : state) {
        r = benchboot::inChild<Result>([&] { return measure(drawn); });
        if (r.frame <= 0.0) break;
        state.SetIterationTime(r.frame);
    }
    if (r.frame <= 0.0 || r.childFrame <= 0.0 || r.toRiverbed < 0.0 || r.toRoom < 0.0) {
        state.SkipWithError("the free room or a child menu was never reached, or a change of place did not make the other place");
        return;
    }
    const double slowest = std::max({r.firstLoad, r.toRiverbed, r.toRoom});
    state.SetLabel(drawn ? "drawn" : "--no-render");
    state.counters["first_load_s"] = r.firstLoad;
    state.counters["to_riverbed_s"] = r.toRiverbed;
    state.counters["to_room_s"] = r.toRoom;
    state.counters["goal_1s"] = slowest < 1.0 ? 1 : 0;
    state.counters["frame_ms"] = r.frame * 1000.0;
    state.counters["share_of_frame"] = r.frame / FRAME_30HZ;
    state.counters["goal_quarter"] = r.frame / FRAME_30HZ <= 0.25 ? 1 : 0;
    state.counters["child_frame_ms"] = r.childFrame * 1000.0;
    state.counters["child_share_of_frame"] = r.childFrame / FRAME_60HZ;
    state.counters["goal_child_quarter"] = r.childFrame / FRAME_60HZ <= 0.25 ? 1 : 0;
}
BENCHMARK(BM_ClubRoom)->Arg(1)->Arg(0)->ArgName("drawn")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
