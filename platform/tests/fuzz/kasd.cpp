// Animation-sound data (KASD): the reader's set-up, then the sound library's player walked along a
// frame path forward and backward (through the wrap) as animations drive it, starting and holding
// the events' sounds from a small archive.
// The data carries its own size and the reader is given no other: the loader knows the file's
// length, so the harness writes the input's length into the size word.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "platform/endian.h"
#include "platform/nw4r/snd/snd.h"
#include "platform/nw4r/snd/snd_anim.h"
#include "platform/nw4r/snd/snd_host.h"
#include "platform/tests/fuzz/fuzz_snd.h"
#include "tools/lib/sndarc_build.h"

using namespace nw4r::snd;
using namespace nw4r::snd::detail;

namespace {
struct Sounds {
    DvdSoundArchive arc;
    SoundArchivePlayer player;
    SoundHeap heap;
    std::vector<u8> hdr, lbl, mem, strm, heapMem = std::vector<u8>(16 * 1024);
};

// Four short effects in one group and a stream: sound ids 0-4, labels SE_0-SE_3 and ST_0.
Sounds& sounds() {
    static Sounds* s = [] {
        const std::string& root = fuzz::startSoundDisc("kasd");
        SndArchiveSrc src;
        src.groups = {"G"};
        for (int i = 0; i < 5; i++) {
            SndEntry e;
            e.label = i < 4 ? "SE_" + std::to_string(i) : "ST_0";
            e.type = i < 4 ? 3 : 2;
            e.group = i < 4 ? "G" : "";
            e.priority = u8(10 * i);
            e.wave.pcm.assign(64, s16(1000 * (i + 1)));
            src.sounds.push_back(e);
        }
        std::vector<u8> a = sndBuildArchive(src);
        std::ofstream(root + "/a.brsar", std::ios::binary).write(reinterpret_cast<const char*>(a.data()), std::streamsize(a.size()));
        Sounds* p = new Sounds;
        if (!p->arc.Open("/a.brsar")) std::abort();
        p->hdr.resize(p->arc.GetHeaderSize());
        p->lbl.resize(p->arc.GetLabelStringDataSize());
        if (!p->arc.LoadHeader(p->hdr.data(), u32(p->hdr.size())) || !p->arc.LoadLabelStringData(p->lbl.data(), u32(p->lbl.size())))
            std::abort();
        p->mem.resize(p->player.GetRequiredMemSize(&p->arc));
        p->strm.resize(p->player.GetRequiredStrmBufferSize(&p->arc));
        if (!p->player.Setup(&p->arc, p->mem.data(), u32(p->mem.size()), p->strm.data(), u32(p->strm.size()))) std::abort();
        p->heap.Create(p->heapMem.data(), u32(p->heapMem.size()));
        if (!p->player.LoadGroup("G", &p->heap)) std::abort();
        return p;
    }();
    return *s;
}

void onEvent(BasicAnimSound<8>::EventType, long, const char* label, unsigned long, void*) {
    if (label) (void)std::strlen(label);
}
}  // namespace

// Input: 8 path bytes (a reset frame and seven steps; bit 7 plays backward, the rest is the step in
// quarter frames), then the data.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::start();
    Sounds& s = sounds();
    if (size < 8 + 8) return 0;
    const uint8_t* path = data;
    std::vector<u8> d(data + 8, data + size);
    put_be32(d.data() + 4, u32(d.size()));

    // The player owns its event players' lifetime, as in the one block the sound layer makes.
    alignas(AnimEventPlayer) unsigned char mem[sizeof(AnimEventPlayer) * 8];
    AnimEventPlayer* players = reinterpret_cast<AnimEventPlayer*>(mem);
    for (int i = 0; i < 8; i++) new (&players[i]) AnimEventPlayer();
    AnimSoundImpl anim(s.player, players, 8);
    anim.SetEventCallback(onEvent, nullptr);
    if (!fuzz::run([&] {
            if (!anim.Setup(d.data())) return;
            const float n = float(anim.GetFrameSize());
            float f = float(path[0]) / 256.0f * n;
            if (f >= n) f = 0.0f;
            anim.ResetFrame(f, 0);
            for (int i = 1; i < 8; i++) {
                const bool back = path[i] & 0x80;
                const float step = float(path[i] & 0x7F) / 4.0f;
                f = back ? f - step : f + step;
                while (f >= n) f -= n;
                while (f < 0.0f) f += n;
                if (!(f >= 0.0f && f < n)) f = 0.0f;
                anim.UpdateFrame(f, back ? PLAY_DIRECTION_BACKWARD : PLAY_DIRECTION_FORWARD);
                s.player.Update();
            }
        })) {
        anim.StopAllSound();
        return 0;
    }
    anim.StopAllSound();
    anim.Shutdown();
    SndHostClearLog();
    return 0;
}
