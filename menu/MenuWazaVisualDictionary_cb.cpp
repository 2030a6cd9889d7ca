// The dictionary's sprite-part callbacks: a part's user data names the element (word 2) and its
// arguments (words 3-5); the callback paints texts, icons and pictures into it or moves another
// sprite player to it. Part positions come in 1/16 pixel; x >> 4 is the pixel (an arithmetic shift,
// so a part left of the screen lands a pixel further left, as the screens were laid out with).
#include <cstdio>
#include <cstring>

#include "app/file.h"
#include "app/mess.h"
#include "app/savedata.h"
#include "app/work.h"
#include "library/klv_pspr.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "menu/MenuWazaVisualDictionary.h"
#include "ui/HissatsuWaza.h"
#include "ui/MenuWork.h"
#include "ui/SSManager.h"

using namespace NSMWVD;

namespace {

// Each callback here is called for a part of a sprite animation and decides what that part
// becomes: it returns 0 to keep the part, with any changes made to its primitive, and 1 to drop
// it, usually because text was painted in its place or because it served as a position marker. The
// state comes from the shared work record, which the screens' steps fill and these callbacks
// mostly read. Window callbacks also pass their parts' positions on to other sprite players, so
// buttons, labels and icons follow an animated window. Where a list has a cursor, player or slot 0
// stands for the entry under it, and the callback's own index tells which entry a player paints.
constexpr int TEXT_LAYER = 3850;
constexpr int TEXT_BUF = 1024;

MWVD_WORK* W() { return s_pMWVDWork; }

// A part without user data gets key -1, which matches no case in the callbacks, so they leave it
// as it is.
int key(const SSAL_USER_DATA* ud) { return ud != nullptr ? ud->lRect[0] : -1; }
int arg(const SSAL_USER_DATA* ud, int k) { return ud != nullptr ? ud->lRect[1 + k] : 0; }
long px(long v) { return v >> 4; }

// Turns a missing message into an empty string, since the results go straight into snprintf as %s
// arguments, where a null pointer is undefined behaviour.
const char* mess(int id) {
    const char* s = MESSGet(1, id);
    return s != nullptr ? s : "";
}
const char* sys(int id) {
    const char* s = MESSGet(0, id);
    return s != nullptr ? s : "";
}

// Reads a big-endian word of a move's definition. A table that is not loaded, move 0 and a number
// past the table all give 0, which the callers treat as having no text. The offset itself is not
// checked, so it must lie inside one definition.
int def32(int move, int at) {
    if (app_wk.waza_tbl2 == nullptr || move <= 0 || move >= app_wk.waza_tbl2_num) return 0;
    return s32(get_be32(app_wk.waza_tbl2 + WAZDT_DEF_SIZE * size_t(move) + size_t(at)));
}
int participants(int move) { return _wazDef16(move, WAZDT_PARTICIPANTS_AT); }

// Accepts a null player and stops at the slots the player really has, so callers may pass a fixed
// slot count. All the slots it moves get the same offset.
void move_to(CSprAnim* s, int slots, long x, long y) {
    for (int i = 0; s != nullptr && i < slots && i < s->sSlotNum; i++) s->SSA_SetOffset(i, px(x), px(y));
}

// Cursor-first mapping: the player that shows entry k while the cursor is on c.
int mapped(int c, int k) { return k == c ? 0 : k < c ? k + 1 : k; }

// Moves the part's corners up so that the thumb stands at the recorded origin for the first entry
// and at its own place for the last.
void scroll_thumb(PRIM_SPR* prim, long y, int n, int c) {
    // A list with fewer than two entries, or a cursor outside it, is treated as the first of two
    // entries. This avoids dividing by zero and puts the thumb at the origin.
    if (n < 2 || c < 0 || c >= n) c = 0, n = 2;
    // With the origin at pixel 100, the part at pixel 300, 5 entries and the cursor on 1, the
    // thumb moves up 0.75 * 200 = 150 pixels. On entry 4 the factor is 0 and the part keeps its
    // place.
    const f32 up = (1.0f - f32(c) / f32(n - 1)) * f32(px(y) - W()->scrollOrigin);
    const int d = int(up);
    // The corners are in 1/16 pixel, so the whole-pixel shift is multiplied by 16 again; 150
    // pixels take 2400 off each corner.
    for (auto& p : prim->pos) p[1] = s16(p[1] - 16 * d);
}

// A face or emblem cut of a cut table, or false when the table has no such cut.
bool set_cut(PRIM_SPR* prim, int table, int cut, int tex, int layer) {
    MWVD_WORK* w = W();
    if (w->cut[table] == nullptr || cut < 0 || cut >= w->cutNum[table]) return false;
    MenuWork_SettingSprite(prim, &w->cut[table][cut], tex, layer);
    return true;
}

// Maps a visible row to its record by adding the scroll position within the group under the
// cursor; rows beyond the group's end give null, which callers must test.
const WazViewInfo* row_move(int i) { return _wazAt(W()->groupCursor, W()->moveScroll + i); }

}  // namespace

