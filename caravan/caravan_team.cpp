// The roster panel of the caravan map: the user's sixteen players as a 4 x 4 grid of faces with a
// cursor, the team's name and emblem, and the strip of owned items; the cursor moved by the pad.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "app/file.h"
#include "app/mess.h"
#include "app/nc6uty_sprt.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "caravan/caravan_work.h"
#include "clubroom/clubroom_resThread.h"
#include "library/klv_pad.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "match/PlayerDef.h"
#include "ui/ClubroomComment.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuWork.h"
#include "ui/SprAnim.h"
#include "ui/StatusWindow.h"
#include "ui/UtilityKit.h"

namespace {

constexpr int kLayerSprite = 3864, kLayerItemText = 3865, kLayerText = 3866, kLayerBase = 3867;
constexpr u32 kMask = 0x40000000;
constexpr int kIconTex = 13;

// May be null; the users in this file test it before they read the work.
Caravan_WORK* wk() { return gpCaravan_Work; }
// A copy of a wide-laid part moved by x: one the sprite layer does not move takes the 4:3 shift here.
int sprite_dx(const PRIM_SPR* p, int x) { return (p->attr & SPR_WIDE) ? x : UtilityKit::PartTextX(x); }
// The offset counts bytes, so 968 and 972 are neighbouring words of the parameter block.
u32 colour_word(int byte) { return u32(caravan_param(byte)); }

// The part's box in pixels.
struct Rect {
    int x, y, w, h;
};
// Corner positions are in sixteenths of a pixel and corner 2 lies opposite corner 0: x corners of
// 1600 and 2112 give x 100 and w 32.
Rect part_rect(const PRIM_SPR* p) {
    const int x0 = p->pos[0][0] / 16, y0 = p->pos[0][1] / 16;
    return {x0, y0, p->pos[2][0] / 16 - x0, p->pos[2][1] / 16 - y0};
}

// Takes whole pixels and adds them in sixteenths, so dx 10 adds 160 to every corner. The sum is
// narrowed to s16, which limits a moved corner to about 2047 pixels.
void move_prim(PRIM_SPR* p, int dx, int dy) {
    for (auto& c : p->pos) c[0] = s16(c[0] + dx * 16), c[1] = s16(c[1] + dy * 16);
}

// A text no wider than `w`, centred on `cx`.
void centred(const char* text, int cx, int y, int w, int size, int layer) {
    // Drawn far off to the left only for the width it returns.
    int width = disp_zen(text, -2000, 0, size);
    // The test for a width above 0 also keeps the division below from dividing by zero.
    if (width > w && width > 0) {
        // The size shrinks in proportion and the text is not measured again: at size 100, a text
        // 200 wide in a space of 150 gets size 75 and counts as 150 wide.
        size = int(f32(size) * f32(w) / f32(width));
        width = w;
    }
    disp_zen_ot(text, cx - width / 2, y, size, layer);
}

// Records lie 12 bytes apart. Null stands for a missing table or an id outside it, and the caller
// then leaves out the icon and the name.
const u8* item_record(const SSA::TEAM::CSetCallback& cb, int item) {
    if (cb.pItemTbl == nullptr || item < 0 || item >= cb.nItemNum) return nullptr;
    return static_cast<const u8*>(cb.pItemTbl) + 12 * item;
}

STRUC_LAYOUT* lo(int i) {
    Caravan_WORK* w = wk();
    // The cast to u32 lets the one comparison turn away negative indices too.
    return w != nullptr && w->item_lo != nullptr && u32(i) < w->item_lo_num ? &w->item_lo[i] : nullptr;
}
// A layout entry placed relative to the part as it stands to entry 1.
void draw_rel(int i, int tex, const Rect& part, int dy, int layer) {
    STRUC_LAYOUT* e = lo(i);
    STRUC_LAYOUT* base = lo(1);
    if (e == nullptr || base == nullptr) return;
    // The entry keeps its distance from entry 1: with the part at x 200 and entry 1 at x 180, the
    // picture is moved 20 to the right of its own place.
    MenuWork_DrawSprite(e, tex, layer, part.x - s16(base->x), part.y - s16(base->y) + dy, 0, 0, false);
}

}  // namespace

// The knob's move down the gauge for the strip's position.
int caravan_item_knob(int top_plus_sel, int count, int range) {
    // A single item has nowhere to move to, and leaving here also avoids dividing by zero below.
    if (count < 2 || top_plus_sel < 1) return 0;
    // The last position lands exactly on the end of the range: with range 90 and 10 items,
    // position 3 gives 30 and position 9 gives 90.
    return range * top_plus_sel / (count - 1);
}

