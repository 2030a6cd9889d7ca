// The two-side team setting's drawing: the sprite players of both variants, their part callbacks
// (team names, emblems, the online countdown, the staff plates, the ready label and the formation
// panel), the staff plates with their dim masks, and the drawing order.
#include <cstdio>
#include <new>

#include "app/file.h"
#include "app/file_res.h"
#include "app/mess.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_pspr.h"
#include "match/MatchSetting.h"
#include "match/match_gui.h"
#include "menu/MenuSelectFormation.h"
#include "menu/MenuTeamSettingM_local.h"
#include "menu/Menu_CmnTeamMember.h"
#include "ui/HelpBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuWork.h"
#include "ui/Popup.h"
#include "ui/SprAnim.h"

using namespace TSM;

namespace {

constexpr int kMsgAssist = 194, kMsgReady = 232, kMsgWaiting = 7429;
constexpr int kLayerMask = 3851, kLayerFrame = 3845, kLayerSign = 3849, kLayerPlateBefore = 3844, kLayerPlate = 3846;
constexpr int kNameSize = 100, kLabelSize = 75;
// Stand-by x that ready_appear_field writes into the cached anchors. The bench callbacks compare
// the incoming position with the cache and rebuild the plates on a difference, so this only works
// while no real anchor sits at this x.
constexpr int kParkX = 852;
constexpr int kSlotNoStaff = 18;
enum { LO_MAIN = 0, LO_KICKER, LO_KMEMBER, LO_KEYMAN, LO_STAFF, LO_ITEM, LO_ASSIST };

// Sprite sets (set, slot 1, slot 2) by variant; per side where two are given.
constexpr s32 kField[3][3] = {{836, 33027, 33028}, {1493, 33684, 33685}, {1971, 34162, 34163}};
constexpr s32 kSupporter[2][2][3] = {{{815, 33006, 33007}, {818, 33009, 33010}}, {{1487, 33678, 33679}, {1490, 33681, 33682}}};
// The index is the slot number, and the file numbers are not in rising order: slot 2 gets 33020
// and slot 3 gets 33019. Sorting the list would swap those two animations.
constexpr s32 kAssist[4] = {33017, 33018, 33020, 33019};
// This set goes into slots 3 to 5 of the formation player, because slots 0 to 2 hold the files of
// kFormationShared.
constexpr s32 kFormation[2][2][3] = {{{869, 33061, 33063}, {870, 33062, 33064}}, {{1523, 33715, 33717}, {1524, 33716, 33718}}};
constexpr s32 kFormationShared[2][3] = {{33065, 33066, 33067}, {33719, 33720, 33721}};
constexpr s32 kReady[2][2][3] = {{{845, 33037, 33039}, {846, 33038, 33040}}, {{1496, 33688, 33690}, {1497, 33689, 33691}}};
constexpr s32 kSideSsa[2] = {32905, 32906};
constexpr int kSideSsaPage = 714;
// Main layout entries of the staff plates, by side: dim area, coach base/plate/frame/dim size,
// manager base/plate/frame/dim size.
struct StaffRows {
    // Each pair is indexed by role, 0 coach and 1 manager, so side 0 has its bases in rows 3 and 8
    // and its frames in rows 4 and 9. From the dimSize rows only width and height are read. The
    // sign row is the same row as the coach's dimSize, but there x and y count too, as an offset
    // from the area anchor.
    int dim, base[2], plate[2], frame[2], dimSize[2], sign;
};
constexpr StaffRows kStaffRows[2] = {{55, {3, 8}, {5, 10}, {4, 9}, {51, 53}, 51}, {56, {13, 18}, {15, 20}, {14, 19}, {52, 54}, 52}};

// Callback positions come in sixteenths of a pixel: 1600 becomes 100. The division cuts toward
// zero, so -8 gives 0 and not -1.
int px(long v) { return int(v / 16); }

// The null test has to come first, since flag() reads through the work pointer.
bool popup_shown() { return W() != nullptr && flag(TSM_FLAG_POPUP); }

// Texture coordinates are stored in sixteenths and the size in whole pixels: a cut at u 32 with
// width 24 gives uv 512 and 384 but a pos width of 24. The values go into s16, so a coordinate of
// 2048 or more would overflow.
void cut_uv(PRIM_SPR* prim, const KLV_TEXCUT& c) {
    prim->uv[0][0] = s16(c.u * 16);
    prim->uv[0][1] = s16(c.v * 16);
    prim->uv[1][0] = s16(c.w * 16);
    prim->uv[1][1] = s16(c.h * 16);
    prim->pos[1][0] = c.w;
    prim->pos[1][1] = c.h;
}

// Works on a copy of the primitive, so the caller's colour stays as it was. Alpha replaces the top
// byte: 64 turns 0x80808080 into 0x40808080. A text too long for the buffer is cut by snprintf and
// still terminated.
void team_name(int side, PRIM_SPR* prim, int alpha) {
    char text[96];
    std::snprintf(text, sizeof text, "%s%s", MESSGet(0, 24), match_setting.team[side].team_name);
    PRIM_SPR p = *prim;
    p.col = (p.col & 0x00FFFFFFu) | (u32(alpha) << 24);
    DispMenuText(text, prim->layer + 1, &p, true, kNameSize);
}

// Sprite players are allocated with their callbacks and freed with them.
CSprAnim* new_player(int slots) {
    // The slot count must cover the highest index loaded later; the formation player, for example,
    // needs 6 because its set starts at slot 3.
    auto* a = new CSprAnim;
    a->SSA_alloc(slots);
    return a;
}

// Takes the pointer by reference so that the field itself becomes null. The set-up functions test
// these fields for null to decide whether to allocate, so they can run again after a drop.
template <class T>
void drop(T*& p) {
    delete p;
    p = nullptr;
}

// Loads a set into slot 0 and sub files into the next slots when the disc has the set; a player
// without data plays nothing.
void load_set(CSprAnim* a, const s32 set[3], int first = 0) {
    // The test on set[0] decides for the sub files as well: if the main set is absent, none of the
    // three is loaded and has_data keeps the slots from playing.
    if (!sprite_set_present(set[0])) return;
    SSALoadSet2(a, first, set[0]);
    for (int k = 1; k < 3; k++)
        if (set[k] != 0) SSALoadSub(a, first + k, set[k]);
}

}  // namespace

