// The training HUD's sprite players: a slot table per player (data, layer, loop, the slot that
// follows) and the start panel, triathlon overview, help line and pop-up players.
#include <cstdio>
#include <cstring>

#include "app/file.h"
#include "app/master.h"
#include "app/mess.h"
#include "app/sound.h"
#include "app/work.h"
#include "library/klv_pspr.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/wii_sound.h"
#include "match/gui_hooks.h"
#include "training/tkSubCls.h"
#include "ui/UtilityKit.h"

// The result players' frame text (built with the result screen): text in a part's frame.
void disp_waku_zen(const char* text, long x, long y, const SSAL_PARTS* part, int style, int layer);

namespace {

cSSA::SSA_TBL st_tbl[4] = {{0, 0, 0, 0}, {1620, 0x3, 2, 4112}, {33811, 0x5, 0, 4112}, {33812, 0x1, 0, 4112}};
cSSA::SSA_TBL to_tbl[7] = {{0, 0, 0, 0},          {1623, 0x3, 2, 4112},  {33814, 0x5, 0, 4112}, {33815, 0x1, 0, 4112},
                           {33816, 0x3, 5, 4112}, {33817, 0x5, 0, 4112}, {33818, 0x1, 0, 4112}};
cSSA::SSA_TBL he_tbl[4] = {{0, 0, 0, 0}, {1617, 0x3, 2, 4113}, {33808, 0x5, 0, 4113}, {33809, 0x1, 0, 4113}};
// Slots 1 to 4 are one pop-up per participant, with slots 2 to 4 sharing a label. Slots 9 and 13
// both continue into slot 10.
cSSA::SSA_TBL tr_tbl[18] = {{0, 0, 0, 0},           {1603, 0x1, 0, 4109},  {33793, 0x1, 0, 4109},  {33793, 0x1, 0, 4109},
                            {33793, 0x1, 0, 4109},  {33794, 0x3, 6, 4109}, {33795, 0x5, 0, 4109},  {33796, 0x1, 0, 4109},
                            {33797, 0x1, 0, 4109},  {33798, 0x3, 10, 4109}, {33799, 0x5, 0, 4109}, {33800, 0x1, 0, 4109},
                            {33801, 0x1, 0, 4109},  {33802, 0x3, 10, 4109}, {33803, 0x1, 0, 4109}, {33804, 0x0, 0, 4109},
                            {33805, 0x0, 0, 4109},  {33806, 0x0, 0, 4109}};

constexpr int kLetterName = 4321, kRuleFirst = 4332, kRuleSpecial = 4331, kGameName = 4312;
constexpr int kPointText = 7532, kHelpWide = 7530;
constexpr int kHelpScale = 750;
constexpr int kDigitCut = 55, kDigitPage = 136;

bool is(const SSAL_PARTS* part, const char* name) { return trPartIs(part, name); }

}  // namespace

// A null part matches no name, so callers need not test it first.
bool trPartIs(const SSAL_PARTS* part, const char* name) { return part != nullptr && std::strcmp(part->szName, name) == 0; }

void trMovePrim(PRIM_SPR* prim, long dx, long dy) {
    // Shifts all the position entries by the same amount, which keeps the shape. The sum is
    // narrowed to 16 bits, so it has to stay within that range.
    for (auto& p : prim->pos) p[0] = s16(p[0] + dx), p[1] = s16(p[1] + dy);
}

cSSA::~cSSA() = default;

void cSSA::set_cssa_work(int n, signed char* running, unsigned long* times, SSA_TBL* table) {
    // Just the pointers are kept. The arrays belong to the derived player, must hold n entries and
    // must live as long as it does.
    num = n, run = running, times_ = times, tbl = table;
}

