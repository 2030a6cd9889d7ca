// Presenter: converts each flushed XFB to RGB for the window and the screenshots.
#include "platform/host/present.h"
#include <SDL.h>
#include <png.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "platform/ax/ax_host.h"
#include "platform/gx/gx_host.h"
#include "platform/host/faults.h"
#include "platform/host/input.h"
#include "platform/host/options.h"
#include "platform/host/output.h"
#include "platform/nw4r/snd/snd_host.h"
#include "platform/os/os_host.h"

namespace {
// Turns each flushed picture into packed RGB once and shares that buffer between the screenshot
// files and the window, while counting flushes to number the run's frames. Opening settles first
// whether there is a window, and writes the outcome back into the options that later steps read.
// Each flush then converts, saves, shows, checks the frame limit and hands the next frame number
// to faults and input. All of this state sits in one global record, so the closing screenshot
// check must read the flush count before a reset clears it.
struct Presenter {
    bool headless = true;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    // Size the texture was created with; show() makes a new one when the picture size changes.
    u32 texW = 0, texH = 0;
    int flushes = 0;          // VIFlush calls, the start-up one included
    // Latch: the frame limit stays true on later flushes, but the sinks are closed and power-off
    // is requested there once.
    bool powerRaised = false;
    bool defaultShots = false;  // the headless run's own screenshots, not asked for
    // Packed RGB, 3 bytes a pixel without row padding, valid for the frame to_rgb() last
    // converted.
    std::vector<u8> rgb;
    // Progress lines of a headless run on a terminal's stderr: the frame and time of the last one.
    bool progress = false;
    // -1 means no starting point yet: the next call to say_progress() just records one.
    int progressFrame = -1;
    std::chrono::steady_clock::time_point progressAt;
};
Presenter pr;

// Long headless work (a drawn match takes a minute) says every few seconds how far it is, on stderr
// only: stdout is the run's own output. The wall clock is read here only, never by the game.
void say_progress(int frame) {
    if (!pr.progress) return;
    const auto now = std::chrono::steady_clock::now();
    // A rate needs two points, so the first call prints nothing.
    if (pr.progressFrame < 0) {
        pr.progressFrame = frame;
        pr.progressAt = now;
        return;
    }
    const double s = std::chrono::duration<double>(now - pr.progressAt).count();
    if (s < 5.0) return;
    const int frames = hostOptions().frames;
    // The rate covers the stretch since the last line, not the whole run: from frame 120 to 420 in
    // 5 s gives 60 fps.
    std::fprintf(stderr, "game: frame %d%s, %.0f fps\n", frame,
                 frames >= 0 ? (" of " + std::to_string(frames)).c_str() : "", (frame - pr.progressFrame) / s);
    pr.progressFrame = frame;
    pr.progressAt = now;
}

// The buffer is zeroed first, so a null XFB or a blanked screen comes out as a black picture of
// the right size.
void to_rgb(const void* xfb, u32 w, u32 h, bool black) {
    // Widened before multiplying, so the byte count is not computed in 32 bits.
    pr.rgb.assign((size_t)w * h * 3, 0);
    if (xfb && !black) GXHostXfbToRGB(xfb, w, h, pr.rgb.data());
}

// Makes the last folder of the path; missing parents are an error. A folder that already exists is
// accepted if files can be created in it.
bool make_dir(const std::string& dir, std::string* why) {
    if (mkdir(dir.c_str(), 0777) == 0) return true;
    struct stat st;
    if (errno == EEXIST && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(dir.c_str(), W_OK | X_OK) == 0)
        return true;
    *why = errno == EEXIST ? "not a folder it can write into" : std::strerror(errno);
    return false;
}

// Expects to_rgb() to have run for this frame with the same w and h. One frame can match several
// --shot entries and the periodic shot as well, and each gets its own file.
void write_shots(int frame, u32 w, u32 h) {
    HostOptions& o = hostOptions();
    std::string why;
    for (const HostShot& s : o.shots)
        if (s.frame == frame && !hostWritePng(s.file, pr.rgb.data(), w, h, &why))
            hostOutputFailed("--shot " + std::to_string(s.frame) + ":" + s.file + ": cannot be written (" + why + ")");
    if (o.shotsEvery > 0 && frame > 0 && frame % o.shotsEvery == 0) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame%06d.png", frame);
        if (hostWritePng(o.shotsDir + name, pr.rgb.data(), w, h, &why)) return;
        // A screenshot the command line asked for ends the run here, as hostOutputFailed() does
        // not return; the default ones are just given up below.
        if (!pr.defaultShots)
            hostOutputFailed("--shots-every: " + o.shotsDir + name + " cannot be written (" + why + ")");
        std::printf("headless: %s%s cannot be written (%s); no more screenshots\n", o.shotsDir.c_str(), name, why.c_str());
        // Zero turns periodic shots off for wants_shot() too, so later frames are not converted
        // for them.
        o.shotsEvery = 0;
    }
}

