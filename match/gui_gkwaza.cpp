// The keeper's special-move choice: a panel beside the keeper's side listing his keeper moves, the
// chosen row highlighted with a cursor, arrows that tell whether a choice lies above or below and
// play a transition when the choice moves, the user's button icons and a flame that bursts as the
// defending side mashes. The match asks for it every frame while the keeper chooses; it opens one
// Exec after the first request and closes on the first Exec without one. The keeper avatar's
// mashing prompt runs beside it during a special-move scene.
#include "match/gui_gkwaza.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/file.h"
#include "app/file_res.h"
#include "app/mess.h"
#include "app/nc6uty_sprt.h"
#include "app/work.h"
#include "library/wii_pad.h"
#include "chara/pchr.h"
#include "match/PlayerDef.h"
#include "match/gui.h"
#include "match/gui_parts.h"
#include "match/match_gui.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchply.h"

namespace GK_WAZA {

// Keeps a choice panel alive by requests that last one frame. match_disp_gk_waza draws the panel,
// then Loop takes in the new choice and sets requested; Exec opens or steps the panel, or closes
// it when no request came, and then clears the request. open finds out which moves the keeper has
// and can pay for, and choose turns the choice into rows, frames, cursor and texts. Choice 0 is a
// fixed entry, 1 to 3 are the move rows, 4 is the fused move and -1 means none yet. Init also sets
// up the separate two-slot player behind the avatar functions.
WORK* gpGK_Waza_Work = nullptr;

namespace {

constexpr int WORK_AREA = MEMAREA_GWORK, WORK_TAG = 20;
constexpr int SPRITE_SET = 1451;
// Slot 0 is loaded with the sprite set, so its entry is unused. Slots 6 to 8 share one file, which
// lets the same frame stand at three places at once.
constexpr int FILES[SLOT_NUM] = {0,     33643, 33644, 33645, 33642, 33655, 33654, 33654, 33654,
                                 33647, 33646, 33651, 33652, 33653, 33648, 33649, 33650};
enum : int {
    S_BASE = 0, S_ROW1 = 1, S_ROW2 = 2, S_ROW3 = 3, S_LIST = 4, S_CURSOR = 5, S_FRAME1 = 6, S_FRAME2 = 7, S_FRAME3 = 8,
    S_BURST = 9, S_FLAME = 10, S_DOWN = 11, S_DOWN_MOVE = 12, S_DOWN_NONE = 13, S_UP = 14, S_UP_MOVE = 15, S_UP_NONE = 16,
};
constexpr int OT_PANEL = 0x1016, OT_BACK = 0x1002, OT_TEXT = 0x1018;
constexpr u32 LOOP = 0x48, ONCE = 0x40, MIRROR = 0x1000;
// Layout entries of the main GUI layout.
enum : int {
    // A text box lies three entries after the row it belongs to: 300 and 303, 296 and 299, 292 and
    // 295, 307 and 310.
    L_FLAME = 286, L_UP = 288, L_DOWN_FUSED = 289, L_UP_NONE = 290, L_DOWN = 291, L_ROW3 = 292, L_BOX3 = 295,
    L_ROW2 = 296, L_BOX2 = 299, L_ROW1 = 300, L_BOX1 = 303, L_FLAME_NOMOVE = 306, L_FRAME_NOMOVE = 307,
    L_BOX_NOMOVE = 310,
};
constexpr int TEXT_SIZE = 75;
constexpr u32 HIGHLIGHT = 0x807e5d02;
constexpr int MESS_FIXED = 5761;
constexpr const char* PREFIX = "#W#I1#=";
constexpr size_t WAZ_SCENE_SIZE = 100;  // the move's scene record
constexpr const char* PREFIX_COST = "#W#I1#c222#=";

WORK& w() { return *gpGK_Waza_Work; }
const STRUC_LAYOUT* lyt(int row) { return GUI::g_Work.layout != nullptr ? &GUI::g_Work.layout[row] : nullptr; }
long lx(int row) { return lyt(row) ? s16(lyt(row)->x) : 0; }
long ly(int row) { return lyt(row) ? s16(lyt(row)->y) : 0; }

// A negative row plays the slot without an offset, and a missing layout gives 0, 0 as well. A
// nonzero side adds MIRROR, so k.side must be set before anything is played; Loop stores it before
// Exec can open the panel.
void play(int slot, int ot, int row, u32 flags, SpriteAnimationCallback* cb) {
    w().player->PlaySsa(slot, ot, row >= 0 ? lx(row) : 0, row >= 0 ? ly(row) : 0, flags | (w().side ? MIRROR : 0), cb);
}
void end(std::initializer_list<int> slots) {
    for (int s : slots) w().player->EndSsa(s);
}
// A slot runs while the player plays it and its ended flag is clear.
bool running(int slot) {
    const u32 f = w().player->SlotFlags(slot);
    return f != 0 && !(f & SSA_END);
}

// A move's name, from its scene record: the awakened one when the move is awakened and has one.
const char* move_name(int move, bool awake) {
    // Move 0 and numbers outside the table give an empty name, so the result can go straight to
    // compose.
    if (app_wk.waza_tbl == nullptr || move <= 0 || move >= app_wk.waza_num) return "";
    // Records are 100 bytes each, with big-endian message numbers at 8 and 16. Move 12 starts at
    // byte 1200, has its name number at 1208 and its awakened one at 1216; an awakened number
    // below 1 falls back to the normal name.
    const u8* d = app_wk.waza_tbl + WAZ_SCENE_SIZE * size_t(move);
    const s32 awoken = s32(get_be32(d + 16));
    const char* m = MESSGet(1, awake && awoken >= 1 ? awoken : s32(get_be32(d + 8)));
    return m != nullptr ? m : "";
}
// Prints off screen for the width alone. open and choose store widths once per choice, so Draw
// needn't measure on each frame.
int measure(const char* text) { return disp_zen(text, -2000, -2000, TEXT_SIZE); }
void compose(char* out, const char* prefix, const char* name) { std::snprintf(out, TEXT_LEN, "%s%s", prefix, name); }

// 1. Opening: the keeper's moves, what they cost, and the panel.
void open() {
    WORK& k = w();
    // The panel knows the side of the screen, but the keeper and his moves are looked up by team.
    const int team = MM_getUiTm(u8(k.side));
    _PWORK* keeper = get_gk_pw(u8(team));
    const PLAYER_DEF* def = keeper != nullptr ? GetPLYIDToPlayerEntryTeam(keeper->ply_id, team) : nullptr;
    // Both start as true and are cleared by the first move that disproves them. A move that can't
    // be paid for clears noMove but not noneUsable, so it is listed without being offered as a
    // choice.
    k.noMove = 1;
    k.noneUsable = 1;
    // moveState is 0 for a usable move, 1 where the player has no move in this place, 2 where its
    // cost is not covered and 3 where he has one but no move number came back. choice_above
    // accepts only 0, and choose writes 2 with its own prefix.
    for (int j = 0; j < 3; j++) {
        k.moveId[j] = keeper != nullptr ? MP_getWazaId(u8(keeper->ply_no % MI_PLAYERS), 3, j) : 0;
        k.awake[j] = keeper != nullptr && isAwakeWaza(keeper, k.moveId[j]) ? 1 : 0;
        if (keeper != nullptr && GetPLYIDToWazID(keeper->ply_id, team, j, 3) >= 1) {
            if (k.moveId[j] >= 1) {
                const bool paid = MI_chkGenkiPoint(keeper, k.moveId[j]);
                k.moveState[j] = paid ? 0 : 2;
                if (paid) k.noneUsable = 0;
                k.noMove = 0;
            } else {
                k.moveState[j] = 3;
            }
        } else {
            k.moveState[j] = 1;
        }
    }
    k.noFused = 1;
    k.fusedMove = 0;
    if (def != nullptr) {
        // A non-null def implies a non-null keeper, so keeper needs no test of its own here.
        const u32 f = def->flags;
        const int fused = GetCorvalenWazaKeeper(keeper->ply_id);
        // The fused move needs the first flag set, the other two clear and a move number of at
        // least 1. It counts as a move for noMove but leaves noneUsable alone, so choice_above has
        // to look at noFused separately.
        if ((f & 0x00100000u) && !(f & 0x00800000u) && !(f & 0x00200000u) && fused >= 1) {
            k.fusedMove = fused;
            k.noFused = 0;
            k.noMove = 0;
        }
    }
    play(S_BASE, OT_BACK, -1, LOOP, nullptr);
    if (!k.noMove) play(S_LIST, OT_PANEL, -1, LOOP, k.setCallback);
    play(S_CURSOR, OT_PANEL, -1, LOOP, k.setCallback);
    play(S_FLAME, OT_BACK, k.noMove ? L_FLAME_NOMOVE : L_FLAME, LOOP, k.fireCallback);
    k.open = 1;
    // -2 means the steady arrow is still to be picked, -1 that it is playing and 1 that a
    // transition is running. Loop picks both arrows once a choice is known.
    k.upState = k.downState = -2;
}

// Loop step 1: the choice moved.
void choose(int kind) {
    WORK& k = w();
    // The first choice after opening comes from -1 and gets no transition. Later a higher number
    // moves up: from 1 to 2 plays the upper arrow's transition and sets the lower arrow to -2, so
    // Loop picks it again for the new choice in the same call.
    if (k.kind >= 0) {
        if (k.kind < kind) {
            play(S_UP_MOVE, OT_PANEL, L_UP, ONCE, nullptr);
            end({S_UP, S_UP_NONE});
            k.upState = 1, k.downState = -2;
        } else {
            play(S_DOWN_MOVE, OT_PANEL, kind == 4 ? L_DOWN_FUSED : L_DOWN, ONCE, nullptr);
            end({S_DOWN, S_DOWN_NONE});
            k.downState = 1, k.upState = -2;
        }
    }
    k.kind = s8(kind);
    // Everything that depends on the choice is ended first, because a lower choice needs fewer
    // slots: going from 3 to 1 must drop S_ROW2 and S_ROW3.
    end({S_ROW1, S_ROW2, S_ROW3, S_FRAME1, S_FRAME2, S_FRAME3});
    if (kind == 4) {
        for (int s : {S_ROW1, S_ROW2, S_ROW3}) play(s, OT_PANEL, -1, LOOP, nullptr);
        play(S_FRAME3, OT_PANEL, L_ROW3, LOOP, k.setCallback);
    } else if (kind >= 1) {
        // Row slots are played up to the choice, so choice 2 plays S_ROW1 and S_ROW2, while the
        // three frames stand for any of the choices 1 to 3.
        play(S_ROW1, OT_PANEL, -1, LOOP, nullptr);
        if (kind >= 2) play(S_ROW2, OT_PANEL, -1, LOOP, nullptr);
        if (kind >= 3) play(S_ROW3, OT_PANEL, -1, LOOP, nullptr);
        play(S_FRAME1, OT_PANEL, L_ROW1, LOOP, k.setCallback);
        play(S_FRAME2, OT_PANEL, L_ROW2, LOOP, k.setCallback);
        play(S_FRAME3, OT_PANEL, L_ROW3, LOOP, k.setCallback);
    } else {
        play(S_FRAME1, OT_PANEL, k.noMove ? L_FRAME_NOMOVE : L_ROW1, LOOP, k.setCallback);
    }
    const int at = kind == 4 ? L_ROW3 : k.noMove ? L_FRAME_NOMOVE : kind < 2 ? L_ROW1 : kind == 2 ? L_ROW2 : L_ROW3;
    // The cursor has been looping since open, so it is only moved, not restarted.
    k.player->SSA_SetOffset(S_CURSOR, lx(at), ly(at));
    // The row texts; a move whose GP cost is not covered is greyed.
    for (int j = 0; j < 3; j++) {
        // Text 0 is the fixed entry, so move j sits at j + 1. A width of 0 makes Draw skip a row
        // without a move.
        k.textWidth[j + 1] = 0;
        if (k.moveId[j] < 1) continue;
        compose(k.text[j + 1], k.moveState[j] == 2 ? PREFIX_COST : PREFIX, move_name(k.moveId[j], k.awake[j] != 0));
        k.textWidth[j + 1] = measure(k.text[j + 1]);
    }
    if (k.fusedMove >= 1) {
        compose(k.fusedText, PREFIX, move_name(k.fusedMove, false));
        k.fusedWidth = measure(k.fusedText);
    }
    const char* fixed = MESSGet(1, MESS_FIXED);
    compose(k.text[0], PREFIX, fixed != nullptr ? fixed : "");
    k.textWidth[0] = measure(k.text[0]);
}

// Whether a further choice lies above the current one.
bool choice_above() {
    // Choice 4 is the top. With no usable move, the fused one can be reached from choice 0 alone.
    const WORK& k = w();
    if (k.kind == 4) return false;
    if (k.noneUsable) return k.kind == 0 && !k.noFused;
    if (k.kind == 0) return !k.noFused || k.moveState[0] == 0 || k.moveState[1] == 0 || k.moveState[2] == 0;
    if (!k.noFused) return true;
    // Row kind + 1 has index kind, so this starts just above the current row. At choice 1 with
    // states 0, 2, 0 the second row is passed over and the third still makes it true; at choice 3
    // nothing is left to look at.
    for (int j = k.kind; j < 3; j++)
        if (k.moveState[j] == 0) return true;
    return false;
}

void text_in(const char* text, int width, int box, bool highlight) {
    // The text is centred by its stored width: 140 wide in a box of 200 starts 30 in from the
    // box's left edge.
    const STRUC_LAYOUT* b = lyt(box);
    if (b == nullptr) return;
    if (highlight) ZENSetCArgb(HIGHLIGHT);
    disp_zen_ot(text, s16(b->x) + (s16(b->w) - width) / 2, s16(b->y), TEXT_SIZE, OT_TEXT);
}

}  // namespace

CSetCallback::~CSetCallback() {}
CFireCallback::~CFireCallback() {}

int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32, PRIM_SPR* prim) {
    if (ud == nullptr || prim == nullptr || gpGK_Waza_Work == nullptr) return 0;
    const WORK& k = w();
    const s32 id = ud->lRect[0];
    const KLV_TEXCUT* cuts = GUI::g_Work.cutResult;
    switch (id) {
    case 10:
    case 20:
    case 50:
        // Choice 4 keeps part 50 and rejects 10 and 20; choices 1 to 3 do the reverse, and choice
        // 0 rejects all three. A kept part goes one layer up.
        if (k.kind == 4) {
            if (id != 50) return 1;
            prim->layer++;
            return 0;
        }
        if (k.kind >= 1) {
            if (id == 50) return 1;
            prim->layer++;
            // The two parts show different cells for the same choice: at choice 2, part 10 takes
            // cell 32 and part 20 takes cell 37.
            if (cuts != nullptr) set_tcut_to_uv2(&cuts[(id == 10 ? 30 : 35) + k.kind], prim, 2);
            return 0;
        }
        return 1;
    case 200:
    case 210: {
        // Parts 200 and 210 are alternatives, and the user's controller extension decides which of
        // them stays. Extension 2 also changes the cell of part 210.
        if (k.user >= 4) return 1;
        const int ext = wiiConGetExtension(k.user);
        const bool attached = ext == 1 || ext == 2;  // a connected controller with an extension
        if (id != (attached ? 210 : 200)) return 1;
        if (ext == 2 && cuts != nullptr) set_tcut_to_uv2(&cuts[84], prim, 2);
        return 0;
    }
    default:
        return 0;
    }
}