// A slot that is already running is left alone and not restarted; to play it from the beginning,
// end it with end2 first.
void cSSA::start(int slot, unsigned long flags) {
    if (slot <= 0 || slot >= num || run[slot]) return;
    unsigned long f = flags | SSA_WIDE;
    if (tbl[slot].flags & TBL_LOOP) f |= SSA_LOOP;
    if (tbl[slot].flags & (TBL_CHAIN | TBL_KEEP)) f |= SSA_WIDE | SSA_KEEP;
    spr.PlaySsa(slot, tbl[slot].ot, 0, 0, f, this);
    run[slot] = 1;
    times_[slot] = 0;
}

bool cSSA::is_run() const {
    for (int s = 1; s < num; s++)
        if (run[s]) return true;
    return false;
}

// Both bounds are inclusive and are clipped to the valid slots. Unlike the natural end handled in
// exec, stopping a slot here does not start its follower.
void cSSA::end2(int first, int last) {
    for (int s = first; s <= last && s < num; s++) {
        if (s <= 0 || !run[s]) continue;
        spr.EndSsa(s);
        run[s] = 0;
    }
}

// One frame of the player: advance the animations, draw the running slots in ascending order, then
// count times and hand ended slots over to their followers. The return value tells whether
// anything still runs.
bool cSSA::exec() {
    if (num <= 0) return false;
    // 1.
    if (spr.pstData == nullptr || !spr.HasParts()) {
        // With no data loaded the running marks are dropped, so that is_run does not report slots
        // that can no longer end.
        for (int s = 0; s < num; s++) run[s] = 0;
        return false;
    }
    // 2.
    spr.Exec(klvwk.frame_step, 0);
    // 3. the draw pass
    for (int s = 1; s < num; s++) {
        if (!run[s]) continue;
        // A slot the player has already let go is unmarked before drawing. The update pass then
        // passes over it, so its follower is not started.
        if (spr.SlotFlags(s) == 0) {
            run[s] = 0;
            continue;
        }
        // The callbacks identify their slot through drawing, so it has to be set before SSA_Draw.
        drawing = s;
        // The flag is global, so it is raised for this one draw and lowered straight after;
        // otherwise it would carry over to slots that want no callback.
        g_ssaCallbackNeed_f = (tbl[s].flags & TBL_CALLBACK) ? 1 : 0;
        spr.SSA_Draw(s);
        g_ssaCallbackNeed_f = 0;
    }
    // 4. the update pass: an in animation starts its loop in the same pass
    for (int s = 1; s < num; s++) {
        if (!run[s]) continue;
        const u32 f = spr.SlotFlags(s);
        if (f != 0 && (f & (SSA_START | SSA_PLAY)) && !(f & SSA_END)) {
            times_[s] += u32(klvwk.frame_step);
            continue;
        }
        // A slot that has ended without the chain flag, but still has its player flags, keeps its
        // running mark until end2 is called.
        if (f == 0 || (tbl[s].flags & TBL_CHAIN)) {
            spr.EndSsa(s);
            run[s] = 0;
            // A follower with a higher number is still visited by this loop, while a lower one,
            // such as 10 after 13 in the pop-up table, waits for the next call.
            if ((tbl[s].flags & TBL_CHAIN) && tbl[s].next > 0) start(tbl[s].next, 0);
        }
    }
    return is_run();
}

void cSSA::set_tcut_to_uv4(const KLV_TEXCUT* cut, PRIM_SPR* prim, signed char flip, short page) {
    // One texel in from each edge, in 1/16 texel (the rectangle form: corner and size).
    const int x = cut->u, y = cut->v, w = cut->w, h = cut->h;
    const int left = (x + 1) * 16, right = (x + w - 1) * 16, top = (y + 1) * 16, bottom = (y + h - 1) * 16;
    // uv[0] is the starting corner and uv[1] the size, so a flip starts at the far edge with a
    // negative size. For u 0 and width 36 the edges are 16 and 560: unflipped gives 16 with size
    // 544, flipped gives 560 with size -544.
    prim->uv[0][0] = s16(flip & 1 ? right : left);
    prim->uv[0][1] = s16(flip & 2 ? bottom : top);
    prim->uv[1][0] = s16(flip & 1 ? left - right : right - left);
    prim->uv[1][1] = s16(flip & 2 ? top - bottom : bottom - top);
    // Page 0 means that the part keeps the texture page it came with.
    if (page != 0) prim->tex = page;
}