// Must agree with write_shots() on which frames match, since it decides whether the RGB buffer is
// filled. With --frames 1800 and a shot every 300, the last periodic one is frame 1500.
bool wants_shot(int frame) {
    const HostOptions& o = hostOptions();
    for (const HostShot& s : o.shots)
        if (s.frame == frame) return true;
    // Not the frame presented while a --frames run powers off: it is not one of the run's frames.
    return o.shotsEvery > 0 && frame > 0 && frame % o.shotsEvery == 0 && (o.frames < 0 || frame < o.frames);
}

void show(u32 w, u32 h) {
    if (!pr.texture || pr.texW != w || pr.texH != h) {
        if (pr.texture) SDL_DestroyTexture(pr.texture);
        pr.texture = SDL_CreateTexture(pr.renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, (int)w, (int)h);
        pr.texW = w;
        pr.texH = h;
        // The pointer is null now, so the next frame tries again.
        if (!pr.texture) return;
    }
    SDL_UpdateTexture(pr.texture, nullptr, pr.rgb.data(), (int)w * 3);
    int ww, wh;
    SDL_GetRendererOutputSize(pr.renderer, &ww, &wh);
    // The picture fills a 4:3 or 16:9 screen, as large as the window allows.
    double aspect = hostOptions().wide ? 16.0 / 9.0 : 4.0 / 3.0;
    // Fit to the width first, then to the height if that is too tall. A 4:3 picture in an 854x480
    // window would need 640 lines, so it becomes 640x480 with 107 black columns on either side.
    int dw = ww, dh = (int)(ww / aspect);
    if (dh > wh) {
        dh = wh;
        dw = (int)(wh * aspect);
    }
    SDL_Rect dst = {(ww - dw) / 2, (wh - dh) / 2, dw, dh};
    SDL_SetRenderDrawColor(pr.renderer, 0, 0, 0, 255);
    SDL_RenderClear(pr.renderer);
    SDL_RenderCopy(pr.renderer, pr.texture, nullptr, &dst);
    SDL_RenderPresent(pr.renderer);
}

// Closing the window asks for power-off through the same request as the frame limit, rather than
// ending the process here.
void pump_events() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT)
            hostInputRequestPower();
        else
            hostInputHandleEvent(e);
    }
}
}  // namespace

