// The training result screen's sprite players: the result screen (face windows, score digits, gain
// and record banners, the medal's entry, versus and triathlon ranks), the title bar, the help bar
// and the opening's two bands.
#include <cstdio>
#include <cstring>

#include "app/debug.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/master.h"
#include "app/mess.h"
#include "app/sound.h"
#include "app/work.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "match/PlayerDef.h"
#include "match/gui_hooks.h"
#include "training/tkSubCls.h"

namespace {

// Each row gives a file label, flag bits, the slot that exec starts when this one has ended under
// the chain flag, and the draw layer. Row 0 is a filler, because start refuses slot 0 and the
// loaders begin at 1.
cSSA::SSA_TBL rt_tbl[7] = {{0, 0, 0, 0},           {602, 0x2, 2, 4111},   {32793, 0x4, 0, 4111}, {32794, 0x0, 0, 4111},
                           {32795, 0x2, 5, 4110}, {32796, 0x4, 0, 4110}, {32797, 0x0, 0, 4110}};
cSSA::SSA_TBL tb_tbl[3] = {{0, 0, 0, 0}, {32801, 0x2, 2, 4101}, {32802, 0x4, 0, 4101}};
cSSA::SSA_TBL hb_tbl[4] = {{0, 0, 0, 0}, {32798, 0x3, 2, 4115}, {32799, 0x5, 0, 4115}, {32800, 0x1, 0, 4115}};
constexpr int kRsLayer = 4103;
// The row index is the slot number that CallbackFunction switches on and that callers pass to
// start, so inserting or moving a row shifts the meaning of those cases. The follower numbers in
// the third column are indices into this same table. The length must match the 36 given to
// set_cssa_work.
cSSA::SSA_TBL rs_tbl[36] = {
    {0, 0, 0, 0},
    {1629, 0x9, 0, kRsLayer},     {33820, 0x1, 0, kRsLayer},    {33821, 0x1, 0, kRsLayer},    {33822, 0x3, 5, kRsLayer},
    {33823, 0x5, 0, kRsLayer},    {33824, 0x3, 7, kRsLayer},    {33825, 0x5, 0, 4101},        {33826, 0x3, 9, kRsLayer},
    {33827, 0x5, 0, kRsLayer},    {33828, 0x1, 0, kRsLayer},    {33829, 0x3, 12, kRsLayer},   {33830, 0x5, 0, kRsLayer},
    {33831, 0x3, 14, kRsLayer},   {33832, 0x5, 0, kRsLayer},    {33833, 0x3, 16, kRsLayer},   {33834, 0x5, 0, kRsLayer},
    {33835, 0x2, 18, kRsLayer},   {33836, 0x4, 0, kRsLayer},    {33837, 0x2, 20, kRsLayer},   {33838, 0x4, 0, kRsLayer},
    {33846, 0x3, 22, kRsLayer},   {33847, 0x5, 0, kRsLayer},    {33844, 0x1, 0, kRsLayer},    {33839, 0x1, 0, kRsLayer},
    {33840, 0x3, 26, kRsLayer},   {33841, 0x5, 0, kRsLayer},    {33842, 0x3, 28, kRsLayer},   {33843, 0x5, 0, kRsLayer},
    {33845, 0x5, 0, kRsLayer},    {33848, 0x3, 31, kRsLayer},   {33849, 0x5, 0, kRsLayer},    {33850, 0x3, 33, kRsLayer},
    {33851, 0x5, 0, 4102},        {33852, 0x3, 35, kRsLayer},   {33853, 0x5, 0, 4101},
};

constexpr int kFaceLayer = 4113;
constexpr int kHelpTextLayer = 4115;

bool is(const SSAL_PARTS* part, const char* name) { return trPartIs(part, name); }
void move_prim(PRIM_SPR* p, long dx, long dy) { trMovePrim(p, dx, dy); }

// A digit image: the part's own cell moved to digit d's (5 across, 2 down, 36 x 44 texels).
void digit_cell(PRIM_SPR* p, int d) {
    // Texture coordinates are in 1/16 texel, so one column is 36 * 16 = 576 and one row is 44 * 16
    // = 704. Digit 7 is column 2, row 1, and moves the cell by 1152 and 704. The offset is added
    // to what the part holds, so the part must come in showing digit 0.
    for (auto& uv : p->uv) uv[0] = s16(uv[0] + (d % 5) * 576), uv[1] = s16(uv[1] + (d / 5) * 704);
}

// The rank shape's texture coordinates on a part.
void take_uv(PRIM_SPR* p, const PRIM_SPR& shape) { std::memcpy(p->uv, shape.uv, sizeof p->uv); }

}  // namespace