// The flame's quad becomes a rectangle of the player's scale about the quad's centre.
int CFireCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR* prim) {
    if (prim == nullptr || gpGK_Waza_Work == nullptr) return 0;
    // Reads the prim as four corners and writes it back as a corner and a size, which is why both
    // free flags are cleared. With left edge 40, width 100 and scale 1.5 the centre is 90, the new
    // width 150 and the new left edge 15. The texture size is worked out before uv is overwritten,
    // since the two forms share the same fields.
    const f32 s = w().scale;
    const s32 wd = prim->pos[3][0] - prim->pos[0][0], ht = prim->pos[1][1] - prim->pos[0][1];
    const s32 cx = prim->pos[0][0] + wd / 2, cy = prim->pos[0][1] + ht / 2;
    const s32 sw = s32(f32(wd) * s), sh = s32(f32(ht) * s);
    const s16 u = prim->uv[0][0], v = prim->uv[0][1], uw = s16(prim->uv[3][0] - u), vh = s16(prim->uv[1][1] - v);
    prim->attr &= ~(SPR_FREE_UV | SPR_FREE_POS);
    prim->pos[0][0] = s16(cx - sw / 2), prim->pos[0][1] = s16(cy - sh / 2);
    prim->pos[1][0] = s16(sw), prim->pos[1][1] = s16(sh);
    prim->uv[0][0] = u, prim->uv[0][1] = v, prim->uv[1][0] = uw, prim->uv[1][1] = vh;
    return 0;
}

