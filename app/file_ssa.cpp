// Sprite-animation data: files unpacked into the work pool, a cache of eight of them, and the
// texture pages a player's textures live in.
#include "app/debug.h"
#include "app/file.h"
#include "app/file_res_wk.h"
#include "app/work.h"
#include "library/klv_melt.h"
#include "platform/addr.h"
#include "ui/SprAnim.h"

// Reads a packed sprite file, unpacks it at the work pool's aligned cursor and then claims those
// bytes with MEMAlloc. SSALoad keeps the result in a cache slot for SSAGet, while the player
// overload hands it straight to a CSprAnim. Textures are tied to pages by file label, so they
// should already be in their pages when SSASetTPage or SSATPageMapping runs.
u8* SSALoadSub(int flab, int* size) {
    cFile f(1);
    f.Load(flab, true);
    u32 sz = klvUnpackGetSize(static_cast<u8*>(f.data), f.dataSize);
    u8* at = klvPtr<u8>(gwork_align(16));
    s32 rest = gwork_rest();
    if (rest < 0 || sz > u32(rest)) app_err_prt("SSALoad gwork ovr : file=%d size=0x%x\n", flab, sz);
    klvUnpack(static_cast<u8*>(f.data), at, f.dataSize, u32(rest));
    void* p = MEMAlloc(sz, 16, MEMAREA_GWORK, 6);
    if (p == nullptr) app_err_prt("SSALoad gwork ovr : file=%d size=0x%x\n", flab, sz);
    if (size != nullptr) *size = int(sz);
    return at;
}

void SSALoad(int flab, u32 flags) {
    for (SSA_CACHE& c : app_wk.ssa) {
        if ((c.flags & 0x2) != 0) continue;
        int size = 0;
        c.data = SSALoadSub(flab, &size);
        // 0x2 marks the slot taken; SSAGet ignores slots without it, so their old labels never
        // match.
        c.flags = flags | 0x2;
        c.label = flab;
        c.size = u32(size);
        return;
    }
    app_err_prt("Failed SSALoad = %d", flab);
}

u8* SSAGet(int flab, int* size) {
    for (SSA_CACHE& c : app_wk.ssa) {
        if ((c.flags & 0x2) == 0 || c.label != flab) continue;
        if (size != nullptr) *size = int(c.size);
        return c.data;
    }
    return nullptr;
}

int SSALoadSub(CSprAnim* player, int slot, int flab) {
    int size = 0;
    u8* data = SSALoadSub(flab, &size);
    return player->SSA_load_data(slot, data, size);
}

void SSASetTPage(CSprAnim* player, int list) {
    const be<s32>* l = TEXListGet(list);
    player->SSA_set_DirectUseTextureMax(0);
    // Entry 0 is the sprite file itself, so textures start at 1: {500, 21, 22, 0} registers 21,
    // then 22.
    for (int i = 1; l[0] != 0 && l[i] != 0; i++) player->SSA_set_texture(TEXGetTPageToFlab(l[i]), l[i]);
}

int SSALoadSet2(CSprAnim* player, int slot, int list) {
    const be<s32>* l = TEXListGet(list);
    int r = SSALoadSub(player, slot, l[0]);
    SSASetTPage(player, list);
    return r;
}

void SSATPageMapping(CSprAnim* player) {
    for (int i = 0; i < player->SSA_getTextureMax(); i++) {
        int label = player->SSA_getFileLabel(i);
        // A label that no page holds is passed on with page -1.
        player->SSA_set_textureIdx(i, TEXGetTPageToFlab(label), label);
    }
}