// ---- The opening's bands ----

void cSSA_RT::load_init(tkSubCls* g) {
    // This has to come first: num and tbl, which the loading below reads, are set here. The count
    // must equal the rows of the table, since it bounds the slot loops.
    set_cssa_work(7, run_, t_, rt_tbl);
    game = g;
    spr.SSA_alloc(num);
    SSALoadSet2(&spr, 1, tbl[1].label);
    for (int s = 2; s < num; s++) SSALoadSub(&spr, s, tbl[s].label);
    TEXLoad(30111, 139);
    TEXLoad(30115, 140);
    // The maximum of 10 covers the highest index assigned below, which is 9.
    spr.SSA_set_DirectUseTextureMax(10);
    spr.SSA_set_DirectUseTextureIdx(3, 139);
    spr.SSA_set_DirectUseTextureIdx(9, 140);
    // the bands' files are the menu background's: their strip on the help bar's page, no marker
    spr.SSA_set_DirectUseTextureIdx(2, 11);
    spr.SSA_set_DirectUseTextureIdx(5, -1);
}

// A return of 1 keeps the part from being drawn and 0 lets the player draw it; the other players'
// callbacks follow the same convention. Here the text marker is held back and the remaining parts
// are drawn as they are.
int cSSA_RT::CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long, long, f32, PRIM_SPR* prim) {
    if (prim == nullptr) return 1;
    if (ud == nullptr && is(part, "Help_TextStart")) return 1;
    return 0;
}

// ---- Title bar ----

void cSSA_TitleBar::load_init(tkSubCls* g) {
    set_cssa_work(3, run_, t_, tb_tbl);
    game = g;
    spr.SSA_alloc(num);
    for (int s = 1; s < num; s++) SSALoadSub(&spr, s, tbl[s].label);
    // The round index counts from 0, so 2 is the triathlon's third game. Both choices go to page
    // 138, which lets the texture assignment below stay the same.
    const bool third = g->mode == TRMODE_TRIATHLON && tkSubCls::g_tri_game_idx == 2;
    TEXLoad(third ? 30364 : 30362, 138);
    spr.SSA_set_DirectUseTextureMax(1);
    spr.SSA_set_DirectUseTextureIdx(0, 138);
}

int cSSA_TitleBar::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR* prim) {
    return prim == nullptr ? 1 : 0;
}

// ---- Help bar ----

void cSSA_HelpBar::load_init(tkSubCls* g) {
    set_cssa_work(4, run_, t_, hb_tbl);
    game = g;
    spr.SSA_alloc(num);
    for (int s = 1; s < num; s++) SSALoadSub(&spr, s, tbl[s].label);
    spr.SSA_set_DirectUseTextureMax(1);
    // Page 11 gets no TEXLoad here, unlike the pages of the other bars, so its contents have to be
    // in place by the time the bar is drawn.
    spr.SSA_set_DirectUseTextureIdx(0, 11);
}

// The marker part is replaced by the current help message, centred across the screen at the
// marker's height. With mess at 0 the marker is dropped and no text appears.
int cSSA_HelpBar::CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long, long y, f32, PRIM_SPR* prim) {
    if (prim == nullptr) return 1;
    if (ud != nullptr || !is(part, "Help_TextStart")) return 0;
    if (mess == 0) return 1;
    char text[512];
    std::snprintf(text, sizeof text, "%s%s", MESSGet(0, 4), MESSGet(1, mess));
    // Drawn far off the screen just to get the text's width in pixels. This call takes the scale
    // as 75 where disp_zenf takes 750 for the same size.
    const int w = disp_zen(text, -32000, -32000, 75);
    ZENSetOT(kHelpTextLayer);
    // The margin is computed in pixels, turned into 1/16 pixel and halved: with a 640 wide screen
    // and a 200 wide text, 440 * 16 / 2 = 3520, which is 220 pixels. The y from the callback is
    // already in 1/16 pixel and is not scaled.
    disp_zenf(text, (klvwk.w2d - w) * 16 / 2, int(y), 750);
    return 1;
}

