// The assist panel. Its sprites are built once from the main layout; the assist system draws them
// every frame it shows a character, and the life it passes starts or stops that character's
// looping animations.
#include "match/gui_assist.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>
#include <numbers>

#include "app/debug.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/nc6uty_sprt.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "match/PlayerDef.h"
#include "match/assist_system.h"
#include "match/gui.h"
#include "match/gui_parts.h"
#include "match/match_gui.h"

namespace ASSIST {

// Builds, animates and draws the assist panels of four characters from one work record. Init
// allocates the record, lets MakeSprites prepare the sprites from the shared GUI layout and cuts,
// and loads eight animation slots. match_disp_as_entry then adjusts and submits a character's
// sprites and passes its life to UpdateLife, which starts or ends loops that Exec advances and
// Draw shows. Forget drops the record, after which the entry points that test mpWork do nothing
// until the next Init.
WORK* mpWork;

namespace {

constexpr int WORK_TAG = 20;
constexpr int SET_ASSIST = 1468;
// Index 0 is a placeholder: slot 0 is filled from SET_ASSIST, and the loop in Init starts at 1.
constexpr int FILES[SLOTS] = {0, 33672, 33659, 33673, 33661, 33664, 33667, 33670};
constexpr u32 ATTR = 0x2020, ATTR_PULSE = 0x2022, ATTR_POINT = 0x60;

struct PANEL {
    int sprite, entry, page;
    s16 layer;
};
// Per character: frame, overlay, face.
constexpr PANEL PANELS[4][3] = {
    {{0, 28, 16, 0x1007}, {1, 30, 17, 0x1006}, {2, 29, 99, 0x1008}},
    {{6, 23, 16, 0x1007}, {7, 25, 17, 0x1006}, {8, 24, 98, 0x1008}},
    {{3, 38, 16, 0x1007}, {4, 40, 17, 0x1006}, {5, 39, 117, 0x1008}},
    {{9, 33, 16, 0x1007}, {10, 35, 17, 0x1006}, {11, 34, 116, 0x1008}},
};
constexpr int OWNER_ENTRY[4] = {26, 31, 41, 36};    // icon n's own place
constexpr int OWNER_AT[4] = {31, 26, 41, 36};       // where character c shows its owner
// Columns 1 and 2 share an entry because the pulse lies exactly on the life bar. Columns 3 to 5
// are the lamp places, reused for the marks.
constexpr int GAUGE_ENTRIES[4][6] = {{220, 221, 221, 222, 223, 224},
                                     {212, 213, 213, 214, 215, 216},
                                     {233, 234, 234, 235, 236, 237},
                                     {225, 226, 226, 227, 228, 229}};
constexpr s16 GAUGE_LAYERS[6] = {0x1009, 0x100a, 0x100a, 0x100b, 0x100b, 0x100b};
// Columns 1 and 2 are two faces at one place, and columns 5 and 6 two button pictures at one
// place; one of each pair is drawn.
constexpr int MOVE_ENTRIES[2][8] = {{182, 183, 183, 184, 185, 186, 186, 187}, {190, 191, 191, 192, 193, 194, 194, 195}};
constexpr int MOVE_PAGES[2][8] = {{16, 99, 98, 17, 12, 21, 21, 21}, {16, 117, 116, 17, 12, 21, 21, 21}};
constexpr s16 MOVE_LAYERS[8] = {0x1006, 0x1007, 0x1007, 0x1008, 0x1009, 0x100a, 0x100a, 0x100b};
constexpr int POINT_UV[6] = {205, 206, 204, 199, 200, 198};
// Sprites 3 to 5 have pictures of their own but stand where 0 to 2 do.
constexpr int POINT_AT[6] = {205, 206, 204, 205, 206, 204};
constexpr int ANIM_SLOT[4] = {1, 0, 3, 2};

void* work_alloc(u32 size, int align) {
    void* p = MEMAlloc(size, align, MEMAREA_GWORK, WORK_TAG);
    if (p == nullptr) app_err_prt("match_gui: work pool full (size=0x%x)\n", size);
    std::memset(p, 0, size);
    return p;
}

const STRUC_LAYOUT& lyt(int e) { return GUI::g_Work.layout[e]; }

void from_layout(PRIM_SPR& p, int entry, int page, s16 layer, u32 attr = ATTR) {
    const STRUC_LAYOUT& l = lyt(entry);
    p.col = l.col;
    p.attr = attr;
    p.tex = s16(page);
    p.layer = layer;
    set_uv_to_prm(&p, l.tu, l.tv, l.w, l.h, 0);
    set_lot_to_xyuw(&p, &l);
}

void from_cut(PRIM_SPR& p, const KLV_TEXCUT& c, int x, int y, int page, s16 layer) {
    p.col = c.col;
    p.attr = ATTR;
    p.tex = s16(page);
    p.layer = layer;
    set_spr_cut(&p, &c);
    p.pos[0][0] = s16(x);
    p.pos[0][1] = s16(y);
}

bool playing(int slot) {
    const CSprAnim* pl = mpWork->player;
    // A slot that has been asked to start counts as playing too, so UpdateLife does not restart it
    // on every frame.
    return pl != nullptr && pl->HasParts() && (pl->SlotFlags(slot) & (SSA_START | SSA_PLAY)) != 0;
}

void play(int slot) {
    if (mpWork->player != nullptr) mpWork->player->PlaySsa(slot, 0x1006, 0, 0, SSA_WIDE | SSA_LOOP, nullptr);
}

void end(int slot) {
    if (mpWork->player != nullptr) mpWork->player->EndSsa(slot);
}

void draw(PRIM_SPR& p) { klvSetSprt(&p); }

}  // namespace

// Slots 0 to 3 are the characters' own loops with each pair swapped: character 0 uses slot 1 and
// character 1 uses slot 0.
int AnimSlot(int character) { return ANIM_SLOT[character & 3]; }

// Slots 4 to 7 belong to characters 1 and 3. The others get -1, which must not reach the player,
// so UpdateLife tests for a coach first.
int TacticsSlot(int character, int t) {
    if (character == 1) return t == 1 ? 6 : 4;
    if (character == 3) return t == 1 ? 7 : 5;
    return -1;
}

void Init() {
    mpWork = static_cast<WORK*>(work_alloc(sizeof(WORK), 8));
    // Needs mpWork, which it writes through, and the layout and cuts that match_gui_init loads.
    MakeSprites();
    mpWork->player = new (work_alloc(sizeof(CSprAnim), 16)) CSprAnim;
    mpWork->player->SSA_alloc(SLOTS);
    SSALoadSet2(mpWork->player, 0, SET_ASSIST);
    for (int i = 1; i < SLOTS; i++) SSALoadSub(mpWork->player, i, FILES[i]);
}

void MakeSprites() {
    WORK& w = *mpWork;
    // With a table missing, the sprites stay zero-filled.
    if (GUI::g_Work.layout == nullptr || GUI::g_Work.cutParts == nullptr || GUI::g_Work.cutButtons == nullptr) return;
    for (const auto& c : PANELS)
        for (const PANEL& p : c) from_layout(w.panel[p.sprite], p.entry, p.page, p.layer);
    // Icon n is controller n's number. The place given here is provisional, since both panel draws
    // move the icon before showing it.
    for (int n = 0; n < 4; n++)
        from_cut(w.ownerIcons[n], GUI::g_Work.cutParts[48 + n], lyt(OWNER_ENTRY[n]).x, lyt(OWNER_ENTRY[n]).y, 12, 0x100b);
    for (int c = 0; c < 4; c++) {
        // Each character owns nine gauge sprites: back, bar, pulse, three lamp bases, three marks.
        // Character 2 starts at 18.
        for (int k = 0; k < 6; k++)
            from_layout(w.gauge[9 * c + k], GAUGE_ENTRIES[c][k], 12, GAUGE_LAYERS[k], k == 2 ? ATTR_PULSE : ATTR);
        const KLV_TEXCUT& mark = GUI::g_Work.cutParts[(c & 1) ? 138 : 139];
        for (int i = 0; i < 3; i++) {
            const STRUC_LAYOUT& at = lyt(GAUGE_ENTRIES[c][3 + i]);
            from_cut(w.gauge[9 * c + 6 + i], mark, at.x, at.y, 12, 0x100b);
        }
    }
    for (int s = 0; s < 2; s++)
        for (int k = 0; k < 8; k++) from_layout(w.movePanel[8 * s + k], MOVE_ENTRIES[s][k], MOVE_PAGES[s][k], MOVE_LAYERS[k]);
    for (int s = 0; s < 2; s++) {
        // Sprite 6 keeps the place it shares with sprite 5 and takes only its picture from button
        // cut 50.
        PRIM_SPR& p = w.movePanel[8 * s + 6];
        set_uv_to_prm(&p, GUI::g_Work.cutButtons[50].u, GUI::g_Work.cutButtons[50].v, GUI::g_Work.cutButtons[50].w,
                      GUI::g_Work.cutButtons[50].h, 0);
    }
    for (int i = 0; i < 6; i++) {
        PRIM_SPR& p = w.points[i];
        const STRUC_LAYOUT& l = lyt(POINT_UV[i]);
        p.col = l.col;
        p.attr = ATTR_POINT;
        p.tex = 12;
        p.layer = 0x1006;
        set_uv_to_prm(&p, l.tu, l.tv, l.w, l.h, 0);
        // Sizes are in sixteenths of a pixel, so a width of 20 becomes 320. The position is left
        // to match_disp_as_point.
        p.pos[1][0] = s16(l.dw * 16);
        p.pos[1][1] = s16(l.dh * 16);
    }
}

void Exec(int step) {
    if (mpWork != nullptr && mpWork->player != nullptr) mpWork->player->Exec(step, 0);
}

void Draw() {
    if (mpWork != nullptr && mpWork->player != nullptr) mpWork->player->Draw();
}

void EndSlots() {
    if (mpWork == nullptr || mpWork->player == nullptr) return;
    for (int i = 0; i < SLOTS; i++) mpWork->player->EndSsa(i);
}

// Only drops the pointer; nothing is freed here.
void Forget() { mpWork = nullptr; }

// Runs a character's loops while its life is anything but exactly 100, and ends them when it
// returns to 100. It can be called every frame, because a slot is started only if it is not
// playing.
void UpdateLife(int character, int life) {
    if (mpWork == nullptr) return;
    const int c = character & 3;
    // Characters 0 and 1 ask for side 0, 2 and 3 for side 1.
    const int t = AS_getTactics(u8(c / 2), true);
    const bool coach = c == 1 || c == 3;
    if (life != 100) {
        if (!playing(AnimSlot(c))) play(AnimSlot(c));
        if (!coach) return;
        if (t == 1 || t == 2) {
            if (!playing(TacticsSlot(c, t))) play(TacticsSlot(c, t));
        } else if (playing(TacticsSlot(c, 1)) || playing(TacticsSlot(c, 2))) {
            end(TacticsSlot(c, 1));
            end(TacticsSlot(c, 2));
        }
        return;
    }
    // The main loop marks that something runs: if it is idle, the tactics slots are left alone as
    // well.
    if (!playing(AnimSlot(c))) return;
    end(AnimSlot(c));
    if (coach) {
        end(TacticsSlot(c, 1));
        end(TacticsSlot(c, 2));
    }
}

}  // namespace ASSIST