void cSSA::load_tbl(tkSubCls* g) {
    // num and tbl must already be set by set_cssa_work, and the table needs at least one row after
    // the filler.
    game = g;
    spr.SSA_alloc(num);
    SSALoadSet2(&spr, 1, tbl[1].label);
    for (int s = 2; s < num; s++) SSALoadSub(&spr, s, tbl[s].label);
}

// ---- Start panel ----
void cSSA_ST::load_init(tkSubCls* g) {
    set_cssa_work(4, run_, t_, st_tbl);
    load_tbl(g);
    TEXLoad(30483, 160);
    TEXLoad(30482, 161);
    // The picture depends on the game: game 3 loads label 30374. Page 162 is the same for all of
    // them, so the assignments below do not change.
    TEXLoad(30371 + g->game, 162);
    spr.SSA_set_DirectUseTextureMax(3);
    spr.SSA_set_DirectUseTextureIdx(0, 160);
    spr.SSA_set_DirectUseTextureIdx(1, 161);
    spr.SSA_set_DirectUseTextureIdx(2, 162);
}

int cSSA_ST::CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR* prim) {
    if (prim == nullptr) return 1;
    // A part with this user flag carries a sound name instead of a picture change. The part comes
    // back on successive frames, so the name is compared with the last one and played just when it
    // differs. An unknown name gives a negative id and stays silent.
    if (ud != nullptr && (ud->lFlags & 0x400)) {
        if (std::strncmp(ud->szText, last_se, sizeof last_se) != 0) {
            std::memcpy(last_se, ud->szText, sizeof last_se - 1);
            last_se[sizeof last_se - 1] = 0;
            trLog("SSA SE [%s] loop_cnt=%d\n", last_se, int(game->frame));
            const int id = wiiSndGetNameToID(last_se);
            if (id >= 0) klvSePlay(id, 128, 128);
        }
        return 0;
    }
    char text[512];
    if (is(part, "letter_pos_1")) {
        std::snprintf(text, sizeof text, "#I1#=%s", MESSGet(2, kLetterName + game->game));
        disp_waku_zen(text, x, y, part, 0, tbl[drawing].ot);
        return 1;
    }
    if (is(part, "letter_pos_2")) {
        // Game 0 has a second rule text for its special form, stored directly before the regular
        // ones.
        const int id = game->game == 0 && game->special ? kRuleSpecial : kRuleFirst + game->game;
        const char* rule = MESSGet(2, id);
        long ly = y;
        // Shows at most eight lines and stops at the first empty one, so a blank line inside the
        // rule text would end it. Lines are 24 pixels apart: the third is drawn at y + 768.
        for (int n = 0; n < 8; n++) {
            char line[256];
            str_get_1line(rule, n, line, sizeof line);
            if (line[0] == 0) break;
            // Every line is drawn by a separate call, so the control prefix has to be repeated for
            // each.
            std::snprintf(text, sizeof text, "#I1#=%s", line);
            disp_waku_zen(text, x, ly, part, 0, tbl[drawing].ot);
            ly += 24 * 16;
        }
        return 1;
    }
    return 0;
}

// ---- Triathlon overview ----
void cSSA_TO::load_init(tkSubCls* g) {
    set_cssa_work(7, run_, t_, to_tbl);
    const be<s32>* list = TEXListGet(to_tbl[1].label);
    int page = 169;
    // The list's first label is the set's sprite file; its textures follow.
    for (int k = 1; list != nullptr && list[0] != 0 && list[k] != 0; k++)
        if (TEXGetTPageToFlab(list[k]) < 0) TEXLoad(list[k], page++);
    load_tbl(g);
}