// ---- Result screen ----

void cSSA_RS::load_init(tkSubCls* g) {
    set_cssa_work(36, run_, t_, rs_tbl);
    game = g;
    // Entry 0 of the list is the sprite file and a 0 ends the list, so textures are read from
    // entry 1. Testing entry 0 as well keeps an empty list from being read past its end.
    const be<s32>* list = TEXListGet(rs_tbl[1].label);
    // The page number advances just for textures that are not resident yet. If the second of three
    // is already loaded, the other two get 151 and 152.
    int page = 151;
    for (int k = 1; list != nullptr && list[0] != 0 && list[k] != 0; k++)
        if (TEXGetTPageToFlab(list[k]) < 0) TEXLoad(list[k], page++);
    spr.SSA_alloc(num);
    SSALoadSet2(&spr, 1, tbl[1].label);
    for (int s = 2; s < num; s++) SSALoadSub(&spr, s, tbl[s].label);
}

// Selects what the face windows are for: 0 is the result screen, 1 to 4 the number of participants
// on the triathlon turn panel. It discards the collected window parts and the known total
// positions, so it has to be called before the slots that gather them are started.
void cSSA_RS::set_atc_mode(int n) {
    atc_mode = s8(n);
    face_num = 0;
    collect_ended = 0;
    pos_known = 0;
}

// Records the parts of one face window as a template, which draw_facewind later repeats for each
// participant. Slots 2 and 23 feed it. exec draws slots in ascending order, so slot 2 has filled
// the template before slots 4 and 5 use it in the same pass.
void cSSA_RS::collect(const SSAL_PARTS* part, const PRIM_SPR* prim) {
    // Slot 3 sets this flag, after which further passes of the feeding slots cannot append the
    // same parts again.
    if (collect_ended) return;
    if (face_num >= kFaceParts) sys_err_prt("PTS_CHRSET_MAX ovr");
    // The name is kept because draw_facewind chooses its treatment by exact comparison; a name cut
    // short by this buffer would no longer match.
    std::snprintf(face_name[face_num], sizeof face_name[0], "%s", part->szName);
    face_spr[face_num] = *prim;
    face_num++;
}

void cSSA_RS::draw_text(const char* text, const PRIM_SPR& box, int align, long dx, long dy, int layer) {
    // the box: corner 0 top left, corner 2 bottom right (1/16 pixel)
    const long left = box.pos[0][0] + dx, top = box.pos[0][1] + dy;
    const long width = box.pos[2][0] - box.pos[0][0], height = box.pos[2][1] - box.pos[0][1];
    // A box 384 high, 24 pixels in 1/16 units, gives the full scale of 1000. A height of 288 gives
    // 750.
    const int size = int(height * 1000 / 384);
    long x = left;
    // Align 0 is left, 1 is centred and any other value is right. With left 1600, width 1280 and a
    // text 800 wide, centring gives 1600 + 640 - 400 = 1840 and right alignment gives 2080.
    if (align != 0) {
        const long w = disp_zenf(text, ZEN_MEASURE_X, ZEN_MEASURE_X, size);
        x = align == 1 ? left + (width / 2 - w / 2) : left + width - w;
    }
    // On a screen that is not wide the text moves 106 pixels left (1696 / 16). This comes after
    // the alignment, which is worked out in the box's own coordinates.
    if (!klvwk.wide) x -= 1696;
    ZENSetOT(layer);
    disp_zenf(text, int(x), int(top), size);
}