void match_disp_as_entry(int character, int controller, int level, int life) {
    using namespace ASSIST;
    if (mpWork == nullptr || GUI::g_Work.layout == nullptr) return;
    WORK& w = *mpWork;
    const int c = character & 3;
    // 1. face, overlay, frame
    draw(w.panel[PANELS[c][2].sprite]);
    draw(w.panel[PANELS[c][1].sprite]);
    draw(w.panel[PANELS[c][0].sprite]);
    // 2. the owner's number
    if (controller >= 0 && controller < 4) {
        // The icon belongs to the controller, not to the character, and match_disp_as_entry_waza
        // uses it too, so its place is set on each draw.
        PRIM_SPR& o = w.ownerIcons[controller];
        o.pos[0][0] = lyt(OWNER_AT[c]).x;
        o.pos[0][1] = lyt(OWNER_AT[c]).y;
        draw(o);
    }
    // 3. the gauge
    PRIM_SPR* g = &w.gauge[9 * c];
    draw(g[0]);
    if (life >= 1) {
        const int full = lyt(GAUGE_ENTRIES[c][1]).dw;
        // Integer share of the full width: life 45 of a 120 wide bar gives 54. Life above 100 is
        // capped, and at 0 or less no bar is drawn.
        const s16 width = s16((life > 100 ? 100 : life) * full / 100);
        g[1].pos[1][0] = width;
        if (life < 100) {
            g[2].pos[1][0] = width;
            // t runs through 0 to 179 degrees, where the sine is not negative, so the alpha swings
            // upward from 48. Frame 0 gives 48; frame 11 gives t = 88 and alpha 127.
            const int t = (8 * klvwk.frame_count) % 180;
            const u32 alpha = u32(80.0 * std::sin(2.0 * std::numbers::pi * t / 360.0) + 48.0);
            g[2].col = (alpha << 24) | 0xffffffu;
            draw(g[2]);
        }
        draw(g[1]);
    }
    // 4. the animations
    UpdateLife(c, life);
    // 5. lamps: a mark from the level on, a base below it
    for (int i = 0; i < 3; i++) draw(i >= level ? g[6 + i] : g[3 + i]);
}