int cSSA_TO::CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA*, long x, long y, f32, PRIM_SPR* prim) {
    if (prim == nullptr) return 1;
    char text[256];
    const int layer = tbl[drawing].ot;
    // Slots 1 to 3 are the entry, loop and exit of the list of the three games, and slots 4 to 6
    // those of the points panel. The text must be supplied in all three phases or it would vanish
    // during one of them.
    if (drawing >= 1 && drawing <= 3) {
        static const char* const heads[3] = {"sysfont_1st", "sysfont_2nd", "sysfont_3rd"};
        static const char* const names[3] = {"sysfont_MG_pos_1st", "sysfont_MG_pos_2nd", "sysfont_MG_pos_3rd"};
        static const char* const nums[3] = {"#I1#=\x82\x50:", "#I1#=\x82\x51:", "#I1#=\x82\x52:"};
        for (int i = 0; i < 3; i++) {
            if (is(part, heads[i])) {
                disp_waku_zen(nums[i], x, y, part, 2, layer);
                return 1;
            }
            if (is(part, names[i])) {
                std::snprintf(text, sizeof text, "#I1#=%s", MESSGet(2, kGameName + tkSubCls::g_tri_game_no[i]));
                disp_waku_zen(text, x, y, part, 1, layer);
                return 1;
            }
        }
    } else if (drawing >= 4 && drawing <= 6) {
        if (is(part, "tit_Point_pos")) {
            disp_waku_zen("#I1#=\x81\x83\x83\x7C\x83\x43\x83\x93\x83\x67\x81\x84", x, y, part, 0, layer);
            return 1;
        }
        if (is(part, "text_pos")) {
            std::snprintf(text, sizeof text, "#I1#=%s", MESSGet(2, kPointText));
            disp_waku_zen(text, x, y, part, 0, layer);
            return 1;
        }
    }
    return 0;
}

// ---- Help line ----
void cSSA_HE::load_init(tkSubCls* g) {
    set_cssa_work(4, run_, t_, he_tbl);
    load_tbl(g);
}

// Nothing but the Btn part leads to output, and even that is replaced by the text. mess is read on
// every draw, so tkSceneAnmExec sets it before it starts the slot.
int cSSA_HE::CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA*, long x, long y, f32, PRIM_SPR* prim) {
    if (prim == nullptr) return 1;
    if (!is(part, "Btn")) return 1;
    char text[512];
    std::snprintf(text, sizeof text, "%s%s%s", MESSGet(0, 4), MESSGet(0, 26), MESSGet(1, mess));
    // This one message starts 32 pixels further left (512 / 16) when the screen is not wide.
    if (!klvwk.wide && mess == kHelpWide) x -= 512;
    ZENSetOT(tbl[drawing].ot);
    disp_zenf(text, int(x), int(y), kHelpScale);
    return 1;
}

// ---- Bonus and combo pop-ups ----
void cSSA_TR::load_init(tkSubCls* g) {
    set_cssa_work(18, run_, t_, tr_tbl);
    load_tbl(g);
}

namespace {
void move_prim(PRIM_SPR* prim, long dx, long dy) { trMovePrim(prim, dx, dy); }
}  // namespace