void Init() {
    // The pointer stays null until all four blocks have been obtained and set up. The panel's
    // other functions test it, so after a failed allocation they do nothing.
    gpGK_Waza_Work = nullptr;
    void* p = MEMAlloc(sizeof(WORK), 16, WORK_AREA, WORK_TAG);
    void* pl = MEMAlloc(sizeof(CSprAnim), 16, WORK_AREA, WORK_TAG);
    void* cb = MEMAlloc(sizeof(CSetCallback), 4, WORK_AREA, WORK_TAG);
    void* fc = MEMAlloc(sizeof(CFireCallback), 4, WORK_AREA, WORK_TAG);
    if (p == nullptr || pl == nullptr || cb == nullptr || fc == nullptr) return;
    std::memset(p, 0, sizeof(WORK));
    WORK& k = *static_cast<WORK*>(p);
    k.player = new (pl) CSprAnim;
    k.setCallback = new (cb) CSetCallback;
    k.fireCallback = new (fc) CFireCallback;
    k.player->SSA_alloc(SLOT_NUM);
    SSALoadSet2(k.player, S_BASE, SPRITE_SET);
    for (int s = 1; s < SLOT_NUM; s++) SSALoadSub(k.player, s, FILES[s]);
    k.scale = 1.0f;
    k.kind = -1;
    k.upState = k.downState = -2;
    gpGK_Waza_Work = &k;
    // The avatar's prompt and hit, on the same pages.
    new (&GK_AVATAR::mSs3) CSprAnim;
    GK_AVATAR::mSs3.SSA_alloc(2);
    SSALoadSet2(&GK_AVATAR::mSs3, 1, 1484);
    SSALoadSub(&GK_AVATAR::mSs3, 0, 33675);
}