// Needs parsed options and runs before the first flush. Headless is assumed until both window and
// renderer exist, so any failure on the way falls back to running without a window.
void hostPresentOpen() {
    HostOptions& o = hostOptions();
    pr.headless = true;
    if (!o.headless && !o.noDisplay && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) == 0) {
        int w = o.wide ? 854 : 640;
        pr.window = SDL_CreateWindow("game", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, 480,
                                     SDL_WINDOW_RESIZABLE);
        if (pr.window) pr.renderer = SDL_CreateRenderer(pr.window, -1, 0);
        if (pr.renderer) {
            pr.headless = false;
            // SDL reads this hint when a texture is created, so it has to be set before show()
            // makes the first one.
            SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        } else {
            if (pr.window) SDL_DestroyWindow(pr.window);
            pr.window = nullptr;
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
        }
    }
    if (pr.headless) {
        if (o.noDisplay)
            std::printf("no display: running without a window. For a window, run from a desktop session, or "
                        "under a virtual display: xvfb-run -a make run\n");
        else if (!o.headless)
            std::printf("could not open a window (%s): running without one\n", SDL_GetError());
        // Written back so that code reading the options sees the mode actually in use, also when a
        // wanted window could not be opened.
        o.headless = true;
        o.virtualClock = true;
        if (o.frames < 0 && o.matchTeam[0] < 0 && o.onlineMatch < 0) {  // a match run ends with the match
            o.frames = 1800;
            // The limit was unknown until now; a --shot at frame 1800 or later is past the end of
            // this default run.
            hostCheckShotFrames();
            if (o.shots.empty() && o.shotsEvery == 0 && !o.noRender) {
                o.shotsEvery = 300;
                o.shotsDir = "shots";
                pr.defaultShots = true;
                char cwd[4096];
                std::string where = getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/shots/" : "./shots/";
                std::printf("headless: playing 1800 frames, a screenshot every 300 frames in %s\n", where.c_str());
            }
        }
    } else {
        o.virtualClock = o.fast;
    }
    // The screenshot and recording folders are made now: one that cannot be made is found before the
    // first frame.
    std::string why;
    // A folder the user named is a bad command line when it fails; the default one costs just the
    // screenshots.
    if (o.shotsEvery > 0 && !make_dir(o.shotsDir, &why)) {
        if (!pr.defaultShots) {
            std::fprintf(stderr, "game: --shots-every %d %s: cannot make the folder (%s) (see --help)\n", o.shotsEvery,
                         o.shotsDir.c_str(), why.c_str());
            OSHostExitEarly(OS_EXIT_BAD_COMMAND_LINE);
        }
        std::printf("headless: cannot make %s (%s): no screenshots\n", o.shotsDir.c_str(), why.c_str());
        o.shotsEvery = 0;
    }
    if (!o.recordLoadCache.empty() && !make_dir(o.recordLoadCache, &why)) {
        std::fprintf(stderr, "game: --record-load-cache %s: cannot make the folder (%s) (see --help)\n",
                     o.recordLoadCache.c_str(), why.c_str());
        OSHostExitEarly(OS_EXIT_BAD_COMMAND_LINE);
    }
    // With stderr redirected to a file or pipe, no progress lines are written.
    pr.progress = pr.headless && isatty(STDERR_FILENO);
    pr.progressFrame = -1;
    // Sound: a WAV file when asked for, the audio device with a window.
    if (!o.audioOut.empty() && !AXHostOpenWav(o.audioOut)) OSHostExitEarly(OS_EXIT_BAD_COMMAND_LINE);
    if (!o.soundLog.empty() && !nw4r::snd::SndHostOpenLogFile(o.soundLog, &why)) {
        std::fprintf(stderr, "game: --sound-log %s: cannot be written (%s) (see --help)\n", o.soundLog.c_str(), why.c_str());
        OSHostExitEarly(OS_EXIT_BAD_COMMAND_LINE);
    }
    if (!pr.headless) AXHostOpenDevice();
}

// Released in order of dependence: texture, renderer, window, then the subsystems. The fields are
// reset afterwards, so a second call does nothing.
void hostPresentClose() {
    if (pr.texture) SDL_DestroyTexture(pr.texture);
    if (pr.renderer) SDL_DestroyRenderer(pr.renderer);
    if (pr.window) SDL_DestroyWindow(pr.window);
    if (!pr.headless) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
    pr.texture = nullptr;
    pr.renderer = nullptr;
    pr.window = nullptr;
    pr.headless = true;
}

bool hostPresentIsHeadless() { return pr.headless; }

// The frame now being prepared: 0 before and just after the start-up flush, 1 once frame 0 has
// been presented.
int hostFrame() { return pr.flushes > 0 ? pr.flushes - 1 : 0; }