// Replays the collected template for participant k with its origin at x, y, filling in the face,
// number, name, rank and score by part name. Parts with no special handling are drawn as
// collected, except on the turn panel, where they are skipped.
void cSSA_RS::draw_facewind(int x, int y, int k) {
    tkSubCls* g = game;
    if (g == nullptr || k < 0 || k >= g->ply_num) return;
    const PLAYER_DEF* def = g->tkGetPlyDef(k);
    const bool tri = g->mode == TRMODE_TRIATHLON;
    for (int i = 0; i < face_num; i++) {
        // Works on a copy, since the template is reused for the next participant and the next
        // frame and must stay at its original place.
        PRIM_SPR p = face_spr[i];
        const char* name = face_name[i];
        move_prim(&p, x, y);
        if (atc_mode) p.layer = kFaceLayer;
        char text[160];
        if (std::strcmp(name, "chr_tex") == 0) {
            if (def != nullptr) p.tex = s16(def->serial);
        } else if (std::strcmp(name, "Ply_num") == 0) {
            const KLV_TEXCUT* cuts = get_onm_tcut(0);
            // A computer player takes cut 42 and a human takes 38 to 41 by pad: pad 2 gives 40.
            // The mask keeps the pad number within those four cuts.
            const int cut = g->com_flag[k] ? 42 : 38 + (g->pad_no[k] & 3);
            if (cuts != nullptr) set_tcut_to_uv4(&cuts[cut], &p, 0, 12);
        } else if (std::strcmp(name, "chr_name_letter_pos") == 0) {
            const char* a[1] = {def != nullptr ? NameTblGet(def->name_no) : ""};
            trFormat(text, sizeof text, "#I1#=%s", "s", a);
            // The text box is the unmoved template part, because draw_text adds x and y itself;
            // passing p would apply the offset twice.
            draw_text(text, face_spr[i], 1, x, y, p.layer);
            continue;
        } else if (atc_mode) {
            // The turn panel stops here, so it shows just the face, the player number and the
            // name. Branches placed below this one belong to the result screen alone.
            continue;
        } else if (tri && std::strcmp(name, "part_AttackChance") == 0) {
            // The mark stays for a participant whose assigned round is the one being played.
            if (tkSubCls::g_tri_ply_atc[k] != tkSubCls::g_tri_game_idx) continue;
        } else if (tri && std::strcmp(name, "Rank_pos_MiniGame") == 0) {
            const int r = g->res.rank[k];
            // Ranks count from 0. Rank 0 keeps the part's own picture, and ranks 1 to 3 take
            // shapes 9 to 11, the mini-game set gathered by slot 24.
            if (r > 0 && r < 4) take_uv(&p, rank_shape[8 + r]);
        } else if (std::strcmp(name, "result_letter_pos") == 0) {
            char num[16];
            const char* a[1] = {num};
            if (tri) {
                std::snprintf(num, sizeof num, "%d", int(g->res.tri_pnt[k]));
                trFormat(text, sizeof text, "#I1#=%s\x93\x5F", "s", a);  // points
                draw_text(text, face_spr[i], 1, x, y, p.layer);
            } else {
                a[0] = g->res.score_text[k];
                trFormat(text, sizeof text, "#I1#=%s", "s", a);
                draw_text(text, face_spr[i], 2, x, y, p.layer);
            }
            continue;
        }
        klvSetSprt(&p);
    }
}

// The face windows of the participant count at the parts their names give.
int cSSA_RS::face_slot(const SSAL_PARTS* part, int n) const {
    // The position in the array is the participant index that face_slot returns. Any n other than
    // 2 or 3 uses the table of four, so n must not exceed 4.
    static const char* two[2] = {"1ChrSet_pos_1P", "1ChrSet_pos_2P_COM"};
    static const char* three[3] = {"3ChrSet_pos_1P", "3ChrSet_pos_2P", "3ChrSet_pos_3P"};
    static const char* four[4] = {"4ChrSet_pos_1P", "4ChrSet_pos_2P", "4ChrSet_pos_3P", "4ChrSet_pos_4P"};
    const char* const* names = n == 2 ? two : n == 3 ? three : four;
    for (int i = 0; i < n; i++)
        if (is(part, names[i])) return i;
    return -1;
}

int cSSA_RS::total_slot(const SSAL_PARTS* part, int n) const {
    static const char* two[2] = {"2Total_pos_1P", "2Total_pos_2P_COM"};
    static const char* three[3] = {"3Total_pos_1P", "3Total_pos_2P", "3Total_pos_3P"};
    static const char* four[4] = {"4Total_pos_1P", "4Total_pos_2P", "4Total_pos_3P", "4Total_pos_4P"};
    const char* const* names = n == 2 ? two : n == 3 ? three : four;
    // Counts outside 2 to 4 skip the loop and yield -1, so no total position is stored for them.
    for (int i = 0; i < n && n >= 2 && n <= 4; i++)
        if (is(part, names[i])) return i;
    return -1;
}