// One class serves the marks of several screens, so the meaning of index depends on the mode: a
// category on the top menu, a visible row in the list, a cell of the current page in the player
// window. In any other mode the mark is hidden.
int NSMWVD_CB::CMN_NEW_ICON::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32,
                                                              PRIM_SPR* prim) {
    if (key(ud) != 0) return 0;
    const MWVD_WORK* w = W();
    const int i = index;
    switch (w->mode) {
    case MODE_TOP_IN:
    case MODE_TOP:
    case MODE_TOP_OUT: return i >= 0 && i < 4 && w->newFlags[i] ? 0 : 1;
    case MODE_GROUPS:
    case MODE_MOVES: {
        if (i < 0 || i >= ROWS) return 1;
        const WazViewInfo* r = row_move(i);
        // The mark needs a move that is obtained and whose "not new" flag is still unset in the
        // save data.
        return r != nullptr && r->obtained && !Savedata_ChkWazaZukanNotNewFlag(r->move) ? 0 : 1;
    }
    case MODE_SCENE:
    case MODE_PLAYER_WINDOW: {
        // A page holds 16 cells, so mark 3 on page 1 looks at cell 19. The last page may be partly
        // filled, hence the test against cellNum.
        const int cell = w->page * 16 + i;
        if (i < 0 || i >= 16 || cell >= w->cellNum || w->cells[cell].def == nullptr) return 1;
        const int id = w->cells[cell].def->ply_id.get();
        if (id <= 0 || Savedata_ChkPlayerFlag(id, 3)) return 1;
        prim->layer = 3864;
        return 0;
    }
    default: return 1;
    }
}

int NSMWVD_CB::TOP_MENU::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32,
                                                          PRIM_SPR* prim) {
    MWVD_WORK* w = W();
    switch (key(ud)) {
    case 0: prim->layer = 3844; return 0;
    case 1: {
        const int item = arg(ud, 0);
        if (item < 0 || item > 3) return 0;
        // Each category has four consecutive texture pages from 10 on, one per picture variant:
        // category 2 with variant 1 uses page 19. The range test below keeps the index within 10
        // to 25 but does not check that the variant belongs to the category.
        const int t = 10 + 4 * item + w->pictureVariant;
        if (t >= 10 && t < 26) prim->tex = s16(w->menuTex[t]);
        move_to(w->newMark[item], 1, x, y);
        return 0;
    }
    case 10: {
        const int a1 = arg(ud, 0), a2 = arg(ud, 1);
        // A first argument of 1 moves the slot on by one, so its second argument 0 means slot 1; a
        // first argument of 2 selects the rival's side and leaves the slot unchanged.
        const int n = a1 == 1 ? a2 + 1 : a2;
        const bool shown = _spriteSettingPlayerSimpleIcom(prim, n, a1 == 2, arg(ud, 2) == 1);
        return shown ? 0 : 1;
    }
    case 11: {
        const WazViewInfo* r = w->selected;
        const int role = arg(ud, 0);
        // While the player window is open, parts of roles other than the one being chosen are kept
        // whether or not the role is filled.
        if (w->mode == MODE_PLAYER_WINDOW && w->windowItem != role) return 0;
        if (r == nullptr) return 0;
        // The part stands for an empty role, so it disappears once the role has a player. For role
        // 1 either partner is enough.
        const bool filled = role == 0 ? r->player > 0 : role == 1 ? (r->partner1 > 0 || r->partner2 > 0) : r->rival > 0;
        return filled ? 1 : 0;
    }
    case 20:
        if (arg(ud, 0) == 0) DispText(7296 + NS_WAZZKN::s_bgmNo, 4, prim, 0, 0, 1, 100);
        return 1;
    default: return 0;
    }
}