// One call per flush. The frame's number is taken before the count goes up, so hostFrame() further
// down already names the next frame.
void hostPresentFrame(const void* xfb, u32 width, u32 xfbHeight, bool black) {
    int frame = pr.flushes - 1;  // -1: the start-up picture
    pr.flushes++;
    if (frame < 0) AXHostBeginCapture();
    if (frame >= 0) {
        bool shot = !hostOptions().noRender && wants_shot(frame);
        // Conversion is skipped when neither a file nor a window will use the pixels, which is the
        // usual case in a headless run.
        if (shot || (!pr.headless && !hostOptions().noRender)) to_rgb(xfb, width, xfbHeight, black);
        if (shot) write_shots(frame, width, xfbHeight);
        if (!pr.headless && !hostOptions().noRender) show(width, xfbHeight);
        // This frame is already drawn, so the switch is set for the one that follows.
        if (hostOptions().drawShotsOnly) GXHostSetNoRender(!hostDrawsFrame(frame + 1));
        say_progress(frame);
        int frames = hostOptions().frames;
        // Frames count from 0: with --frames 1800 the request comes while frame 1799 is presented.
        if (frames >= 0 && frame + 1 >= frames && !pr.powerRaised) {
            pr.powerRaised = true;
            if (!AXHostCloseSinks()) OSHostExit(OS_EXIT_OUTPUT);  // the WAV holds exactly the frames asked for
            hostInputRequestPower();
        }
    }
    if (!pr.headless) pump_events();
    // Faults and input get the same number, that of the frame about to start.
    hostFaultsSetFrame(hostFrame());
    hostInputBeginFrame(hostFrame());
}

// Writes 8-bit RGB from tightly packed rows. On failure the reason goes to *why, or to stderr when
// why is null, and the file is closed on every path.
bool hostWritePng(const std::string& path, const u8* rgb, u32 width, u32 height, std::string* why) {
    auto failed = [&](const std::string& reason) {
        if (why) *why = reason;
        else std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), reason.c_str());
        return false;
    };
    std::string reason;
    FILE* f = hostOpenOutput(path, "wb", &reason);
    if (!f) return failed(reason);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, so it has to come before the calls
    // that write. A failed create is caught first by the short circuit, before png is
    // dereferenced.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        // Saved at once, because the cleanup calls below may change errno.
        const int err = errno;
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return failed(err ? std::strerror(err) : "PNG error");
    }
    // Cleared so that a later jump does not report a stale error: still zero there means the
    // trouble was not a system call, and the text is "PNG error".
    errno = 0;
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (u32 y = 0; y < height; y++) png_write_row(png, const_cast<u8*>(rgb + (size_t)y * width * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Pixels may still sit in the stdio buffer; a full disk can show up here or at fclose, so both
    // results are checked.
    if (std::fflush(f) != 0) {
        const int err = errno;
        std::fclose(f);
        return failed(std::strerror(err));
    }
    if (std::fclose(f) != 0) return failed(std::strerror(errno));
    return true;
}

bool hostPresentCheckShots() {
    // The latest flush has index flushes - 1 and the start-up picture takes one more: after 101
    // flushes the last frame is 99, so --shot 99 passes and --shot 100 is reported.
    const int last = pr.flushes - 2;  // the last frame presented; -1: none
    bool ok = true;
    for (const HostShot& s : hostOptions().shots)
        if (s.frame > last) {
            std::fprintf(stderr, "game: --shot %d:%s: the run ended at frame %d, before this frame\n", s.frame,
                         s.file.c_str(), last < 0 ? 0 : last);
            ok = false;
        }
    return ok;
}

// Restarts frame numbering and the per-run flags, so the next flush counts as the start-up picture
// again. Window, renderer and texture are left to hostPresentClose().
void hostPresentReset() {
    pr.flushes = 0;
    pr.powerRaised = false;
    pr.defaultShots = false;
    pr.progress = false;
    pr.progressFrame = -1;
}