// The score's digit parts of the running game: place from the end of the total's text, -1 for a
// part of the group without a place, -2 for a part of another group.
int cSSA_RS::score_place(const char* name) const {
    struct GROUP {
        const char* digit[4];
        const char* other[2];
    };
    // The index within digit is the place counted from the last character of the total's text. The
    // text therefore has no decimal point: 12.3 is held as "123", and the tenths part takes place
    // 0.
    static const GROUP groups[6] = {
        {{"M_num_pos_0_1", "M_num_pos_1_0", "M_num_pos_10_0", nullptr}, {"M_dot", "unit_M"}},
        {{"S_num_pos_0_1", "S_num_pos_1_0", "S_num_pos_10_0", "S_num_pos_100_0"}, {"S_dot", "unit_sec"}},
        {{"C_num_pos_1", "C_num_pos_10", nullptr, nullptr}, {"unit_count", nullptr}},
        {{"K_num_pos_1", "K_num_pos_10", "K_num_pos_100", nullptr}, {"unit_Kai", nullptr}},
        {{"H_num_pos_1", "H_num_pos_10", "H_num_pos_100", nullptr}, {"unit_Hai", nullptr}},
        {{"P_num_pos_1", "P_num_pos_10", "P_num_pos_100", "P_num_pos_1000"}, {"unit_point", nullptr}},
    };
    const int gi = game->game;
    // Translates the game number into a row of groups; games without a row of their own use the
    // last one, points.
    const int mine = gi == 0 ? 0 : gi == 3 ? 1 : gi == 4 ? 2 : gi == 5 ? 3 : gi == 7 ? 4 : 5;
    for (int g = 0; g < 6; g++) {
        for (int d = 0; d < 4; d++)
            if (groups[g].digit[d] != nullptr && std::strcmp(name, groups[g].digit[d]) == 0) return g == mine ? d : -2;
        for (const char* o : groups[g].other)
            if (o != nullptr && std::strcmp(name, o) == 0) return g == mine ? -1 : -2;
    }
    // A name found in no group also gives -1, so score_digit leaves that part to be drawn
    // unchanged.
    return -1;
}

int cSSA_RS::score_digit(const SSAL_PARTS* part, long y, PRIM_SPR* prim) {
    // Hides the part while it is above 1024, which is 64 pixels in 1/16 units.
    if (y < 1024) return 1;
    const int place = score_place(part->szName);
    if (place == -2) return 1;
    if (place < 0) return 0;
    const char* t = game->res.total_text;
    const int len = int(std::strlen(t));
    // Places beyond the text are hidden, so a short score shows no leading digits.
    if (place >= len) return 1;
    char c = t[len - 1 - place];
    // In game 0 a blank units place becomes 0 so that a value below one keeps its zero: "  5" is
    // shown as 0.5, while the blank tens place stays hidden.
    if (c == ' ' && game->game == 0 && place == 1) c = '0';
    if (c < '0' || c > '9') return 1;
    digit_cell(prim, c - '0');
    return 0;
}

// Plays the banner sound once per arming of se_pending. Several banners arriving together share
// that one sound, since the first to get here clears the flag.
void cSSA_RS::banner_sound() {
    if (!se_pending) return;
    se_pending = 0;
    SNDSePlay(45, 128, 128);
}

// Each participant of the ranks [lo, hi] (by `ranks`) gets the part once, at its total position.
void cSSA_RS::per_rank(PRIM_SPR* prim, const s8* ranks, int lo, int hi, const PRIM_SPR* shape_of_rank) {
    // Until slots 21 and 22 have reported a usable position, total_x and total_y cannot place
    // anything.
    if (!pos_known) return;
    for (int k = 0; k < game->ply_num; k++) {
        // Ranks count from 0 for the winner. Tied participants each get their own copy, and the
        // rank indexes shape_of_rank directly, so that array must reach up to hi.
        const int r = ranks[k];
        if (r < lo || r > hi) continue;
        PRIM_SPR p = *prim;
        if (shape_of_rank != nullptr) take_uv(&p, shape_of_rank[r]);
        move_prim(&p, total_x[k], total_y[k]);
        klvSetSprt(&p);
    }
}