void match_disp_as_entry_waza(int side, int controller, bool flash, bool firstFace) {
    using namespace ASSIST;
    if (mpWork == nullptr || GUI::g_Work.layout == nullptr) return;
    const int s = side & 1;
    PRIM_SPR* p = &mpWork->movePanel[8 * s];
    draw(p[0]);
    draw(firstFace ? p[1] : p[2]);
    draw(p[3]);
    if (controller >= 0 && controller < 4) {
        PRIM_SPR& o = mpWork->ownerIcons[controller];
        const STRUC_LAYOUT& at = lyt(s == 0 ? 185 : 193);
        o.pos[0][0] = at.x;
        o.pos[0][1] = at.y;
        draw(o);
    }
    draw(flash ? p[5] : p[6]);
    PRIM_SPR& m = p[7];
    const STRUC_LAYOUT& l = lyt(MOVE_ENTRIES[s][7]);
    const int x = l.x, y = l.y, wdt = l.dw, h = l.dh;
    // While flashing, five frames out of ten use the altered form and the other five the plain
    // one.
    if (flash && (klvwk.frame_count % 10) < 5) {
        // Converts corner and size to four corners once: u 100 with width 40 becomes 100 and 140.
        // A second pass would take a corner for the size, so the flag guards it until from_layout
        // restores the plain form.
        if (!(m.attr & SPR_FREE_POS)) {
            // the texture rectangle in the four-corner form
            const s16 u0 = m.uv[0][0], v0 = m.uv[0][1], u1 = s16(m.uv[0][0] + m.uv[1][0]), v1 = s16(m.uv[0][1] + m.uv[1][1]);
            const s16 uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
            std::memcpy(m.uv, uv, sizeof uv);
        }
        m.attr |= SPR_FREE_POS | SPR_FREE_UV;
        // The corners start at the right edge while the texture corners start at the left, which
        // mirrors the picture horizontally.
        const s16 pos[4][2] = {{s16(x + wdt), s16(y)}, {s16(x), s16(y)}, {s16(x), s16(y + h)}, {s16(x + wdt), s16(y + h)}};
        std::memcpy(m.pos, pos, sizeof pos);
    } else {
        from_layout(m, MOVE_ENTRIES[s][7], MOVE_PAGES[s][7], MOVE_LAYERS[7]);
    }
    draw(m);
}