// ---- Part callbacks ----

namespace M_FIELD::SSCB {
// One object serves both sides, so the side comes from the part's user data and not from a member
// as in the supporter, ready and formation callbacks. It returns 0 when the primitive was changed
// in place or left alone, and 1 when the text was drawn here or a digit is to stay hidden.
class CSetCallback : public SpriteAnimationCallback {
public:
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR* prim) override {
        if (ud == nullptr || prim == nullptr || W() == nullptr) return 0;
        const int side = ud->lRect[2] & 1;
        // The countdown runs in 1/32 frame, so at 60 frames a second one second is 1920 units.
        // 86400 gives 45, shown as the digits 4 and 5; during the last second the result is 0.
        const int seconds = W()->countdown / 1920;
        switch (ud->lRect[0]) {
        case 130:
            if (KLV_TEXCUT* c = match_gui_get_tcut_to_emblem(2)) {
                prim->tex = s16(side == 0 ? 80 : 81);
                prim->attr = 97;
                cut_uv(prim, *c);
            }
            return 0;
        case 801:
        case 802:
            (void)x, (void)y;
            team_name(side, prim, 0x80);
            return 1;
        case 410:
            // Below ten seconds the tens digit is dropped, so 9 shows without a leading zero. The
            // modulo keeps the index within ten cuts: 125 seconds would show as 25. Both digits go
            // away while the pop-up is up.
            if (popup_shown() || seconds < 10) return 1;
            if (W()->digitCut != nullptr) cut_uv(prim, W()->digitCut[(seconds / 10) % 10]);
            return 0;
        case 420:
            if (popup_shown()) return 1;
            if (W()->digitCut != nullptr) cut_uv(prim, W()->digitCut[seconds % 10]);
            return 0;
        default: return 0;
        }
    }
};
}  // namespace M_FIELD::SSCB