// Handles one part of the panel, chosen by its name. It returns 1 where the part is left out or
// replaced by copies drawn here, and 0 where `prim` goes on with the changes made to it. The grid
// parts depend on members stored by the parts FaceTop, FaceX and FaceY, so those must have been
// met before the positions are right.
int SSA::TEAM::CSetCallback::CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA*, long, long, f32,
                                              PRIM_SPR* prim) {
    const char* name = part != nullptr ? part->szName : "";
    const Rect r = part_rect(prim);
    const PLAYER_DEF* list = PlyDefSideList(0);
    // Gives 0 without a list, so a slot with an id of 1 or more also proves that `list` can be
    // read.
    auto slot_id = [&](int s) { return list != nullptr ? s32(list[s].ply_id) : 0; };
    // The grid is rebuilt from three anchors: the first face, the second column and the second
    // row. With x anchors 100 and 160 and y anchors 50 and 120, slot 6 (column 2, row 1) lies at
    // 220, 120.
    auto slot_xy = [&](int s, int* x, int* y) {
        *x = nOriginX + (s % 4) * (nColumnX - nOriginX);
        *y = nOriginY + (s / 4) * (nRowY - nOriginY);
    };
    Caravan_WORK* w = wk();
    if (std::strcmp(name, "Base") == 0) {
        if (nDispFlag & 0x8) disp_bmask(kLayerBase, kMask, r.x, r.y, r.w, r.h);
        return 0;
    }
    if (std::strcmp(name, "FaceTop") == 0) {
        nOriginX = r.x, nOriginY = r.y;
        return 0;
    }
    if (std::strcmp(name, "FaceX") == 0) {
        nColumnX = r.x;
        return 0;
    }
    if (std::strcmp(name, "FaceY") == 0) {
        nRowY = r.y;
        return 0;
    }
    const bool base = std::strcmp(name, "FaceBase") == 0, frame = std::strcmp(name, "FaceFrame") == 0;
    if (base || frame) {
        for (int s = 0; s < 16; s++) {
            // Each slot starts from a fresh copy; moving `prim` itself would add up the shifts
            // from slot to slot.
            PRIM_SPR q = *prim;
            int x, y;
            slot_xy(s, &x, &y);
            move_prim(&q, sprite_dx(&q, x), y);
            const bool used = slot_id(s) >= 1;
            // Empty slots keep a fixed colour while filled ones take theirs from the parameter
            // block, so the whole grid stays visible with a short roster.
            q.col = base ? (used ? colour_word(968) : 0x26000000u) : (used ? colour_word(972) : 0x80000000u);
            klvSetSprt(&q);
        }
        return 1;
    }
    if (std::strcmp(name, "FaceChara") == 0 || std::strcmp(name, "FaceName") == 0) {
        for (int s = 0; s < 16; s++) {
            if (slot_id(s) < 1) continue;
            PRIM_SPR q = *prim;
            int x, y;
            slot_xy(s, &x, &y);
            move_prim(&q, sprite_dx(&q, x), y);
            // The face part and the name part both take the player's one texture page; their own
            // cuts pick the area.
            q.tex = s16(s32(list[s].face_tex));
            klvSetSprt(&q);
        }
        return 1;
    }
    if (std::strcmp(name, "FaceCaptain") == 0) {
        if (!bCaptainMark) return 1;
        // The mark belongs to slot 0, so the origin alone places it.
        move_prim(prim, nOriginX, nOriginY);
        return 0;
    }
    if (std::strcmp(name, "FaceCursor") == 0) {
        int x, y;
        // Any value outside 0-15 means that no slot is marked. The mark is an extra copy, drawn
        // besides the live cursor.
        if (nMarked >= 0 && nMarked < 16) {
            PRIM_SPR q = *prim;
            slot_xy(nMarked, &x, &y);
            move_prim(&q, sprite_dx(&q, x), y);
            q.col = colour_word(1060);
            q.layer = kLayerSprite;
            klvSetSprt(&q);
        }
        slot_xy(nCursor, &x, &y);
        // The cursor is shown either by the pointer's rollover or by this sprite; each way sets
        // the rollover flag so that the other does not show as well.
        if (!bCursorSprite) {
            MenuCsrPointer_SetRollover(0, 3863, x, y);
            MenuCsrPointer_SetRolloverFlag(0, true);
            return 1;
        }
        move_prim(prim, x, y);
        prim->col = colour_word(1060);
        MenuCsrPointer_SetRolloverFlag(0, false);
        return 0;
    }
    if (std::strcmp(name, "Status") == 0) {
        if ((nDispFlag & 0x1) && w != nullptr && w->status_win != nullptr) w->status_win->offsetX = r.x, w->status_win->offsetY = r.y;
        return 0;
    }
    if (std::strcmp(name, "TeamNameText") == 0) {
        char text[96];
        std::snprintf(text, sizeof text, "%s%s", MESSGet(0, 24), g_Savedata_Usr.team_name);
        // Text size 100 stands for a height of 24 pixels, so a part 18 high gives 75.
        const int size = r.h * 100 / 24;
        centred(text, UtilityKit::PartTextX(r.x + r.w / 2), r.y, r.w, size, kLayerText);
        return 1;
    }
    if (std::strcmp(name, "TeamEmblem") == 0) {
        if (w == nullptr || w->team_emblem < 0) return 1;
        prim->tex = s16(w->team_emblem);
        return 0;
    }
    const bool strip = (nDispFlag & 0x4) != 0;
    if (std::strcmp(name, "Item_Base") == 0) {
        if (!strip) return 1;
        // An empty list puts one message in the box of entry 2 and leaves before the gauge is
        // drawn.
        if (nListNum == 0) {
            char text[128];
            std::snprintf(text, sizeof text, "%s%s", MESSGet(0, 48), MESSGet(1, 391));
            STRUC_LAYOUT *e2 = lo(2), *e1 = lo(1);
            if (e2 != nullptr && e1 != nullptr) {
                const int x = UtilityKit::PartTextX(r.x + s16(e2->x) - s16(e1->x)), y = r.y + s16(e2->y) - s16(e1->y);
                centred(text, x + s16(e2->dw) / 2, y, s16(e2->dw), 75, kLayerText);
            }
            return 0;
        }
        const int tex = w != nullptr ? w->item_box_tex[1] : 0;
        int knob = 0;
        // The knob's range is the height between entries 55 and 56; entry 55 is then drawn lowered
        // by the result.
        if (STRUC_LAYOUT *g = lo(55), *k = lo(56); g != nullptr && k != nullptr)
            knob = caravan_item_knob(nListTop + nSelect, nListNum, s16(k->y) - s16(g->y));
        draw_rel(55, tex, r, knob, kLayerSprite);
        for (int i : {52, 53, 54}) draw_rel(i, tex, r, 0, kLayerSprite);
        if (nDispFlag & 0x2) disp_bmask(kLayerText, kMask, r.x, r.y, r.w, r.h);
        return 0;
    }
    if (std::strcmp(name, "Item_Color_01") == 0 || std::strcmp(name, "Item_Color_02") == 0 ||
        (std::strncmp(name, "Item_Sh_0", 9) == 0 && name[9] >= '1' && name[9] <= '5' && name[10] == '\0'))
        return strip ? 0 : 1;
    // Only the exact names with one digit pass. The comparisons run left to right, so name[10] is
    // not read unless name[9] is a digit.
    if (std::strncmp(name, "Item_icon", 9) == 0 && name[9] >= '1' && name[9] <= '6' && name[10] == '\0') {
        // Icons count from 1: with the list scrolled to 2, icon 3 shows nList[4]. The bound of 10
        // keeps the index inside the list.
        const int k = name[9] - '0';
        if (!strip || nListNum < k || nListTop + k - 1 >= 10) return 1;
        const int item = nList[nListTop + k - 1];
        const u8* rec = item_record(*this, item);
        if (w != nullptr && rec != nullptr && w->item_cut != nullptr) {
            PRIM_SPR icon{};
            STRUC_LAYOUT* off = lo(10);
            make_sprtprim(&w->item_cut[s8(rec[9])], &icon, r.x + (off ? s16(off->x) : 0), r.y + (off ? s16(off->y) : 0), 0, 1.0f);
            icon.attr |= SPR_WIDE;  // placed in layout units, as its frame: moved with it on 4:3
            icon.tex = kIconTex;
            icon.layer = kLayerSprite;
            klvSetSprt(&icon);
        }
        // These three items show the picture of entry 13 where the others show the number owned.
        if (item >= 25 && item <= 27) {
            if (STRUC_LAYOUT* e = lo(13)) MenuWork_DrawSprite(e, w != nullptr ? w->item_box_tex[2] : 0, kLayerSprite, r.x, r.y, 0, 0, false);
        } else if (STRUC_LAYOUT* e = lo(12)) {
            char text[COMMENT_TEXT_SIZE];
            const COMMENT_ARG n{s32(Savedata_GetItemNum(item)), nullptr};
            ClubroomComment_Format(text, MESSGet(0, 68), &n, 1);
            centred(text, UtilityKit::PartTextX(r.x + s16(e->x) + s16(e->dw) / 2), r.y + s16(e->y), s16(e->dw), s16(e->dh) * 100 / 24,
                    kLayerItemText);
        }
        CSprAnim* p = w != nullptr ? w->spr[CARAVAN_SPR_TEAM] : nullptr;
        // The selected icon carries the moving frame, slot 6 or else slot 7 of the panel's player.
        // When neither is playing it falls through to the still frame of the other icons.
        if (k - 1 == nSelect && p != nullptr && p->SlotFlags(6) != 0) {
            p->SSA_SetOffset(6, r.x, r.y);
        } else if (k - 1 == nSelect && p != nullptr && p->SlotFlags(7) != 0) {
            p->SSA_SetOffset(7, r.x, r.y);
        } else if (w != nullptr && w->item_lo != nullptr) {
            for (int i = 3; i <= 9; i++)
                if (STRUC_LAYOUT* e = lo(i)) MenuWork_DrawSprite(e, w->item_box_tex[0], kLayerSprite, r.x, r.y, 0, 0, false);
        }
        if (rec != nullptr) {
            STRUC_LAYOUT* e = lo(11);
            // The record is raw big-endian data: its first two bytes are the name's message and
            // byte 9, used above, is the icon's cut.
            const s16 msg = s16(get_be16(rec));
            disp_zen_ot(MESSGet(1, msg), UtilityKit::PartTextX(r.x + (e ? s16(e->x) : 0)), r.y + (e ? s16(e->y) : 0), 70, kLayerItemText);
        }
        return 0;
    }
    return 0;
}