// Dispatches on the slot being drawn, which exec stores in drawing before the call. Many slots
// exist just to carry positions or shapes: their parts are read here and suppressed, and other
// slots draw with what was gathered.
int cSSA_RS::CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR* prim) {
    if (prim == nullptr) return 1;
    if (ud != nullptr) return 0;
    tkSubCls* g = game;
    const int s = drawing, n = g->ply_num, m = g->res.mode;
    switch (s) {
    case 1:
        // The part to wait for depends on whether a new record was set. The stage moves from 0 to
        // 1 once, so later frames of the same slot do not set it again.
        if (is(part, g->res.newrec ? "Medal_IN_after_NewRec" : "Medal_IN") && medal_stage == 0) medal_stage = 1;
        return 1;
    case 2:
    case 23:
        collect(part, prim);
        return 1;
    case 3:
        collect_ended = 1;
        return 1;
    case 4:
    case 5: {
        if (atc_mode == 0) {
            const int k = face_slot(part, n);
            if (k >= 0) draw_facewind(int(x), int(y), k);
            return 1;
        }
        // Picks the layout by the number of turns. A single turn borrows the layout of three and
        // uses its middle place, index 1, below.
        const int want = atc_mode == 1 ? 3 : atc_mode == 2 ? 2 : atc_mode == 3 ? 3 : 4;
        const int i = face_slot(part, want);
        if (i < 0) return 1;
        if (atc_mode == 1) {
            if (i == 1) draw_facewind(int(x), int(y) + 1024, g->tri_turn[0]);
        } else if (atc_mode == 4) {
            // With four on the panel everyone has a turn. tri_turn is filled in ascending order,
            // so the place index is already the participant. The extra 1024 puts the windows 64
            // pixels lower than on the result screen.
            draw_facewind(int(x), int(y) + 1024, i);
        } else if (i < g->tri_turn_num) {
            draw_facewind(int(x), int(y) + 1024, g->tri_turn[i]);
        }
        return 1;
    }
    case 6:
    case 7: return score_digit(part, y, prim);
    case 8:
    case 9:
        if (is(part, "NewRecord")) banner_sound();
        return 0;
    case 10: {
        // In room mode this slot's parts are just anchors for one to three banners. They are read
        // here so that slots 11 to 16, drawn later in the same pass, can be moved to them.
        if (m != TRMODE_ROOM) return 0;
        static const char* places[3][3] = {{"1line_1_pos", nullptr, nullptr},
                                          {"2line_1_pos", "2line_2_pos", nullptr},
                                          {"3line_1_pos", "3line_2_pos", "3line_3_pos"}};
        const int b = g->res.banners;
        for (int i = 0; b >= 1 && b <= 3 && i < b; i++)
            if (is(part, places[b - 1][i])) place_x[i] = prim->pos[0][0], place_y[i] = prim->pos[0][1];
        return 1;
    }
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16: {
        if (m != TRMODE_ROOM) return 0;
        // The index is shared by flags, banner_place and marks, so the three must keep the same
        // order. Slots 13 and 14 give 0, slots 11 and 12 give 1, slots 15 and 16 give 2.
        const int which = s <= 12 ? 1 : s <= 14 ? 0 : 2;  // bond up, level up, awakening
        const s8 flags[3] = {g->res.lvup, g->res.kzup, g->res.awake};
        if (!flags[which]) return 1;
        const int place = g->res.banner_place[which];
        move_prim(prim, place_x[place], place_y[place]);
        static const char* marks[3] = {"part_TPUP", "part_KznUP", "part_KakuseiUP"};
        if (is(part, marks[which])) banner_sound();
        return 0;
    }
    case 21:
    case 22: {
        const int k = total_slot(part, n);
        if (k >= 0) {
            total_x[k] = x, total_y[k] = y;
            // Positions count as known once a total part is more than 800, or 50 pixels, in from
            // both edges. One participant's part is enough to release the drawing for everyone.
            if (x > 800 && y > 800) pos_known = 1;
        }
        return 1;
    }
    case 24: {
        // Entries 0 to 3 serve versus, 4 to 7 the triathlon total and 8 to 11 the mini-game rank.
        // Users add these offsets to a rank counted from 0, so the order must stay.
        static const char* shapes[12] = {"Rank_1st_Taisen",    "Rank_2nd_Taisen",    "Rank_3rd_Taisen",    "Rank_4th_Taisen",
                                         "Rank_1st_Tri_total", "Rank_2nd_Tri_total", "Rank_3rd_Tri_total", "Rank_4th_Tri_totall",
                                         "Rank_1st_Tri_MG",    "Rank_2nd_Tri_MG",    "Rank_3rd_Tri_MG",    "Rank_4th_Tri_MG"};
        for (int i = 0; i < 12; i++)
            if (is(part, shapes[i])) rank_shape[i] = *prim;
        return 1;
    }
    case 25:
    case 26:
        if (m == TRMODE_VERSUS) per_rank(prim, g->res.rank, 0, 0, nullptr);
        return 1;
    case 27:
    case 28:
        // The rank shape replaces the picture of the TotalRank_pos part alone; other parts of
        // these slots keep their own texture coordinates.
        if (m == TRMODE_VERSUS) per_rank(prim, g->res.rank, 1, 3, is(part, "TotalRank_pos") ? rank_shape : nullptr);
        return 1;
    case 29:
        if (m == TRMODE_TRIATHLON) tri_totals(part, prim);
        return 1;
    case 30:
    case 31:
        if (m == TRMODE_TRIATHLON) per_rank(prim, g->res.tri_rank, 0, 0, nullptr);
        return 1;
    case 32:
    case 33:
        if (m == TRMODE_TRIATHLON) per_rank(prim, g->res.tri_rank, 1, 3, is(part, "TotalRank_pos") ? rank_shape + 4 : nullptr);
        return 1;
    case 34:
    case 35:
        if (m == TRMODE_TRIATHLON && tkSubCls::g_tri_game_idx == 2 && pos_known) {
            per_rank(prim, g->res.tri_rank, 0, 0, nullptr);
            // The slot is drawn every frame while it runs, so the latch limits the sound to the
            // first one.
            if (!total_se) {
                total_se = 1;
                SNDSePlay(337, 128, 128);
            }
        }
        return 1;
    default: return 0;
    }
}