int NSMWVD_CB::SORT_WINDOW::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32,
                                                             PRIM_SPR* prim) {
    MWVD_WORK* w = W();
    switch (key(ud)) {
    case 2: DispText(7320, 3868, prim, 0, 0, 0, 100); return 1;
    case 3: DispText(7326 + w->sortCursor, 3868, prim, 0, 0, 0, 100); return 1;
    case 4: {
        const int k = arg(ud, 0);
        // The place belongs to option k, but which player shows k changes with the cursor, so the
        // player is found by its callback's index. The cast relies on cbSortBtn holding nothing
        // but SORT_BUTTON callbacks. Player 0, the one under the cursor, has two slots to move.
        for (int p = 0; p < SORT_OPTIONS; p++) {
            const auto* cb = static_cast<const NSMWVD_CB::SORT_BUTTON::CSetCallback*>(w->cbSortBtn[p]);
            if (cb != nullptr && cb->index == k) move_to(w->sortBtn[p], p == 0 ? 2 : 1, x, y);
        }
        // The mark stands on the order in effect (sortType), while the help text of case 3 follows
        // the cursor.
        if (k == w->sortType) move_to(w->sortMark, 1, x, y);
        return 1;
    }
    default: return 0;
    }
}

int NSMWVD_CB::SORT_BUTTON::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32,
                                                             PRIM_SPR* prim) {
    if (key(ud) != 0) return 0;
    // Category and option fall back to 0 when out of range, since both index the table of enabled
    // options. Options the category does not offer are still painted, but with 8 in place of 0 as
    // the text's style argument.
    const int cat = W()->category >= 0 && W()->category < 4 ? W()->category : 0;
    const int k = index >= 0 && index < SORT_OPTIONS ? index : 0;
    DispText(7321 + k, 3868, prim, 0, 0, _bSortEnableOfWazType[cat][k] ? 0 : 8, 100);
    return 1;
}

int NSMWVD_CB::WAZ_LIST_WINDOW::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y,
                                                                 f32, PRIM_SPR* prim) {
    MWVD_WORK* w = W();
    const int a1 = arg(ud, 0), a2 = arg(ud, 1), a3 = arg(ud, 2);
    switch (key(ud)) {
    case 0: DispText(7332 + w->sortedType, TEXT_LAYER, prim, 0, 0, 0, 100); return 1;
    case 1: {
        // The window holds label places for every sort order, and those of the other orders are
        // dropped. Order 4 has no places of its own for its labels and borrows those of order 2.
        if (a1 != w->sortedType && !(w->sortedType == 4 && a1 == 2)) return 1;
        if (a1 == 0) {
            move_to(w->label[LABEL_LV], 1, x, y);
            move_to(w->label[LABEL_LV_BTN], 1, x, y);
            return 1;
        }
        CSprAnim* set = nullptr;
        if (a1 == 1) set = w->label[LABEL_NAME];
        else if (a1 == 3) set = w->label[LABEL_FIVE];
        else if (a1 == 2 && ((w->sortedType == 2 && a2 == w->builtCategory) || (w->sortedType == 4 && a2 == 3)))
            set = a2 == 0 ? w->label[LABEL_FOUR] : a2 == 2 ? w->label[LABEL_TWO] : a2 == 3 ? w->label[LABEL_THREE] : nullptr;
        if (set != nullptr) {
            // The label of the group under the cursor is play slot 0 of the set; the others fill
            // the slots after it in order.
            const int slot = mapped(w->groupCursor, a3);
            if (slot >= 0 && slot < set->sSlotNum) set->SSA_SetOffset(slot, px(x), px(y));
        }
        return 1;
    }
    case 2:
        if (a1 == w->sortedType && (a1 != 2 || a2 == w->builtCategory)) {
            prim->layer = TEXT_LAYER;
            return 0;
        }
        return 1;
    // The part only gives the row's position; the row itself is drawn by the called function.
    case 3: _spriteSettingWazListList(a1, int(px(x)), int(px(y))); return 1;
    case 4:
        // The part with argument 0 marks the top of the scroll track and is not drawn. It has to
        // be handled before the thumb's part, which measures its travel from the recorded origin.
        if (a1 == 0) {
            w->scrollOrigin = int(px(y));
            return 1;
        }
        if (w->groupCursor >= 0 && w->groupCursor < w->groupNum) scroll_thumb(prim, y, w->groups[w->groupCursor].count, w->moveCursor);
        return 0;
    default: return 0;
    }
}