namespace M_SUPPORTER::SSCB {
namespace MATCH {
// Builds the plates in staffPrim for render_cnst to draw, one part per role, each with its own
// position from the animation.
class CSetCallback : public SpriteAnimationCallback {
public:
    int side = 0;
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR*) override {
        if (ud == nullptr || W() == nullptr) return 0;
        MenuTeamSettingM_SIDE& s = S(side);
        const int key = ud->lRect[0];
        if (key != 10 && key != 20) return 0;
        const int role = key == 10 ? 0 : 1;
        // The plate is rebuilt only when its whole-pixel position changes. A new character or face
        // page at an unmoved position is not noticed here; staffX or staffY has to be changed to
        // force a rebuild.
        if (px(x) != s.staffX[role] || px(y) != s.staffY[role]) {
            s.staffX[role] = px(x), s.staffY[role] = px(y);
            // An id of 0 or less means the role is empty, and page -1 is passed in place of the
            // stored page.
            MenuCmnTeamMember_SetPrimSupporter(role, kLayerPlate, s.staff[role].id > 0 ? s.staff[role].page : -1, px(x), px(y),
                                               nullptr, nullptr, &s.staffPrim[role]);
        }
        return 1;
    }
};
}  // namespace MATCH
namespace BEFORE {
// Here one part carries the anchor for both plates, unlike the match callback. Part 10 moves coach
// and manager together, and part 20 moves the assist button.
class CSetCallback : public SpriteAnimationCallback {
public:
    int side = 0;
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR*) override {
        if (ud == nullptr || W() == nullptr) return 0;
        MenuTeamSettingM_SIDE& s = S(side);
        const int X = px(x), Y = px(y);
        switch (ud->lRect[0]) {
        case 10:
            if (X == s.areaX && Y == s.areaY) return 0;
            for (int role = 0; role < 2; role++) {
                // Rows 1 and 2 of the assist layout hold the offsets of coach and manager from the
                // anchor. They are read as signed 16-bit values, so a stored 0xFFF0 moves the
                // plate 16 pixels back. Without a row the plate sits on the anchor itself.
                const STRUC_LAYOUT* e = layout_entry(LO_ASSIST, 1 + role);
                const int ex = X + (e ? s16(e->x) : 0), ey = Y + (e ? s16(e->y) : 0);
                MenuCmnTeamMember_SetPrimSupporter(role, kLayerPlateBefore, s.staff[role].id > 0 ? s.staff[role].page : -1, ex,
                                                   ey, nullptr, nullptr, &s.staffPrim[role]);
                s.staffX[role] = ex, s.staffY[role] = ey;
            }
            s.areaX = X, s.areaY = Y;
            return 0;
        case 20:
            // All four assist animations get the offset, so whichever slot is playing follows the
            // bench area.
            if (s.assistSsa != nullptr)
                for (int k = 0; k < 4; k++) s.assistSsa->SSA_SetOffset(k, X, Y);
            s.assistX = X, s.assistY = Y;
            return 1;
        default: return 0;
        }
    }
};
}  // namespace BEFORE
}  // namespace M_SUPPORTER::SSCB

namespace M_ASSIST::SSCB {
class CSetCallback : public SpriteAnimationCallback {
public:
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32, PRIM_SPR* prim) override {
        if (ud == nullptr || prim == nullptr || ud->lRect[0] != 20) return 0;
        DispMenuText(kMsgAssist, prim->layer + 1, prim, true, kLabelSize);
        return 1;
    }
};
}  // namespace M_ASSIST::SSCB