void match_disp_as_point(int index, int kind, const float* pos) {
    using namespace ASSIST;
    if (mpWork == nullptr || GUI::g_Work.layout == nullptr || pos == nullptr) return;
    static const std::initializer_list<int> KINDS[6] = {{0}, {2}, {0, 1}, {3}, {5}, {3, 4}};
    static const std::initializer_list<int> ALL = {0, 1, 2, 3, 4, 5};
    // A kind outside 0 to 5 draws all six sprites.
    const std::initializer_list<int>& which = kind >= 0 && kind < 6 ? KINDS[kind] : ALL;
    for (int i : which) {
        PRIM_SPR& p = mpWork->points[i];
        // The colour comes from the game parameters by index, with the top alpha bit forced on.
        p.col = u32(GameParam(206 + index)) | 0x80000000u;
        const STRUC_LAYOUT& at = lyt(POINT_AT[i]);
        // pos is already in sixteenths of a pixel, so the layout offset is scaled to match: an
        // entry at x 30 adds (30 - 28) * 16 = 32.
        p.pos[0][0] = s16(std::trunc(pos[0] + 16.0f * f32(at.x - 28)));
        p.pos[0][1] = s16(std::trunc(pos[1] + 16.0f * f32(at.y - 28)));
        draw(p);
    }
}