// The triathlon totals: the frame, the points in one, two or three digits and the unit.
void cSSA_RS::tri_totals(const SSAL_PARTS* part, PRIM_SPR* prim) {
    // The index of a name is its bit in tri_have and the number that tri_digit_parts hands out, so
    // the order is fixed.
    static const char* names[8] = {"Total_result",  "unit_point",    "P_num_pos_1_1",  "P_num_pos_1_2",
                                   "P_num_pos_10_2", "P_num_pos_1_3", "P_num_pos_10_3", "P_num_pos_100_3"};
    for (int i = 0; i < 8; i++)
        if (is(part, names[i])) tri_part[i] = *prim, tri_have |= u8(1u << i);
    // The other parts are just stored; the frame's arrival triggers the drawing for all
    // participants. A part not seen so far is skipped through tri_have.
    if (!is(part, "Total_result") || !pos_known) return;
    for (int k = 0; k < game->ply_num; k++) {
        const s32 t = tkSubCls::g_tri_ttlpnt[k];
        int parts[4] = {0, -1, -1, -1};  // frame, then the digits' parts (units first)
        tri_digit_parts(t, parts + 1);
        for (int j = 0; j < 4; j++) {
            const int i = parts[j];
            if (i < 0 || !(tri_have & (1u << i))) continue;
            PRIM_SPR p = tri_part[i];
            if (j > 0) {
                // Part j shows the digit of weight 10^(j-1), and a negative total is shown as 0.
                // For 47, parts 3 and 4 are chosen: the first takes 47 % 10 = 7 and the second 4.
                int v = t < 0 ? 0 : t;
                for (int d = 1; d < j; d++) v /= 10;
                digit_cell(&p, v % 10);
            }
            move_prim(&p, total_x[k], total_y[k]);
            klvSetSprt(&p);
        }
        if (tri_have & 2) {
            PRIM_SPR p = tri_part[1];
            move_prim(&p, total_x[k], total_y[k]);
            klvSetSprt(&p);
        }
    }
    (void)prim;
}

// Selects the layout by number of digits, units first, because one, two and three digits have
// separate parts in the sprite. Unused places stay -1 and are skipped by tri_totals. There are
// places for totals up to 999.
void cSSA_RS::tri_digit_parts(s32 total, int* out) {
    out[0] = out[1] = out[2] = -1;
    if (total < 10) {
        out[0] = 2;
    } else if (total < 100) {
        out[0] = 3, out[1] = 4;
    } else {
        out[0] = 5, out[1] = 6, out[2] = 7;
    }
}
