// Presenter: converts each flushed XFB to RGB for the window and the screenshots.
#include "platform/host/present.h"
#include <SDL.h>
#include <png.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "platform/ax/ax_host.h"
#include "platform/gx/gx_host.h"
#include "platform/host/faults.h"
#include "platform/host/input.h"
#include "platform/host/options.h"

namespace {
struct Presenter {
    bool headless = true;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    u32 texW = 0, texH = 0;
    int flushes = 0;          // VIFlush calls, the start-up one included
    bool powerRaised = false;
    std::vector<u8> rgb;
};
Presenter pr;

void to_rgb(const void* xfb, u32 w, u32 h, bool black) {
    pr.rgb.assign((size_t)w * h * 3, 0);
    if (xfb && !black) GXHostXfbToRGB(xfb, w, h, pr.rgb.data());
}

bool make_dir(const std::string& dir) {
    if (mkdir(dir.c_str(), 0777) == 0 || errno == EEXIST) return true;
    std::fprintf(stderr, "cannot create %s: %s\n", dir.c_str(), std::strerror(errno));
    return false;
}

void write_shots(int frame, u32 w, u32 h) {
    const HostOptions& o = hostOptions();
    for (const HostShot& s : o.shots)
        if (s.frame == frame) hostWritePng(s.file, pr.rgb.data(), w, h);
    if (o.shotsEvery > 0 && frame > 0 && frame % o.shotsEvery == 0 && make_dir(o.shotsDir)) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame%06d.png", frame);
        hostWritePng(o.shotsDir + name, pr.rgb.data(), w, h);
    }
}

bool wants_shot(int frame) {
    const HostOptions& o = hostOptions();
    for (const HostShot& s : o.shots)
        if (s.frame == frame) return true;
    return o.shotsEvery > 0 && frame > 0 && frame % o.shotsEvery == 0;
}

void show(u32 w, u32 h) {
    if (!pr.texture || pr.texW != w || pr.texH != h) {
        if (pr.texture) SDL_DestroyTexture(pr.texture);
        pr.texture = SDL_CreateTexture(pr.renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, (int)w, (int)h);
        pr.texW = w;
        pr.texH = h;
        if (!pr.texture) return;
    }
    SDL_UpdateTexture(pr.texture, nullptr, pr.rgb.data(), (int)w * 3);
    int ww, wh;
    SDL_GetRendererOutputSize(pr.renderer, &ww, &wh);
    // The picture fills a 4:3 or 16:9 screen, as large as the window allows.
    double aspect = hostOptions().wide ? 16.0 / 9.0 : 4.0 / 3.0;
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
        o.headless = true;
        o.virtualClock = true;
        if (o.frames < 0 && o.matchTeam[0] < 0) {  // a match run ends with the match
            o.frames = 1800;
            hostCheckShotFrames();
            if (o.shots.empty() && o.shotsEvery == 0) {
                o.shotsEvery = 300;
                o.shotsDir = "shots";
                char cwd[4096];
                std::string where = getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/shots/" : "./shots/";
                std::printf("headless: playing 1800 frames, a screenshot every 300 frames in %s\n", where.c_str());
            }
        }
    } else {
        o.virtualClock = o.fast;
    }
    // Sound: a WAV file when asked for, the audio device with a window.
    if (!o.audioOut.empty() && !AXHostOpenWav(o.audioOut)) std::exit(2);
    if (!pr.headless) AXHostOpenDevice();
}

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

int hostFrame() { return pr.flushes > 0 ? pr.flushes - 1 : 0; }

void hostPresentFrame(const void* xfb, u32 width, u32 xfbHeight, bool black) {
    int frame = pr.flushes - 1;  // -1: the start-up picture
    pr.flushes++;
    if (frame < 0) AXHostBeginCapture();
    if (frame >= 0) {
        bool shot = !hostOptions().noRender && wants_shot(frame);
        if (shot || (!pr.headless && !hostOptions().noRender)) to_rgb(xfb, width, xfbHeight, black);
        if (shot) write_shots(frame, width, xfbHeight);
        if (!pr.headless && !hostOptions().noRender) show(width, xfbHeight);
        int frames = hostOptions().frames;
        if (frames >= 0 && frame + 1 >= frames && !pr.powerRaised) {
            pr.powerRaised = true;
            AXHostCloseSinks();  // the WAV holds exactly the frames asked for
            hostInputRequestPower();
        }
    }
    if (!pr.headless) pump_events();
    hostFaultsSetFrame(hostFrame());
    hostInputBeginFrame(hostFrame());
}

bool hostWritePng(const std::string& path, const u8* rgb, u32 width, u32 height) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::fprintf(stderr, "cannot write %s: PNG error\n", path.c_str());
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (u32 y = 0; y < height; y++) png_write_row(png, const_cast<u8*>(rgb + (size_t)y * width * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    bool ok = std::fclose(f) == 0;
    if (!ok) std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return ok;
}

void hostPresentReset() {
    pr.flushes = 0;
    pr.powerRaised = false;
}