void Exec() {
    if (gpGK_Waza_Work == nullptr) return;
    WORK& k = w();
    // 1.
    if (k.requested && !k.open) open();
    // 2.
    if (k.requested) k.player->Exec(GUI_FRAME_STEP, 0);
    // 3.
    if (!k.requested && k.open) {
        end({S_BASE, S_LIST, S_FRAME1, S_FRAME2, S_FRAME3, S_CURSOR, S_ROW1, S_ROW2, S_ROW3, S_FLAME, S_BURST,
             S_DOWN_NONE, S_DOWN_MOVE, S_DOWN, S_UP_NONE, S_UP_MOVE, S_UP});
        k.upState = k.downState = -2;
        k.open = 0;
        k.kind = -1;
    }
    // 4.
    k.requested = 0;
}

void Loop(int kind, int side, int user, float) {
    if (gpGK_Waza_Work == nullptr) return;
    WORK& k = w();
    // The first request comes before Exec has opened the panel, so the choice isn't taken until
    // the next call.
    if (k.open) {
        // 1.
        if (kind != k.kind) choose(kind);
        // 2.
        if (k.upState >= 1 && !running(S_UP_MOVE)) {
            end({S_UP_MOVE});
            // Both arrows are picked afresh after a transition, as the new choice may have changed
            // what lies on either side.
            k.upState = k.downState = -2;
        }
        if (k.downState >= 1 && !running(S_DOWN_MOVE)) {
            end({S_DOWN_MOVE});
            k.upState = k.downState = -2;
        }
        // With no moves there is nothing to step through, so no arrow is shown.
        const bool arrows = !k.noMove || k.kind == 4;
        // 3.
        if (k.upState == -2 && arrows) {
            const bool above = choice_above();
            // The opposite steady arrow is ended before this one starts, or both would show in the
            // same place. Setting -1 afterwards keeps it from being started again on each call.
            end({above ? S_UP_NONE : S_UP});
            play(above ? S_UP : S_UP_NONE, OT_PANEL, k.kind == 0 ? L_UP_NONE : L_UP, LOOP, nullptr);
            k.upState = -1;
        }
        // 4.
        if (k.downState == -2 && arrows) {
            // Choice 0 is the lowest, so any other has something below it.
            const bool below = k.kind >= 1;
            end({below ? S_DOWN_NONE : S_DOWN});
            play(below ? S_DOWN : S_DOWN_NONE, OT_PANEL, k.kind == 4 ? L_DOWN_FUSED : L_DOWN, LOOP, nullptr);
            k.downState = -1;
        }
    }
    // 5.
    k.scale = 1.0f;
    // open and play read these in the following Exec. requested has to be set again on each frame,
    // because Exec clears it at its end.
    k.side = s8(side);
    k.user = s8(user);
    k.requested = 1;
}