int NSMWVD_CB::WAZ_LIST_SORT_LV_BTN::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long,
                                                                      f32, PRIM_SPR*) {
    if (key(ud) != 0) return 0;
    // Keeps one button part, that of the group under the cursor.
    return arg(ud, 0) == W()->groupCursor ? 0 : 1;
}

int NSMWVD_CB::WAZ_DETAIL_WINDOW::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y,
                                                                   f32, PRIM_SPR*) {
    // The frame's contents belong to a separate player, so it is moved here each time the window's
    // part is handled and follows the window's animation.
    if (key(ud) == 0) move_to(W()->detailFrame, 1, x, y);
    return 0;
}

int NSMWVD_CB::WAZ_DETAIL_WINDOW_POS::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long,
                                                                       f32, PRIM_SPR* prim) {
    MWVD_WORK* w = W();
    const WazViewInfo* r = w->selected;
    // Without a selected record the move is 0, for which def32 gives 0.
    const int m = r != nullptr ? r->move : 0;
    const int a1 = arg(ud, 0);
    char buf[TEXT_BUF];
    switch (key(ud)) {
    case 0:
        if (r == nullptr) return 1;
        if (a1 == 0) {
            std::snprintf(buf, sizeof buf, "%s#W%s", sys(76), mess(_wazRec32(m, 8)));
            DispText(buf, 3863, prim, 0, 0, 0, 100);
        } else if (a1 == 1) {
            const char* t = getWazaStr(def32(m, 76));
            std::snprintf(buf, sizeof buf, "#W%s", t != nullptr ? t : "");
            DispText(buf, 3863, prim, 0, 0, 1, 100);
        }
        return 1;
    case 1:
        if (a1 == 0) DispText(7292, 3863, prim, 0, 0, 1, 100);
        else if (a1 == 1 && r != nullptr && participants(m) >= 2 && def32(m, 88) > 0) DispText(def32(m, 88), 3863, prim, 0, 0, 17, 100);
        else if (a1 == 2 && r != nullptr && participants(m) < 2) DispText(7291, 3863, prim, 0, 0, 1, 100);
        return 1;
    case 2:
        if (a1 == 0) DispText(7293, 3863, prim, 0, 0, 0, 100);
        else if (a1 == 1 && r != nullptr && def32(m, 84) > 0) DispText(def32(m, 84), 3863, prim, 0, 0, 17, 100);
        return 1;
    case 3: {
        if (r == nullptr) return 1;
        prim->layer = 3864;
        const int n = participants(m);
        // Three pictures share the place, for one, two, and three or more participants, and
        // exactly one passes whatever the count is.
        const bool shown = (a1 == 0 && n < 2) || (a1 == 1 && n == 2) || (a1 == 2 && n >= 3);
        return shown ? 0 : 1;
    }
    case 4:
        prim->tex = s16(w->menuTex[THUMB_TEX]);
        prim->layer = 3861;
        return 0;
    default: return 0;
    }
}