namespace M_READY::SSCB {
class CSetCallback : public SpriteAnimationCallback {
public:
    int side = 0;
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32, PRIM_SPR* prim) override {
        if (ud == nullptr || prim == nullptr || W() == nullptr) return 0;
        // Scales the side's fade of 0 to 64 to an alpha of 0 to 128, so a fade of 32 gives 64. It
        // applies to the two texts; the emblem part keeps its own colour.
        const int alpha = S(side).fade * 128 / 64;
        switch (ud->lRect[0]) {
        case 120:
            if (KLV_TEXCUT* c = match_gui_get_tcut_to_emblem(1)) {
                prim->tex = s16(side == 1 ? 81 : 80);
                prim->attr = 97;
                cut_uv(prim, *c);
            }
            return 0;
        case 800: team_name(side, prim, alpha); return 1;
        case 810: {
            // The waiting text is for the remote side of an online match until that side is ready.
            // The local side, and both sides offline, get the ready label.
            const bool waiting = online_match() && side != local_side() && !sflag(side, TSM_SIDE_READY);
            PRIM_SPR p = *prim;
            p.col = (p.col & 0x00FFFFFFu) | (u32(alpha) << 24);
            DispMenuText(waiting ? kMsgWaiting : kMsgReady, prim->layer + 1, &p, true, kLabelSize);
            return 1;
        }
        default: return 0;
        }
    }
};
}  // namespace M_READY::SSCB

namespace M_FORMATION::SSCB {
class CSetCallback : public SpriteAnimationCallback {
public:
    int side = 0;
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR* prim) override {
        // Checked before S(side), which indexes a two-element array without a test of its own.
        if (side != 0 && side != 1) return 1;
        if (ud == nullptr || W() == nullptr) return 0;
        MenuTeamSettingM_SIDE& s = S(side);
        switch (ud->lRect[0]) {
        case 100:
            s.formX = px(x), s.formY = px(y);
            return 1;
        // Parts 200 and 210 are left out at the ends of the range: at formation 1 the first goes,
        // at 15 the second, and from 2 to 14 both stay.
        case 200: return s.formation <= 1 ? 1 : 0;
        case 210: return s.formation >= 15 ? 1 : 0;
        case 10: {
            if (prim == nullptr) return 1;
            char text[128];
            // the name when usable, else the locked text
            std::snprintf(text, sizeof text, "%s%s%s", MESSGet(0, 20), MESSGet(0, 26), SelectFormation_ListText(s.formation));
            DispMenuText(text, prim->layer + 1, prim, true, kLabelSize);
            return 1;
        }
        default: return 0;
        }
    }
};
}  // namespace M_FORMATION::SSCB