void Draw() {
    if (gpGK_Waza_Work == nullptr || !w().open) return;
    WORK& k = w();
    k.player->Draw();
    // The order matters: the fused move shares the third row's box and hides the other texts, and
    // a keeper without moves has just the fixed entry, in a box of its own.
    if (k.kind == 4) {
        text_in(k.fusedText, k.fusedWidth, L_BOX3, true);
    } else if (k.noMove) {
        text_in(k.text[0], k.textWidth[0], L_BOX_NOMOVE, true);
    } else if (k.kind == 0) {
        text_in(k.text[0], k.textWidth[0], L_BOX1, true);
    } else if (k.kind >= 1) {
        static const int boxes[3] = {L_BOX1, L_BOX2, L_BOX3};
        // From choice 1 on, all rows with a text are shown and the chosen one alone is
        // highlighted.
        for (int e = 1; e <= 3; e++)
            if (k.textWidth[e] > 0) text_in(k.text[e], k.textWidth[e], boxes[e - 1], e == k.kind);
    }
}

void Forget() {
    gpGK_Waza_Work = nullptr;
    new (&GK_AVATAR::mSs3) CSprAnim;  // its slots lived in the work pool
}

}  // namespace GK_WAZA

namespace GK_AVATAR {
// This global exists before Init and after Forget without any parts, so the match functions below
// test HasParts before using it.
CSprAnim mSs3;
}  // namespace GK_AVATAR

