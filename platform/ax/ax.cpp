// Audio output stand-in: the mix routine of the sound library runs once per retrace for that
// retrace's share of 32 kHz; the samples go to a WAV file, the SDL2 audio device, or nowhere.
#include "platform/ax/ax.h"

#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ax/ax_host.h"
#include "platform/host/output.h"

namespace {
struct AXState {
    bool aiInit = false;
    bool axInit = false;
    u32 mode = AX_OUTPUT_STEREO;
    AXHostMixFn mixer = nullptr;
    u64 framesRendered = 0;
    u64 usTotal = 0;       // virtual microseconds of every retrace seen
    u64 retraces = 0;
    std::string wavPath;
    FILE* wav = nullptr;
    u64 wavFrames = 0;
    SDL_AudioDeviceID dev = 0;
    std::vector<s16> buf;
    AIDCallback dmaCb = nullptr;
    const u8* dmaBuf = nullptr;  // the current block and the bytes of it not yet played
    u32 dmaLeft = 0;
    bool dmaOn = true;  // the chain runs from start-up; only AIStopDMA halts it
};
AXState ax;

void put_le32(u8* p, u32 v) {
    for (int i = 0; i < 4; i++) p[i] = u8(v >> (8 * i));
}

// RIFF header of a 16-bit stereo 32 kHz file holding `frames` frames.
void wav_header(u8* h, u64 frames) {
    const u32 data = u32(frames * 4);
    std::memcpy(h, "RIFF", 4);
    put_le32(h + 4, 36 + data);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put_le32(h + 16, 16);
    h[20] = 1, h[21] = 0;  // PCM
    h[22] = 2, h[23] = 0;  // stereo
    put_le32(h + 24, AX_SAMPLE_RATE);
    put_le32(h + 28, AX_SAMPLE_RATE * 4);
    h[32] = 4, h[33] = 0;
    h[34] = 16, h[35] = 0;
    std::memcpy(h + 36, "data", 4);
    put_le32(h + 40, data);
}

// The WAV file could not be written: closed and dropped; the message that says so.
std::string wav_fail() {
    const std::string why = "--audio-out " + ax.wavPath + ": cannot be written (" + std::strerror(errno) + ")";
    std::fclose(ax.wav);
    ax.wav = nullptr;
    return why;
}

// The output from the DMA chain: blocks of big-endian stereo frames, the callback naming the next.
void fromDma(s16* out, u32 frames) {
    for (u32 i = 0; i < frames; i++) {
        if (ax.dmaLeft < 4 && ax.dmaCb) {
            ax.dmaLeft = 0;
            ax.dmaCb();
        }
        if (!ax.dmaOn || ax.dmaLeft < 4) {
            out[2 * i] = out[2 * i + 1] = 0;
            continue;
        }
        out[2 * i] = s16(ax.dmaBuf[0] << 8 | ax.dmaBuf[1]);
        out[2 * i + 1] = s16(ax.dmaBuf[2] << 8 | ax.dmaBuf[3]);
        ax.dmaBuf += 4;
        ax.dmaLeft -= 4;
    }
}

void mix(s16* out, u32 frames, bool heard = true) {
    if (heard) std::memset(out, 0, size_t(frames) * 4);  // unheard, nothing reads it
    // The mix runs on while the DMA chain replaces it, so the sound library's voices keep time.
    if (ax.mixer) ax.mixer(heard ? out : nullptr, frames);
    if (ax.dmaCb) fromDma(out, frames);
    ax.framesRendered += frames;
}

void to_sinks(const s16* s, u32 frames) {
    if (ax.wav) {
        // Little-endian on disk, whatever the host.
        std::vector<u8> b(size_t(frames) * 4);
        for (u32 i = 0; i < frames * 2; i++) {
            b[i * 2] = u8(u16(s[i]));
            b[i * 2 + 1] = u8(u16(s[i]) >> 8);
        }
        if (std::fwrite(b.data(), 1, b.size(), ax.wav) != b.size()) {
            const std::string why = wav_fail();
            hostOutputFailed(why);
        }
        ax.wavFrames += frames;
    }
    if (ax.dev) {
        // A window on the real clock can run ahead of the device; keep at most half a second queued.
        if (SDL_GetQueuedAudioSize(ax.dev) < AX_SAMPLE_RATE * 2) SDL_QueueAudio(ax.dev, s, frames * 4);
    }
}
}  // namespace

