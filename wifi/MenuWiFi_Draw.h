// Drawing helpers the online screens share: a layout entry as a sprite and a face cut, both laid
// out for the wide screen, and the texts' 4:3 shift.
#pragma once
#include <cstddef>

#include "app/file.h"
#include "app/nc6uty_sprt.h"
#include "app/work.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "library/klv_pspr.h"
#include "library/klv_tex.h"
#include "ui/UtilityKit.h"
#include "wifi/MenuWiFi.h"

// A layout entry drawn at (x, y) (wide-screen pixels) on a texture page.
inline void MenuWiFi_DrawEntry(const STRUC_LAYOUT& e, int page, int x, int y, f32 alpha, int layer) {
    PRIM_SPR p{};
    make_sprt_layout(&e, &p, 0x20, x, y, alpha);
    p.tex = s16(page > 0 ? page : -1);
    p.layer = s16(layer);
    klvSetSprt(&p);
}

// The face of a face id (checked against the cut table) at (x, y), on the faces' texture slot.
inline void MenuWiFi_DrawFace(int face, int x, int y, u32 col, int layer) {
    MenuWiFi_WORK* w = gpMenuWiFi_Work;
    const int cut = MenuWiFi_FaceCut(face);
    if (w == nullptr || w->face_cut == nullptr || cut >= w->face_cut_num) return;
    PRIM_SPR p{};
    make_sprtprim(&w->face_cut[cut], &p, x * 16, y * 16, 0x30, 1.0f);
    if (col != 0) p.col = col;
    p.tex = s16(w->tex[10].page > 0 ? w->tex[10].page : -1);
    p.layer = s16(layer);
    klvSetSprt(&p);
}

// The texture page of a layout entry: its field 1 picks the screen's texture-table slot; -1 when
// the entry, the slot or its page is missing.
template <size_t N>
inline int MenuWiFi_LayoutPage(const STRUC_LAYOUT* e, const s32 (&table)[N]) {
    const int idx = e != nullptr ? s16(e->f1) : -1;
    if (idx < 0 || idx >= int(N) || gpMenuWiFi_Work == nullptr) return -1;
    const int page = gpMenuWiFi_Work->tex[table[idx]].page;
    return page > 0 ? page : -1;
}

// User 0's pad this frame: newly pressed and repeated buttons, the stick's with them.
inline void MenuWiFi_UserPad(u32* pressed, u32* repeat) {
    *pressed = *repeat = 0;
    const int p = app_wk.user_pad[0];
    if (p < 0 || p >= KLV_PAD_MAX) return;
    const KLV_PAD& pad = klvwk.pad[p];
    *pressed = pad.pressed | pad.stick_pressed;
    *repeat = pad.repeat | pad.stick_repeat;
}