namespace TSM {

namespace {
M_FIELD::SSCB::CSetCallback g_field;
}
// Points to a static object, so term_sprites frees the field player but leaves fieldCb alone. The
// per-side callbacks come from new and are dropped with their players.
SpriteAnimationCallback* g_fieldCb = &g_field;

bool sprite_set_present(int set) {
    // The range test must precede TEXListGet. A row that starts with 0 counts as empty, so a valid
    // set number can still give false.
    if (app_wk.texlist_tbl == nullptr || set < 0 || set >= app_wk.texlist_num) return false;
    return TEXListGet(set)[0] != 0;
}

const STRUC_LAYOUT* layout_entry(int table, int n) {
    // Gives null for a null work, a bad table number, a table that is not loaded or a row past its
    // end. Callers have to test the result; they either skip the drawing or use an offset of zero.
    const MenuTeamSettingM_WORK* w = W();
    if (w == nullptr || table < 0 || table >= TSM_LAYOUT_NUM || w->layout[table] == nullptr) return nullptr;
    return n >= 0 && u32(n) < w->layoutRows[table] ? &w->layout[table][n] : nullptr;
}

const STRUC_LAYOUT* main_entry(int n) { return layout_entry(LO_MAIN, n); }

bool has_data(const CSprAnim* a, int slot) {
    // A slot can be allocated without having been loaded; an end time above 0 is what marks it as
    // loaded. The tests run from the outside in, so pstData is not indexed before the slot number
    // is known to be in range.
    return a != nullptr && a->pstData != nullptr && slot >= 0 && slot < a->sSlotNum && a->pstData[slot].stData.lEndTime > 0;
}

void play(CSprAnim* a, int slot, int ot, int x, int y, u32 flags, SpriteAnimationCallback* cb) {
    if (has_data(a, slot)) a->PlaySsa(slot, ot, x, y, flags, cb);
}

void end(CSprAnim* a, int slot) {
    if (a != nullptr && a->HasParts()) a->EndSsa(slot);
}

// A player that is null or has no parts counts as ended. Code waiting for an animation can then go
// on instead of waiting for something that was not started.
bool ended(CSprAnim* a, int slot) { return a == nullptr || !a->HasParts() || a->SlotEnded(slot); }

bool none_playing(CSprAnim* a) {
    if (a == nullptr || !a->HasParts()) return true;
    for (int k = 0; k < 8; k++)
        if (!a->SlotEnded(k)) return false;
    return true;
}

void show_side_ssa(int side, bool show) {
    MenuTeamSettingM_SIDE& s = S(side);
    // The wish is stored even if there are no data, because draw_side reads this field to decide
    // whether to draw the player.
    s.sideSsaShown = show ? 1 : 0;
    if (has_data(s.sideSsa, 0)) s.sideSsa->ShowSsa(0, show);
}

bool set_rollover_cb(int, int, int, int, bool) { return true; }
void res_rollover_cb(int, int) {}

// ---- Set-up ----

void setup_field(int variant) {
    MenuTeamSettingM_WORK* w = W();
    if (w->fieldSsa == nullptr) w->fieldSsa = new_player(3);
    load_set(w->fieldSsa, kField[variant]);
    w->fieldCb = g_fieldCb;
    if (w->digitCut == nullptr) {
        TCLoad(30885, &w->digitCut, nullptr);
    }
}

void setup_supporter(int variant) {
    MenuTeamSettingM_WORK* w = W();
    for (int side = 0; side < 2; side++) {
        MenuTeamSettingM_SIDE& s = S(side);
        if (s.benchSsa == nullptr) s.benchSsa = new_player(7);
        load_set(s.benchSsa, kSupporter[variant][side]);
        // The callback's type is fixed when it is first made. Calling again with the other variant
        // would load the new sprites but keep the old callback, so term_side_sprites has to run
        // between the two.
        if (s.benchCb == nullptr) {
            if (variant == 0) {
                auto* cb = new M_SUPPORTER::SSCB::BEFORE::CSetCallback;
                cb->side = side;
                s.benchCb = cb;
            } else {
                auto* cb = new M_SUPPORTER::SSCB::MATCH::CSetCallback;
                cb->side = side;
                s.benchCb = cb;
            }
        }
        if (variant == 0 && s.assistSsa == nullptr) {
            s.assistSsa = new_player(4);
            // The assist files take their texture page from the side's supporter set, 815 or 818,
            // so they are loaded only if that set is present.
            if (sprite_set_present(kSupporter[0][side][0])) {
                for (int k = 0; k < 4; k++) SSALoadSub(s.assistSsa, k, kAssist[k]);
                SSASetTPage(s.assistSsa, kSupporter[0][side][0]);
            }
            s.assistCb = new M_ASSIST::SSCB::CSetCallback;
        }
    }
    (void)w;
}

void setup_formation(int variant) {
    for (int side = 0; side < 2; side++) {
        MenuTeamSettingM_SIDE& s = S(side);
        if (s.formationSsa == nullptr) s.formationSsa = new_player(6);
        if (sprite_set_present(kFormation[variant][side][0])) {
            load_set(s.formationSsa, kFormation[variant][side], 3);
            for (int k = 0; k < 3; k++) SSALoadSub(s.formationSsa, k, kFormationShared[variant][k]);
        }
        if (s.formationCb == nullptr) {
            auto* cb = new M_FORMATION::SSCB::CSetCallback;
            cb->side = side;
            s.formationCb = cb;
        }
    }
}

void setup_ready(int variant) {
    for (int side = 0; side < 2; side++) {
        MenuTeamSettingM_SIDE& s = S(side);
        if (s.readySsa == nullptr) s.readySsa = new_player(3);
        load_set(s.readySsa, kReady[variant][side]);
        if (s.readyCb == nullptr) {
            auto* cb = new M_READY::SSCB::CSetCallback;
            cb->side = side;
            s.readyCb = cb;
        }
    }
}

void setup_side_ssa() {
    for (int side = 0; side < 2; side++) {
        MenuTeamSettingM_SIDE& s = S(side);
        // Unlike the other set-ups, an existing player is skipped entirely and its file is not
        // loaded again.
        if (s.sideSsa != nullptr) continue;
        s.sideSsa = new_player(1);
        if (sprite_set_present(kSideSsaPage)) {
            SSALoadSub(s.sideSsa, 0, kSideSsa[side]);
            SSASetTPage(s.sideSsa, kSideSsaPage);
        }
    }
}

void term_sprites() {
    drop(W()->fieldSsa);
    term_side_sprites();
}

void term_side_sprites() {
    MenuTeamSettingM_WORK* w = W();
    for (MenuTeamSettingM_SIDE& s : w->side) {
        // Each player is deleted before its callback, since play() hands the callback to the
        // player and it must not outlive what it points to.
        drop(s.benchSsa);
        drop(s.benchCb);
        drop(s.assistSsa);
        drop(s.assistCb);
        drop(s.formationSsa);
        drop(s.formationCb);
        drop(s.readySsa);
        drop(s.readyCb);
        drop(s.sideSsa);
    }
}

// Fills in what stays the same for the frames: texture, layer, size and cut. The position stays 0
// here, because render_cnst sets it for each drawing from the moving area anchor. Without a layout
// row the frame has size 0.
void set_cnst_prim() {
    for (int side = 0; side < 2; side++) {
        MenuTeamSettingM_SIDE& s = S(side);
        for (int role = 0; role < 2; role++) {
            const STRUC_LAYOUT* f = main_entry(kStaffRows[side].frame[role]);
            s.frame[role] = {};
            s.frame[role].col = 0x80808080u;
            s.frame[role].tex = s16(role == 0 ? 47 : 48);
            s.frame[role].layer = kLayerFrame;
            s.frame[role].attr = SPR_WIDE;
            if (f != nullptr) {
                s.frame[role].pos[1][0] = s16(f->w), s.frame[role].pos[1][1] = s16(f->h);
                s.frame[role].uv[0][0] = s16(s16(f->tu) * 16), s.frame[role].uv[0][1] = s16(s16(f->tv) * 16);
                s.frame[role].uv[1][0] = s16(s16(f->w) * 16), s.frame[role].uv[1][1] = s16(s16(f->h) * 16);
            }
        }
    }
}

void ready_appear_field() {
    MenuTeamSettingM_WORK* w = W();
    for (int side = 0; side < 2; side++) {
        MenuTeamSettingM_SIDE& s = S(side);
        for (int k = 0; k < 7; k++) end(s.benchSsa, k);
        for (int k = 0; k < 3; k++) end(w->fieldSsa, k);
        for (int k = 0; k < 3; k++) end(s.readySsa, k);
        // parked: the plates are rebuilt on the first callback after the entry
        s.areaX = s.assistX = kParkX;
        // The match callback compares with staffX and the program callback with areaX, so both are
        // parked to cover either variant. Changing x alone is enough, as a difference in one
        // coordinate triggers the rebuild.
        s.staffX[0] = s.staffX[1] = kParkX;
        MenuCmnTeamMember_ShowPlayer(side, false);
    }
}

// Draws the side's mask and then, unless the area is out, the sign, frames and plates. The mask
// does not depend on the area flag, so a dimmed side stays dimmed while its staff area is away.
void render_cnst() {
    for (int side = 0; side < 2; side++) {
        MenuTeamSettingM_SIDE& s = S(side);
        const StaffRows& rows = kStaffRows[side];
        // 1.
        if (sflag(side, TSM_SIDE_DIM)) {
            // The fade becomes the alpha byte of a black mask: at 64 it is 0x40000000, the same
            // strength as the mask over a single plate further down.
            if (const STRUC_LAYOUT* d = main_entry(rows.dim))
                disp_bmask(kLayerMask, u32(s.fade) << 24, s16(d->x), s16(d->y), s16(d->w), s16(d->h));
        }
        // 2.
        if (sflag(side, TSM_SIDE_AREA_OUT)) continue;
        // 3.
        bool dim[2];
        if (sflag(side, TSM_SIDE_NO_ASSIST) || sflag(side, TSM_SIDE_STAFF_DIM)) {
            dim[0] = dim[1] = true;
        } else {
            // The two low bits are the halves of TSM_SIDE_MATCH, bit 0 for the coach and bit 1 for
            // the manager, so one role can be dimmed without the other.
            dim[0] = (s.sideFlags & 0x1) || sflag(side, TSM_SIDE_NO_COACH);
            dim[1] = (s.sideFlags & 0x2) || sflag(side, TSM_SIDE_NO_MANAGER);
        }
        // 4.
        if (program_variant() && sflag(side, TSM_SIDE_NO_COACH) && sflag(side, TSM_SIDE_NO_MANAGER)) {
            if (const STRUC_LAYOUT* e = main_entry(rows.sign)) {
                PRIM_SPR sign{};
                sign.col = 0x80808080u;
                sign.tex = s16(W()->tex[kSlotNoStaff]);
                sign.layer = kLayerSign;
                sign.attr = SPR_WIDE;
                sign.pos[0][0] = s16(s.areaX + s16(e->x)), sign.pos[0][1] = s16(s.areaY + s16(e->y));
                sign.pos[1][0] = s16(e->w), sign.pos[1][1] = s16(e->h);
                klvSetSprt(&sign);
            }
        }
        // 5.
        for (int role = 0; role < 2; role++) {
            // The match variant passes the dimming to the plate drawing. The program variant lays
            // its own mask at the plate's position and passes false, so a plate is not darkened
            // twice.
            if (match_variant()) {
                MenuCmnTeamMember_RenderPrimSupporter(&s.staffPrim[role], s.staff[role].user, dim[role]);
                continue;
            }
            if (dim[role]) {
                if (const STRUC_LAYOUT* d = main_entry(rows.dimSize[role]))
                    disp_bmask(kLayerSign, 0x40000000u, s.staffX[role], s.staffY[role], s16(d->w), s16(d->h));
            }
            const STRUC_LAYOUT* f = main_entry(rows.frame[role]);
            const STRUC_LAYOUT* b = main_entry(rows.base[role]);
            PRIM_SPR frame = s.frame[role];
            // The frame keeps its layout distance from the base row while the area moves: with the
            // frame at x 96, the base at 100 and the anchor at 40, it lands at 36. The copy leaves
            // the stored frame without a position.
            frame.pos[0][0] = s16(s.areaX + (f && b ? s16(f->x) - s16(b->x) : 0));
            frame.pos[0][1] = s16(s.areaY + (f && b ? s16(f->y) - s16(b->y) : 0));
            klvSetSprt(&frame);
            MenuCmnTeamMember_RenderPrimSupporter(&s.staffPrim[role], s.staff[role].user, false);
        }
    }
}

// The ready label and the side sprite do not depend on the area flag, but bench and assist button
// do, matching the test in render_cnst. The formation player is not drawn here; its panel belongs
// to draw_sub_menu.
void draw_side(int side) {
    MenuTeamSettingM_SIDE& s = S(side);
    if (s.readySsa != nullptr) s.readySsa->Draw();
    if (!sflag(side, TSM_SIDE_AREA_OUT)) {
        if (s.benchSsa != nullptr) s.benchSsa->Draw();
        if (program_variant() && s.assistSsa != nullptr) s.assistSsa->Draw();
    }
    draw_sub_menu(side);
    if (s.sideSsa != nullptr && s.sideSsaShown) s.sideSsa->Draw();
}

}  // namespace TSM

void MenuTeamSettingM_Draw() {
    MenuTeamSettingM_WORK* w = W();
    // Both flags are needed: the side loop and render_cnst use the per-side data, which count as
    // set up only once TSM_FLAG_SIDES is on. The null test comes first because flag() reads the
    // work.
    if (w == nullptr || !flag(TSM_FLAG_ACTIVE) || !flag(TSM_FLAG_SIDES)) return;
    if (flag(TSM_FLAG_POPUP) && w->popup != nullptr) w->popup->draw();
    for (int side = 0; side < 2; side++) draw_side(side);
    render_cnst();
    if (w->fieldSsa != nullptr) w->fieldSsa->Draw();
    MenuCmnTeamMember_Draw();
    // Pointer and help bar are drawn from here in the match variant only; in the program variant
    // this function leaves them out.
    if (match_variant()) {
        MenuCsrPointer_Draw();
        HelpBar_Draw();
    }
}