int team_cursor_ctrl(bool end_effect, bool with_status) {
    if (ClubroomThread::isExec()) return -1;
    Caravan_WORK* w = wk();
    SSA::TEAM::CSetCallback* cb = w != nullptr ? w->cb.pTeam : nullptr;
    if (cb == nullptr) return 0;
    const KLV_PAD* p = caravan_main_pad();
    const u32 repeat = (p->repeat | p->stick_repeat) & PAD_DIRS, pressed = (p->pressed | p->stick_pressed) & PAD_DIRS;
    const int c = cb->nCursor, row = c / 4, col = c % 4;
    int n = c, result = 0;
    // Stepping inside the grid works with a held direction, but wrapping round an edge needs a
    // fresh press, so a held cursor stops there. From slot 1, a press up leads to 13. Up is tested
    // first, so it wins on a diagonal.
    if (repeat & PAD_UP) n = row > 0 ? c - 4 : (pressed & PAD_UP) ? c + 12 : c;
    else if (repeat & PAD_DOWN) n = row < 3 ? c + 4 : (pressed & PAD_DOWN) ? c - 12 : c;
    else if (repeat & PAD_LEFT) n = col > 0 ? c - 1 : (pressed & PAD_LEFT) ? c + 3 : c;
    else if (repeat & PAD_RIGHT) n = col < 3 ? c + 1 : (pressed & PAD_RIGHT) ? c - 3 : c;
    if (repeat != 0) result = n != c ? 1 : 2;
    if (result == 1) SNDSeSysCLICK(-1);
    cb->nCursor = n;
    stStatusWindow* s = w->status_win;
    if (with_status && s != nullptr) {
        // The running parameter effect is finished while the old page is still the current one,
        // before setPage changes it.
        if (end_effect && result == 1) {
            s->setTpMaxUpdateInfo(-1);
            s->endParmEff();
        }
        // There may be fewer pages than slots. On a slot without a page the cursor still moves and
        // the window keeps the page it had.
        if (n < s->pageCount && n != c) {
            s->setPage(n, true);
            // the window turns to the page a frame later: no page is shown in between
            if (s->curPage >= 0 && s->curPage < s->pageCount) s->pages[s->curPage].resetCTranceSel();
        }
    }
    return result;
}