void AIInit(void*) { ax.aiInit = true; }
void AXInitEx(u32) { ax.axInit = true; }
BOOL AXIsInit() { return ax.axInit ? TRUE : FALSE; }
void AXSetMode(u32 mode) { ax.mode = mode; }
u32 AXGetMode() { return ax.mode; }

void AXHostSetMixer(AXHostMixFn fn) { ax.mixer = fn; }

AIDCallback AIRegisterDMACallback(AIDCallback callback) {
    const AIDCallback old = ax.dmaCb;
    ax.dmaCb = callback;
    if (!callback) ax.dmaLeft = 0;
    return old;
}
void AIInitDMA(const void* buffer, u32 length) {
    ax.dmaBuf = static_cast<const u8*>(buffer);
    ax.dmaLeft = buffer ? length : 0;
}
void AIStartDMA() { ax.dmaOn = true; }
void AIStopDMA() { ax.dmaOn = false; }

void AXHostRetrace(u32 us) {
    ax.usTotal += us;
    ax.retraces++;
    const u64 want = ax.usTotal * AX_SAMPLE_RATE / 1000000;
    if (want <= ax.framesRendered) return;
    const u32 n = u32(want - ax.framesRendered);
    ax.buf.resize(size_t(n) * 2);
    mix(ax.buf.data(), n, ax.wav != nullptr || ax.dev != 0);
    to_sinks(ax.buf.data(), n);
}

void AXHostRender(u32 frames, s16* out) { mix(out, frames); }

void AXHostBeginCapture() {
    ax.usTotal = 0;
    ax.retraces = 0;
    ax.framesRendered = 0;
}

u64 AXHostFramesRendered() { return ax.framesRendered; }

bool AXHostOpenWav(const std::string& path) {
    if (ax.wav) std::fclose(ax.wav);
    std::string why;
    ax.wav = hostOpenOutput(path, "wb", &why);
    ax.wavPath = path;
    ax.wavFrames = 0;
    if (!ax.wav) {
        std::fprintf(stderr, "game: --audio-out %s: cannot be written (%s) (see --help)\n", path.c_str(), why.c_str());
        return false;
    }
    u8 h[44];
    wav_header(h, 0);
    std::fwrite(h, 1, sizeof h, ax.wav);
    return true;
}

bool AXHostOpenDevice() {
    // Without a sound card the audio libraries print pages of errors: they are kept off the
    // terminal, and the run says once that it plays without sound.
    std::fflush(stderr);
    const int saved = dup(2), quiet = open("/dev/null", O_WRONLY);
    if (saved >= 0 && quiet >= 0) dup2(quiet, 2);
    SDL_AudioSpec want{}, have{};
    want.freq = AX_SAMPLE_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    const bool init = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (init) ax.dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    std::fflush(stderr);
    if (saved >= 0 && quiet >= 0) dup2(saved, 2);
    if (saved >= 0) close(saved);
    if (quiet >= 0) close(quiet);
    if (!ax.dev) {
        std::printf("sound: no audio device (%s): playing without sound\n", SDL_GetError());
        std::fflush(stdout);
        if (init) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(ax.dev, 0);
    return true;
}

bool AXHostCloseSinks() {
    bool ok = true;
    if (ax.wav) {
        u8 h[44];
        wav_header(h, ax.wavFrames);
        // What is still buffered, then the sizes: each can fail (a full disc).
        const bool written = std::fflush(ax.wav) == 0 && std::fseek(ax.wav, 0, SEEK_SET) == 0 &&
                             std::fwrite(h, 1, sizeof h, ax.wav) == sizeof h && std::fflush(ax.wav) == 0;
        if (!written) {
            std::fprintf(stderr, "game: %s\n", wav_fail().c_str());
            ok = false;
        } else {
            ok = std::fclose(ax.wav) == 0;
            ax.wav = nullptr;
            if (!ok)
                std::fprintf(stderr, "game: --audio-out %s: cannot be written (%s)\n", ax.wavPath.c_str(),
                             std::strerror(errno));
            else
                std::printf("audio: %llu frames of 32 kHz stereo (%llu retraces, %llu us) in %s\n",
                            (unsigned long long)ax.wavFrames, (unsigned long long)ax.retraces,
                            (unsigned long long)ax.usTotal, ax.wavPath.c_str());
            std::fflush(stdout);
        }
    }
    if (ax.dev) {
        SDL_CloseAudioDevice(ax.dev);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ax.dev = 0;
    }
    return ok;
}

void AXHostReset() {
    AXHostCloseSinks();
    ax = AXState{};
}