int NSMWVD_CB::WAZ_SCENE::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32,
                                                           PRIM_SPR* prim) {
    MWVD_WORK* w = W();
    char buf[TEXT_BUF];
    switch (key(ud)) {
    case 50:
        move_to(w->playerIconFrame, 1, x, y);
        // Slots 1 to 4 of the scene's manager move along with the player icon frame, so the whole
        // player window keeps together. The manager is used without a null test and must exist
        // before this part plays.
        for (int g = 1; g <= 4; g++) w->sceneMgr->SSM_SSA_SetOffset(g, px(x), px(y));
        return 0;
    case 60:
        if (w->windowTeamId > 0 && w->windowEmblem > 0 && set_cut(prim, 1, w->windowEmblem - 1, w->menuTex[66], 3849)) return 0;
        return 1;
    case 61:
        if (w->windowItem == 0) {
            if (w->selected != nullptr) {
                std::snprintf(buf, sizeof buf, "%s#W%s", sys(76), mess(_wazRec32(w->selected->move, 8)));
                DispText(buf, 3858, prim, 0, -6, 0, 100);
            }
        } else if ((w->windowItem == 1 || w->windowItem == 2) && w->windowTeamId > 0 && app_wk.team_info != nullptr &&
                   w->windowTeamId < app_wk.team_info_num) {
            // The record's name number is a common word's, as for every other team name.
            const u8* t = app_wk.team_info + 100 * size_t(w->windowTeamId);
            const char* name = MatchSetting_GetDefTeamName(w->windowTeamId);
            std::snprintf(buf, sizeof buf, "%s%s", sys(24), name != nullptr ? name : "");
            DispText(buf, 3858, prim, 0, s32(get_be32(t + 96)), 0, 80);
        }
        return 1;
    default: return 0;
    }
}

int NSMWVD_CB::WAZ_SCENE_MENU_POS::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y,
                                                                    f32, PRIM_SPR*) {
    if (key(ud) != 0) return 0;
    MWVD_WORK* w = W();
    // The partner submenu reuses the main menu's icon players, so the cursor that decides the
    // order depends on which menu is open. With the partner cursor on 1, entry 1 goes to icon 0
    // and entry 0 to icon 1.
    const int c = w->partnerMode ? w->partnerCursor : w->sceneCursor;
    const int p = mapped(c, arg(ud, 0));
    if (p >= 0 && p < MENU_ICONS) move_to(w->menuIcon[p], 2, x, y);
    return 1;
}

int NSMWVD_CB::WAZ_SCENE_MENU_ICON::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long,
                                                                     f32, PRIM_SPR* prim) {
    if (key(ud) != 0) return 0;
    const MWVD_WORK* w = W();
    // The index is the menu entry, not the player's number: it selects both the text and the
    // enabled flag, so it must match the place WAZ_SCENE_MENU_POS gives this player. Disabled
    // entries are painted with 8 as the style argument.
    const int k = index;
    if (w->partnerMode) {
        const bool on = k >= 0 && k < 2 && w->partnerItemOn[k];
        DispText(7358 + k, TEXT_LAYER, prim, 0, 0, on ? 0 : 8, 100);
    } else {
        const bool on = k >= 0 && k < 5 && w->sceneItemOn[k];
        DispText(7353 + k, TEXT_LAYER, prim, 0, 0, on ? 0 : 8, 100);
    }
    return 1;
}

int NSMWVD_CB::WAZ_SCENE_PLAYER_ICON_POS::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x,
                                                                           long y, f32, PRIM_SPR*) {
    if (key(ud) == 0) _spriteSettingWazScenePlayerIcon(arg(ud, 0), int(px(x)), int(px(y)));
    return key(ud) == 0 ? 1 : 0;
}

int NSMWVD_CB::STADIUM_SELECT_WINDOW::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x,
                                                                       long y, f32, PRIM_SPR* prim) {
    switch (key(ud)) {
    case 0: move_to(W()->stadiumIcon, 4, x, y); return 1;
    case 1: DispText(7362, TEXT_LAYER, prim, 0, 0, 1, 100); return 1;
    default: return 0;
    }
}

