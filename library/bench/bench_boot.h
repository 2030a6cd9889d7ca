// Starts the game in-process for the benchmarks that time a run of it from the boot, and runs each
// timed run in a child process of its own: the program boots once per process.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/klv_main.h"
#include "library/klv_work.h"
#include "platform/gx/gx.h"
#include "platform/gx/gx_host.h"
#include "platform/gx/gx_memory.h"
#include "platform/dvd/dvd.h"
#include "platform/host/input.h"
#include "platform/host/options.h"
#include "platform/host/present.h"
#include "platform/os/os.h"
#include "platform/vi/vi.h"

namespace benchboot {

// A save folder under the temp directory named after `tag` and the process, emptied.
inline std::string freshSave(const std::string& tag) {
    const std::string save = (std::filesystem::temp_directory_path() / (tag + "_" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(save);
    return save;
}

#ifdef GAME_SOURCE_DIR
// Writes the boot script and the menu script up to the main menu (before its exhibition choice)
// into `s`: a run led by them rests on the main menu.
inline void writeMainMenuScript(std::ostream& s) {
    s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/boot_script.txt").rdbuf();
    std::ifstream menu(GAME_SOURCE_DIR "/scene/tests/menu_script.txt");
    for (std::string line; std::getline(menu, line);) {
        long frame = 0;
        if (std::istringstream(line) >> frame && frame >= 2450) break;  // the exhibition's choice
        s << line << '\n';
    }
}

// The script file in `save` (the folder made): the main menu's, then `tail`. Its path.
inline std::string mainMenuScriptFile(const std::string& save, const std::string& tail = {}) {
    std::filesystem::create_directories(save);
    const std::string path = save + "/script.txt";
    std::ofstream s(path);
    writeMainMenuScript(s);
    s << tail;
    return path;
}

// The main menu's mini-game row (scene/tests/minigame_script.txt): on to the mini-game chain's game.
inline std::string miniGameScript() {
    std::ostringstream s;
    s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/minigame_script.txt").rdbuf();
    return s.str();
}
#endif

// One frame, drawn and kept as `dest` (a PNG) through the program's own screenshots; false when no
// picture came.
inline bool frameShot(const std::filesystem::path& dest) {
    HostOptions& o = hostOptions();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("frame_shot_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    o.shotsDir = dir.string();
    o.shotsEvery = 1;
    klvFrame();
    o.shotsEvery = 0;
    std::filesystem::path newest;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (newest.empty() || e.path().filename() > newest.filename()) newest = e.path();
    bool ok = !newest.empty();
    if (ok) {
        std::filesystem::create_directories(dest.parent_path());
        std::filesystem::copy_file(newest, dest, std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::remove_all(dir);
    return ok;
}

// Waits until the picture the last frame presented is in its XFB, the rasteriser's work before it
// done, as a window waits before it shows the picture: the display copy into the game's XFB goes on
// past GXDrawDone, so a frame timed to its GXDrawDone leaves out the copy and some of its drawing.
inline void waitShown() {
    const void* xfb = VIGetCurrentFrameBuffer();
    const GXRenderModeObj* rm = static_cast<const GXRenderModeObj*>(klvsys.rmode);
    if (xfb && rm) GXHostTouchMemory(xfb, GXHostXfbSize(rm->fbWidth, rm->xfbHeight));
}

// The program's start-up with `args` as its command line (the program's name first). False when
// the start-up failed.
inline bool boot(std::vector<std::string> args) {
    static std::vector<std::string> kept;  // the options keep pointing into these
    kept = std::move(args);
    std::vector<char*> argv;
    for (std::string& a : kept) argv.push_back(a.data());
    hostParseOptions(int(argv.size()), argv.data());
    hostPresentOpen();
    hostInputInit();
    OSInit();
    DVDInit();
    VIInit();
    return klvStartUp();
}

// `run()` in a child process, its Result (plain bytes) passed back through a pipe; a
// default Result when the child failed.
template <class Result, class F>
Result inChild(F&& run) {
    Result r{};
    int fd[2];
    if (pipe(fd) != 0) return r;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fd[0]);
        const Result c = run();
        (void)!write(fd[1], &c, sizeof c);
        _exit(0);
    }
    close(fd[1]);
    if (read(fd[0], &r, sizeof r) != ssize_t(sizeof r)) r = Result{};
    close(fd[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    return r;
}

}  // namespace benchboot