int cSSA_TR::CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR* prim) {
    if (prim == nullptr) return 1;
    const int s = drawing;
    if (s >= 1 && s <= 4) {
        const int n = game->ply_num;
        // The positions for two, three and four participants lie one after another, at 74 to 75,
        // 76 to 78 and 79 to 82. Slot 2 with three participants reads 77.
        const int L = n == 2 ? 74 : n == 3 ? 76 : 79;
        long x0, y0, x1, y1;
        // Entry 105 is an offset common to all participants, added to the participant's own
        // position.
        game->hud_pos(105, &x0, &y0);
        game->hud_pos(L + s - 1, &x1, &y1);
        move_prim(prim, x0 + x1, y0 + y1);
        static const char* const kinds[3] = {"bonus_20", "bonus_50", "bonus_100"};
        // The sprite holds all three bonus pictures at once; the one matching this participant's
        // kind is drawn and the others are hidden.
        for (int k = 0; k < 3; k++)
            if (is(part, kinds[k])) return game->bonus_kind[s - 1] == k ? 0 : 1;
        return 0;
    }
    if (s >= 5 && s <= 8) {
        static const char* const names[4] = {"Bonus_1", "Bonus_2", "Bonus_3", "Bonus_4"};
        static const int values[4] = {15, 20, 25, 30};
        // As with the kinds above, one of the four pictures is kept, here by the bonus value
        // itself.
        for (int k = 0; k < 4; k++)
            if (is(part, names[k])) return bonus == values[k] ? 0 : 1;
        return 0;
    }
    if (s >= 9 && s <= 13) {
        // Slot 13 shows combo[1] until its time reaches 192 and combo[0] from then on, so the
        // number changes in the middle of the animation.
        const int count = s == 13 && time(13) < 192 ? combo[1] : combo[0];
        const KLV_TEXCUT* cuts = get_onm_tcut(0);
        auto digit = [&](int d) {
            if (cuts != nullptr) set_tcut_to_uv4(&cuts[kDigitCut + d], prim, 0, kDigitPage);
        };
        if (is(part, "Combo_1_pos")) {
            if (count > 9) return 1;
            digit(count);
            return 0;
        }
        if (is(part, "Combo_01_pos") || is(part, "Combo_10_pos")) {
            if (combo[0] < 10) return 1;
            // Combo_01_pos is the tens place and Combo_10_pos the units: a count of 27 puts 2 on
            // the first and 7 on the second.
            digit(is(part, "Combo_01_pos") ? (count / 10) % 10 : count % 10);
            return 0;
        }
        return 0;
    }
    if (s == 14) {
        long x, y;
        game->hud_pos(114 - idx14, &x, &y);
        move_prim(prim, x, y);
    }
    return 0;
}

void disp_waku_zen(const char* text, long x, long y, const SSAL_PARTS*, int, int layer) {
    ZENSetOT(layer);
    disp_zenf(text, UtilityKit::PartTextX(int(x), 16), int(y), 1000);
}

const char* str_get_1line(const char* text, int n, char* out, int size) {
    if (size <= 0) return text;
    out[0] = 0;
    if (text == nullptr) return text;
    const char* p = text;
    // Skip n lines.
    for (int line = 0; line < n; line++) {
        while (*p && !(p[0] == '#' && p[1] == 'n')) p += (u8(*p) >= 0x81 && u8(*p) <= 0x9F) || (u8(*p) >= 0xE0 && u8(*p) <= 0xFC) ? (p[1] ? 2 : 1) : 1;
        if (!*p) return p;
        // Steps over the two characters of the separator to the start of the next line.
        p += 2;
    }
    int o = 0;
    while (*p && !(p[0] == '#' && p[1] == 'n')) {
        // Lead bytes of two-byte Shift-JIS characters take the next byte with them. A lead byte
        // directly before the terminator counts as one, so the pointer cannot run past the end of
        // the text.
        const bool two = ((u8(*p) >= 0x81 && u8(*p) <= 0x9F) || (u8(*p) >= 0xE0 && u8(*p) <= 0xFC)) && p[1] != 0;
        const int len = two ? 2 : 1;
        // One byte is reserved for the terminator: a buffer of 256 takes up to 255 bytes of text.
        if (o + len > size - 1) break;  // cut on a character boundary
        for (int i = 0; i < len; i++) out[o++] = p[i];
        p += len;
    }
    out[o] = 0;
    return p;
}