int NSMWVD_CB::STADIUM_SELECT_ICON::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32,
                                                                     PRIM_SPR* prim) {
    if (key(ud) != 0) return 0;
    const MWVD_WORK* w = W();
    const int n = w->stadiumNum;
    // Returning here also protects the modulo below from a zero divisor.
    if (n <= 0) return 1;
    // The argument is a distance from the cursor and wraps round: with 5 stadiums, cursor 0 and
    // distance -1, (0 - 1 + 10) % 5 gives 4, the last one. The added 2 * n covers distances down
    // to twice the list's length, and the correction after it handles larger ones.
    int pos = (w->stadiumCursor + arg(ud, 0) + 2 * n) % n;
    if (pos < 0) pos += n;
    const int s = w->stadiums[pos];
    prim->tex = s16(s >= 0 && s < STADIUMS ? w->stadiumTex[s] : -1);
    return 0;
}

int NSMWVD_CB::UNIFORM_SELECT_WINDOW::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x,
                                                                       long y, f32, PRIM_SPR* prim) {
    MWVD_WORK* w = W();
    switch (key(ud)) {
    case 0: {
        const WazViewInfo* r = w->selected;
        const int kind = r == nullptr ? 0 : w->uniformSide == 0 ? r->userUniform : r->rivalUniform;
        DispText(kind == 1 ? 2818 : 2817, TEXT_LAYER, prim, 0, 0, 0, 60);
        return 1;
    }
    case 1: {
        const int r = arg(ud, 0);
        // The cursor is an absolute list position while the part's argument is a visible row, so
        // the scroll is taken off first: cursor 7 with scroll 4 gives row 3, shown by player 0.
        const int p = mapped(w->uniformCursor - w->uniformScroll, r);
        if (p >= 0 && p < UNIFORM_ICONS) move_to(w->uniformIcon[p], 2, x, y);
        if (r == w->decidedUniform - w->uniformScroll) move_to(w->uniformMark, 2, x, y);
        return 1;
    }
    case 2:
        if (arg(ud, 0) == 0) {
            // Shares scrollOrigin with the move list, so this window's marker part must record its
            // own origin before its thumb part is handled.
            w->scrollOrigin = int(px(y));
            return 1;
        }
        scroll_thumb(prim, y, w->uniformNum, w->uniformCursor);
        return 0;
    default: return 0;
    }
}

int NSMWVD_CB::UNIFORM_SELECT_LIST_ICON::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long,
                                                                          f32, PRIM_SPR* prim) {
    const MWVD_WORK* w = W();
    // The index is a visible row. Rows past the end of the list paint nothing, so a short list
    // leaves the remaining icons empty.
    const int row = w->uniformScroll + index;
    const bool exists = row >= 0 && row < w->uniformNum;
    switch (key(ud)) {
    case 0:
        if (exists) {
            const auto& u = w->uniforms[row];
            char buf[TEXT_BUF];
            // A uniform that is not owned gets an extra message in front of its name and 8 added
            // to the style argument, as with disabled entries elsewhere.
            std::snprintf(buf, sizeof buf, "%s%s%s", u.owned ? "" : mess(4152), sys(26), mess(u.nameText));
            DispText(buf, TEXT_LAYER, prim, 0, 0, u.owned ? 1 : 1 + 8, 70);
        }
        return 1;
    case 1:
        if (exists && w->uniforms[row].emblem > 0 && set_cut(prim, 1, w->uniforms[row].emblem - 1, w->menuTex[66], 3851)) return 0;
        return 1;
    default: return 0;
    }
}

int NSMWVD_CB::UNIFORM_SELECT_CHARA_ICON::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long,
                                                                           long, f32, PRIM_SPR* prim) {
    if (key(ud) != 0) return 0;
    // Shows slot 0 of the side whose uniform is being chosen; any nonzero uniformSide means the
    // rival. An argument of 1 asks for the alternative picture.
    return _spriteSettingPlayerSimpleIcom(prim, 0, W()->uniformSide, arg(ud, 0) == 1) ? 0 : 1;
}

int NSMWVD_CB::UNIFORM_SELECT_BTN_HELP::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long,
                                                                         long, f32, PRIM_SPR* prim) {
    if (key(ud) != 0) return 0;
    char buf[TEXT_BUF];
    std::snprintf(buf, sizeof buf, "%s%s%s", sys(4), sys(26), mess(2822));
    DispText(buf, TEXT_LAYER, prim, 0, 0, 0, 66);
    // Unlike most text parts, this one is kept, so the text appears together with the part's own
    // picture.
    return 0;
}
