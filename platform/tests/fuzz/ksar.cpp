// Sound archives (KSAR): the file opened through the disc stand-in, its header and labels loaded
// and checked, then used as the game does: labels looked up, groups loaded into a sound heap,
// every kind of sound started and mixed for a while.
#include <fstream>
#include <string>
#include <vector>

#include "platform/ax/ax_host.h"
#include "platform/nw4r/snd/snd.h"
#include "platform/nw4r/snd/snd_host.h"
#include "platform/tests/fuzz/fuzz_snd.h"

using namespace nw4r::snd;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::start();
    const std::string& root = fuzz::startSoundDisc("ksar");
    std::ofstream(root + "/a.brsar", std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));

    DvdSoundArchive arc;
    SoundArchivePlayer player;
    if (!arc.Open("/a.brsar")) return 0;
    // Buffers of exactly the sizes the archive names, as the sound layer allocates them.
    std::vector<u8> hdr(arc.GetHeaderSize()), lbl(arc.GetLabelStringDataSize());
    if (!arc.LoadHeader(hdr.data(), u32(hdr.size())) || !arc.LoadLabelStringData(lbl.data(), u32(lbl.size()))) return 0;
    std::vector<u8> mem(player.GetRequiredMemSize(&arc)), strm(player.GetRequiredStrmBufferSize(&arc));
    if (!player.Setup(&arc, mem.data(), u32(mem.size()), strm.data(), u32(strm.size()))) return 0;

    std::vector<u8> heapMem(64 * 1024);
    SoundHeap heap;
    heap.Create(heapMem.data(), u32(heapMem.size()));
    const u32 sounds = arc.GetSoundCount() < 16 ? arc.GetSoundCount() : 16;
    for (u32 id = 0; id < sounds; id++) {
        const char* label = arc.GetSoundLabelString(id);
        if (label) (void)arc.ConvertLabelStringToSoundId(label);
        (void)arc.GetSoundType(id);
    }
    (void)arc.ConvertLabelStringToGroupId("GRP_00");
    for (u32 g = 0; g < 4; g++) player.LoadGroup(g, &heap);
    SoundHandle h[16];
    for (u32 id = 0; id < sounds; id++) {
        if (id % 3 == 2) player.PrepareSound(&h[id], id);
        else player.StartSound(&h[id], id);
        h[id].SetPitch(id % 2 ? 0.5f : 2.0f);
        h[id].SetPan(id % 2 ? -1.0f : 1.0f);
    }
    player.Update();
    for (u32 id = 0; id < sounds; id++)
        if (h[id].IsAttachedSound() && h[id].IsPrepared()) h[id].StartPrepared();
    s16 out[2 * 600];
    for (int i = 0; i < 4; i++) {
        AXHostRender(600, out);
        player.Update();
    }
    player.StopAllSound(0);
    AXHostRender(16, out);
    heap.LoadState(0);
    player.Shutdown();
    SndHostClearLog();
    return 0;
}