void match_disp_gk_waza(int kind, int side, int user, float ignored) {
    // Drawing comes first, so it shows what the last Exec prepared; changes made by Loop appear on
    // the next frame.
    GK_WAZA::Draw();
    GK_WAZA::Loop(kind, side, user, ignored);
}

void match_disp_gk_waza_ef() {
    using namespace GK_WAZA;
    if (gpGK_Waza_Work == nullptr) return;
    // The burst uses the flame's position and callback, so the two stay aligned with or without
    // moves.
    play(S_BURST, OT_BACK, w().noMove ? L_FLAME_NOMOVE : L_FLAME, ONCE, w().fireCallback);
}

// Slot 1 loops until it is stopped, while slot 0 plays once over it for each hit; both have to be
// ended when the prompt stops.
void match_start_gk_avatar() {
    if (GK_AVATAR::mSs3.HasParts()) GK_AVATAR::mSs3.PlaySsa(1, 0x1016, 0, 0, 0x48, nullptr);
}
void match_disp_gk_avatar_ef() {
    if (GK_AVATAR::mSs3.HasParts()) GK_AVATAR::mSs3.PlaySsa(0, 0x1016, 0, 0, 0x40, nullptr);
}
void match_exec_gk_avatar() {
    if (GK_AVATAR::mSs3.HasParts()) GK_AVATAR::mSs3.Exec(GUI_FRAME_STEP, 0);
}
void match_disp_gk_avatar() {
    if (GK_AVATAR::mSs3.HasParts()) GK_AVATAR::mSs3.Draw();
}
void match_stop_gk_avatar() {
    if (!GK_AVATAR::mSs3.HasParts()) return;
    GK_AVATAR::mSs3.EndSsa(0);
    GK_AVATAR::mSs3.EndSsa(1);
}
