// Mixer load: 32 effects and 2 music streams mixed at 32 kHz stereo, one second of sound per
// iteration in retrace-sized pieces. The counter "share" is mixing time per second of sound (goal:
// at most 0.02 of one core).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/ax/ax_host.h"
#include "platform/dvd/dvd.h"
#include "platform/dvd/dvd_host.h"
#include "platform/nw4r/snd/snd.h"
#include "platform/nw4r/snd/snd_host.h"
#include "platform/os/os.h"

using namespace nw4r::snd;

static void BM_Mix32EffectsAnd2Streams(benchmark::State& state) {
    OSInit();
    DVDHostSetRoot(GAME_BINARY_DIR "/disc");
    DVDInit();
    SoundSystem::InitSoundSystem(2, 1);
    static DvdSoundArchive arc;
    static SoundArchivePlayer fx, music;
    // Player i takes mem[2i] as working memory and mem[2i+1] as stream buffers. These are static,
    // like the players that keep using them, because the library may call this function several
    // times.
    static std::vector<u8> hdr, lbl, mem[4], heapMem(0x380000);
    static SoundHeap heap;
    // Set-up is skipped once the archive is open; after a failed open the next call tries again.
    if (!arc.IsAvailable()) {
        if (!arc.Open("/VelkorWii.brsar")) {
            state.SkipWithError("no sound archive on the sample disc");
            return;
        }
        hdr.resize(arc.GetHeaderSize());
        lbl.resize(arc.GetLabelStringDataSize());
        arc.LoadHeader(hdr.data(), u32(hdr.size()));
        arc.LoadLabelStringData(lbl.data(), u32(lbl.size()));
        SoundArchivePlayer* ps[2] = {&fx, &music};
        for (int i = 0; i < 2; i++) {
            mem[2 * i].resize(ps[i]->GetRequiredMemSize(&arc));
            mem[2 * i + 1].resize(ps[i]->GetRequiredStrmBufferSize(&arc));
            ps[i]->Setup(&arc, mem[2 * i].data(), u32(mem[2 * i].size()), mem[2 * i + 1].data(), u32(mem[2 * i + 1].size()));
        }
        heap.Create(heapMem.data(), u32(heapMem.size()));
        fx.LoadGroup("GRP_01", &heap);
    }
    SoundHandle se[32], bgm[2];
    // The effects are addressed by offset from this id: i * 7 gives 0, 7, up to 217, so the 32
    // handles start 32 different ids.
    const u32 se0 = arc.ConvertLabelStringToSoundId("SE_0000");
    for (int i = 0; i < 2; i++) {
        music.StartSound(&bgm[i], arc.ConvertLabelStringToSoundId(i ? "BGM_02" : "BGM_01"));
        bgm[i].SetPan(i ? 0.5f : -0.5f);
    }
    music.Update();
    double seconds = 0, spent = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        // 60 retraces of 16667 us make 1.00002 s of sound, the amount added to seconds below.
        for (int f = 0; f < 60; f++) {
            for (int i = 0; i < 32; i++)
                if (!se[i].IsAttachedSound()) {
                    // An effect that has ended leaves its handle detached and is started again
                    // here, which keeps 32 going. The restart counts towards the measured time.
                    fx.StartSound(&se[i], se0 + u32(i * 7 % 280));
                    // Pan steps through -0.8, -0.4, 0, 0.4 and 0.8, and pitch through 0.75, 1,
                    // 1.25 and 1.5.
                    se[i].SetPan(float(i % 5) * 0.4f - 0.8f);
                    se[i].SetPitch(0.75f + float(i % 4) * 0.25f);
                }
            // At 32 kHz one such retrace is 533.344 frames, so a call accounts for 533 or 534.
            AXHostRetrace(16667);
        }
        spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        seconds += 60 * 16667e-6;
    }
    // 20 ms spent on one second of sound gives 0.02, the limit of the goal.
    state.counters["share"] = spent / seconds;
    // The handles are local but the players outlive the call, so the sounds are stopped before the
    // next call starts its own.
    for (SoundHandle& h : se) h.Stop(0);
    for (SoundHandle& h : bgm) h.Stop(0);
    SndHostClearLog();
}
BENCHMARK(BM_Mix32EffectsAnd2Streams)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
