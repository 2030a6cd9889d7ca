// The dictionary's scene set-up behind its screens: which menu items may be chosen, the player
// window filled team by team and page by page, what a chosen player does to the other performers,
// the stadium and uniform lists' animations, player cells and faces, and the replay's parameters.
#include <cstring>

#include "app/file.h"
#include "app/nc6uty_sprt.h"
#include "app/savedata.h"
#include "app/work.h"
#include "chara/Shadow.h"
#include "library/klv_calc.h"
#include "library/klv_pspr.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/waza.h"
#include "menu/MenuWazaVisualDictionary.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuTpData.h"
#include "ui/MenuWork.h"
#include "ui/SSManager.h"
#include "ui/UtilityKit.h"

using namespace NSMWVD;

namespace {

constexpr u32 ONCE = SSA_WIDE | SSA_KEEP;
constexpr u32 LOOP = SSA_WIDE | SSA_LOOP;
// The window holds two pages of 16 cells, which is why page numbers are 0 and 1.
constexpr int CELLS = 32;
constexpr int PAGE_CELLS = 16;
constexpr int TEAMS = MENU_TP_DATA::TEAM_ORG_NUM;
constexpr int SECOND_FACE_CUTS = 28;
constexpr int VISIBLE_UNIFORMS = 7;
constexpr int ICON_LAYER = 3847;

MWVD_WORK* W() { return s_pMWVDWork; }

int kind_index_of(int move) { return _wazRec32(move, 20); }
int participants_of(int move) { return _wazDef16(move, WAZDT_PARTICIPANTS_AT); }

// Group kinds of the move's four participants (0 where the move has no kind record).
void kinds_of(int move, int out[4]) {
    // A move without a kind record gives four zeros instead of reading a table entry that does not
    // apply to it.
    const be<s32>* k = kind_index_of(move) != 0 ? WAZGetMdlType(move) : nullptr;
    for (int i = 0; i < 4; i++) out[i] = k != nullptr ? k[i].get() : 0;
}

int count_kinds(int move, int (*is)(int)) {
    int k[4], n = 0;
    kinds_of(move, k);
    for (int v : k)
        if (is(v)) n++;
    return n;
}

int face_cut_of(const PLAYER_DEF* d) { return d != nullptr ? d->param_row.get() : -1; }

// The player's row selects the cut, and the second face lies 28 cuts further on: row 5 uses cuts 5
// and 33. The row itself is tested for being negative, since -1 plus 28 would otherwise pass as
// cut 27.
const KLV_TEXCUT* face_cut(const PLAYER_DEF* d, bool second) {
    const MWVD_WORK* w = W();
    const int c = face_cut_of(d) + (second ? SECOND_FACE_CUTS : 0);
    if (face_cut_of(d) < 0 || w->cut[0] == nullptr || c >= w->cutNum[0]) return nullptr;
    return &w->cut[0][c];
}

// A face at a layout entry moved by (dx, dy), in the player's team face page.
void draw_face(const PLAYER_DEF* d, bool second, int entry, int dx, int dy, int layer, u32 alpha) {
    const MWVD_WORK* w = W();
    const KLV_TEXCUT* cut = face_cut(d, second);
    // The cast to unsigned makes a negative entry fail the same range test as one that is too
    // large.
    if (cut == nullptr || w->layout[2] == nullptr || u32(entry) >= w->layoutRows[2]) return;
    PRIM_SPR prim{};
    const STRUC_LAYOUT& at = w->layout[2][entry];
    make_sprt_layout(&at, &prim, s8(0x22), at.x + dx, at.y + dy, 1.0f);
    // the layout's rectangle takes the cut as a rectangle (the corners of MenuWork_SettingSprite go
    // round in a sprite player's order, which would lay the face on its side here)
    prim.tex = s16(_stTeamFaceTex::getTexpageFromTeam(d->team_id.get()));
    prim.layer = s16(layer);
    set_uv_to_prm(&prim, cut->u, cut->v, cut->w, cut->h, 2);
    // Replaces only the alpha byte and keeps the colour that the layout gave.
    prim.col = (prim.col & 0x00FFFFFFu) | (alpha << 24);
    klvSetSprt(&prim);
}

// Team 4 counts as team 1, so a match between these two is treated as one team against itself.
bool same_team(int a, int b) {
    const auto fold = [](int t) { return t == 4 ? 1 : t; };
    return fold(a) == fold(b);
}

// The next team-organisation row from `team` in `direction` whose available players include one
// that `fits`; the window shows it unless `probe`. False when no other row has one.
template <class Fits>
bool team_page_change(int team, int direction, bool probe, Fits fits) {
    MWVD_WORK* w = W();
    const int step = direction < 0 ? -1 : 1;
    int t = team;
    for (int n = 0; n < TEAMS; n++) {
        // Adding TEAMS keeps the remainder from going negative, so stepping back from row 0
        // reaches the last row. A start of -1 with a forward step begins at row 0.
        t = (t + step + TEAMS) % TEAMS;
        // Coming back to the starting row means that no other row fits. A start of -1 is never met
        // again, so the loop count ends that search after one full round.
        if (t == team) return false;
        const MENU_TP_DATA::TeamOrgData* row = MENU_TP_DATA::GetTeamOrgData(t);
        if (row == nullptr) continue;
        // Players are first placed by their row within the team, so the window follows team order
        // and not the order of the available list.
        PLAYER_DEF* placed[CELLS] = {};
        bool any = false;
        for (int i = 0; i < w->playerNum; i++) {
            PLAYER_DEF* d = UtilityKit::getPlayerDefAddrBase(w->players[i]);
            if (d == nullptr || d->team_id.get() != row->team) continue;
            const int pos = d->param_row.get();
            // The first player to claim a position keeps it. Positions beyond the 32 cells are
            // ignored, and the filter runs last, after the cheaper tests.
            if (pos < 0 || pos >= CELLS || placed[pos] != nullptr || !fits(w->players[i])) continue;
            placed[pos] = d;
            any = true;
        }
        if (!any) continue;
        // A probe returns before any window field is written, so the page on display is not
        // disturbed.
        if (probe) return true;
        std::memset(w->cells, 0, sizeof w->cells);
        int count = 0;
        // Gaps are closed here: players in positions 3 and 9 become cells 0 and 1.
        for (PLAYER_DEF* d : placed)
            if (d != nullptr) w->cells[count].def = d, w->cells[count++].choosable = 1;
        w->windowTeam = t;
        w->windowTeamId = row->team;
        w->windowEmblem = MENU_TP_DATA::GetTeamOrgEmblemID(row);
        w->cellNum = count;
        // Moving backwards opens the team's last page, so paging continues without a jump. With 20
        // players this is (20 - 1) / 16 = 1, and with exactly 16 it is 0.
        w->page = step > 0 ? 0 : (count - 1) / PAGE_CELLS;
        w->pageSwitch[1] = count > PAGE_CELLS ? 1 : 0;
        return true;
    }
    return false;
}

// A player copied into the next free entry of the side's list, dressed for the side.
PLAYER_DEF* side_copy(int side, int id, int team, int outfit, int kind, int& memberSlot) {
    const PLAYER_DEF* master = UtilityKit::getPlayerDefAddrBase(id);
    PLAYER_DEF* list = PlyDefSideList(side);
    if (master == nullptr || list == nullptr) return nullptr;
    PLAYER_DEF* d = nullptr;
    // An entry with player id 0 is free. The search therefore relies on _initWazPreview having
    // cleared both lists before the first copy.
    for (int i = 0; i < SIDE_MEMBERS && d == nullptr; i++)
        if (list[i].ply_id.get() == 0) d = &list[i];
    if (d == nullptr) return nullptr;
    *d = *master;
    // The team is written after the whole definition has been copied, or the copy would overwrite
    // it. The master definition keeps its own team.
    d->team_id = team;
    SetTeamDefToBodyExDirect(d, outfit, kind, getTeamDef(team, 0));
    // memberSlot belongs to the caller and counts per side. It moves on only when an entry was
    // written, so the match setting has no gaps after a skipped player.
    if (memberSlot < MS_PLAYERS) match_setting.team[side].player[memberSlot++].ply_id = s16(id);
    if (MatchSetting_SetupCorvalen(side, d)) {
        int partner = GetCorvalenPlyID(id, 1);
        // The first lookup takes precedence, and the second is used only when it finds no id.
        if (partner <= 0) partner = GetCorvalenPlyID(id, 0);
        d->corv_ply_id = s16(partner);
    }
    return d;
}

// A random available player who is none of the record's performers' characters, or -1.
int random_rival_team_player(const WazViewInfo* r) {
    MWVD_WORK* w = W();
    _shufflePlayers();
    for (int i = 0; i < w->playerNum; i++) {
        const int id = w->shuffled[i];
        if (id <= 0) continue;
        // The rival is tested separately because _isSameAsPerformer covers only the player and the
        // two partners.
        if (_isSameAsPerformer(r, id) || (r->rival > 0 && ChkPlyIDIsSame(id, r->rival, 1))) continue;
        return id;
    }
    return -1;
}

}  // namespace

// Words are stored big-endian, so word 243 is read from byte offset 972. Missing data or an index
// out of range gives 0.
int _wvdGameParam(int word) {
    if (app_wk.game_param == nullptr || word < 0 || word >= app_wk.game_param_num) return 0;
    return s32(get_be32(app_wk.game_param + 4 * word));
}

// Finds which version of the move the record's current performers produce. Without a change
// definition or a positive result, the move itself is returned; a null record gives -1. Callers
// compare results from before and after a change to see whether the menu must be rebuilt.
int _getWazVariant(const WazViewInfo* r) {
    if (r == nullptr) return -1;
    WAZ_CHANGE_DEF def;
    if (!NS_WAZDT::FindChangeDef(r->move, true, &def)) return r->move;
    const int players[3] = {r->player, r->partner1, r->partner2};
    const int v = NS_WAZDT::GetChangeWazIDOfReferPlayerCore(def, players);
    return v > 0 ? v : r->move;
}

// Items 3 and 4 stay available even without a selected move. Partner and rival items depend on the
// variant's kinds, so this has to run again when the variant changes.
void _initWazSceneMenu() {
    MWVD_WORK* w = W();
    w->sceneCursor = 0;
    std::memset(w->sceneItemOn, 0, sizeof w->sceneItemOn);
    w->sceneItemOn[3] = w->sceneItemOn[4] = 1;
    if (w->selected == nullptr) return;
    const int v = _getWazVariant(w->selected);
    w->sceneItemOn[0] = 1;
    w->sceneItemOn[1] = count_kinds(v, WAZIsGroupOwnGroup) > 0 ? 1 : 0;
    w->sceneItemOn[2] = count_kinds(v, WAZIsGroupEnemy) > 0 ? 1 : 0;
}

void _initWazSceneMenuPartner() {
    MWVD_WORK* w = W();
    w->partnerCursor = 0;
    const int n = w->selected != nullptr ? count_kinds(_getWazVariant(w->selected), WAZIsGroupOwnGroup) : 0;
    // One partner kind enables only the first item, and two enable both.
    for (int k = 0; k < 2; k++) w->partnerItemOn[k] = n > k ? 1 : 0;
}

// Empties the window and then fills it for item 0 (player), 1 (partner) or 2 (rival). Without a
// selected move it stays empty and windowItem keeps its earlier value.
void _settingWazScenePlayerWindow(int item) {
    MWVD_WORK* w = W();
    w->gridCursor = 0;
    w->pageSwitch[0] = w->pageSwitch[1] = 0;
    std::memset(w->cells, 0, sizeof w->cells);
    w->cellNum = w->page = 0;
    w->windowTeam = w->windowTeamId = w->windowEmblem = -1;
    const WazViewInfo* r = w->selected;
    if (r == nullptr) return;
    const int v = _getWazVariant(r);
    if (item == 0) {
        int ids[36], n = 0;
        // Owners are gathered from the ids composed for the base move, not just the current
        // variant, because choosing another player may lead to a different variant.
        NS_WAZDT::GetComposeWazID(n, ids, 36, r->move);
        for (int i = 0; i < n; i++)
            for (int k = 0; k < WAZDT_LIST_LEN; k++) {
                const int owner = _wazDef16(ids[i], WAZDT_OWNER_AT + 2 * k);
                if (owner <= 0) continue;
                s32 chars[5];
                GetPLYIDToListIDTbl(chars, owner, 1);
                for (int c = 0; c < 5 && chars[c] > 0; c++) {
                    PLAYER_DEF* d = UtilityKit::getPlayerDefAddrBase(chars[c]);
                    if (d == nullptr || !Savedata_ChkPlayerFlag(chars[c], 0)) continue;
                    // One character can be reached through several owners or ids, so a definition
                    // already in the window is not added twice.
                    bool had = false;
                    for (int j = 0; j < w->cellNum && !had; j++) had = w->cells[j].def == d;
                    // More fitting players than cells: the first ones stay.
                    if (had || w->cellNum >= CELLS) continue;
                    w->cells[w->cellNum].def = d;
                    w->cells[w->cellNum++].choosable = 1;
                }
            }
        w->pageSwitch[1] = w->cellNum > PAGE_CELLS ? 1 : 0;
    } else if (item == 1) {
        // Filling must come first because it sets windowTeam. The probe then starts from that row
        // and reports whether another team can be paged to.
        _settingWazScenePlayerWindowOpPartnerByPageChange(-1, 1, false, v, r->player);
        w->pageSwitch[0] = _settingWazScenePlayerWindowOpPartnerByPageChange(w->windowTeam, 1, true, v, r->player) ? 1 : 0;
    } else if (item == 2) {
        _settingWazScenePlayerWindowRivalByPageChange(-1, 1, false);
        w->pageSwitch[0] = _settingWazScenePlayerWindowRivalByPageChange(w->windowTeam, 1, true) ? 1 : 0;
    } else {
        return;
    }
    w->windowItem = item;
}

// Supplies the partner filter for the team search. The main performer's character is excluded
// first; after that, a move with no required partner accepts standard bodies, and others need a
// match in the partner list.
bool _settingWazScenePlayerWindowOpPartnerByPageChange(int team, int direction, bool probe, int move, int player) {
    if (participants_of(move) < 2) return false;
    const bool any = _isAnyPartnerWaz(move);
    return team_page_change(team, direction, probe, [&](int id) {
        if (player > 0 && ChkPlyIDIsSame(id, player, 1)) return false;
        if (any) return _isStandardBodyPlayer(id);
        for (int k = 0; k < WAZDT_LIST_LEN; k++) {
            const int listed = _wazDef16(move, WAZDT_PARTNER_AT + 2 * k);
            if (listed > 0 && _isInPlayerListOf(id, listed)) return true;
        }
        return false;
    });
}

// The rival filter accepts everyone, so a team qualifies as soon as one available player has a
// valid cell position.
bool _settingWazScenePlayerWindowRivalByPageChange(int team, int direction, bool probe) {
    return team_page_change(team, direction, probe, [](int) { return true; });
}

void _settingWazScenePlayerWindowPageSlide(int direction) {
    MWVD_WORK* w = W();
    const bool other = w->pageSwitch[0] != 0;
    if (w->cellNum > PAGE_CELLS) {
        if (!other) {
            // With a single team the two pages wrap round: page 1 forward is (1 + 1 + 2) % 2 = 0,
            // and page 0 backward is 1.
            w->page = (w->page + direction + 2) % 2;
            return;
        }
        // With other teams to visit, the move stays inside the team until its edge page is reached
        // and only then goes on to the next team.
        if ((direction < 0 && w->page == 1) || (direction > 0 && w->page == 0)) {
            w->page += direction < 0 ? -1 : 1;
            return;
        }
    }
    if (!other || w->selected == nullptr) return;
    if (w->windowItem == 1)
        _settingWazScenePlayerWindowOpPartnerByPageChange(w->windowTeam, direction, false, _getWazVariant(w->selected),
                                                          w->selected->player);
    else if (w->windowItem == 2)
        _settingWazScenePlayerWindowRivalByPageChange(w->windowTeam, direction, false);
}

// Puts the chosen player into the position the window was opened for, then repairs the rest of the
// record. The order is fixed: clear duplicates, assign, remove performers the move does not allow,
// then fill the gaps.
void _selWazScenePlayer(WazViewInfo* r, PLAYER_DEF* def, int) {
    MWVD_WORK* w = W();
    if (r == nullptr || def == nullptr) return;
    const int id = def->ply_id.get();
    // Taken before the record changes, so that the comparison at the end can detect a new variant.
    const int old = _getWazVariant(r);
    int now = old;
    // Frees other own-side positions held by the same character. It has to run before the
    // assignment, or it would clear the new choice as well.
    const auto clear_same = [&] {
        for (s32* p : {&r->player, &r->partner1, &r->partner2})
            if (*p > 0 && ChkPlyIDIsSame(*p, id, 1)) *p = -1;
    };
    if (w->windowItem == 0) {
        clear_same();
        r->player = id;
        // A new main player can change the variant, so the later steps check against the new one.
        // For a partner or rival choice they keep using the earlier variant.
        now = _getWazVariant(r);
    } else if (w->windowItem == 1) {
        clear_same();
        (w->partnerCursor == 1 ? r->partner2 : r->partner1) = id;
    } else if (w->windowItem == 2) {
        r->rival = id;
    }
    // Removal precedes filling because _initWazListFromWazData leaves positive ids as they are, so
    // a performer who does not fit would stay.
    _removePlayerIDOfWazMismatch(r, now);
    _initWazListFromWazData(r, now);
    if (_getWazVariant(r) != old) {
        _initWazSceneMenu();
        _initWazSceneMenuPartner();
    }
}

bool _spriteSettingWazScenePlayerIcon(int cell, int x, int y) {
    MWVD_WORK* w = W();
    if (w == nullptr) return false;
    // Cells count within the page, so cell 3 on page 1 is entry 19.
    const int i = w->page * PAGE_CELLS + cell;
    const bool inside = cell >= 0 && cell < PAGE_CELLS && i >= 0 && i < CELLS;
    const PLAYER_DEF* d = inside ? w->cells[i].def : nullptr;
    const bool choosable = d != nullptr && w->cells[i].choosable;
    const STRUC_LAYOUT* lo = w->layout[2];
    if (d != nullptr) {
        const u32 alpha = choosable ? 0x80 : 0x28;
        draw_face(d, false, 2, x, y, 3855, alpha);
        draw_face(d, true, 5, x, y, 3858, alpha);
        // The index is within the page here, because the marks belong to screen positions. A
        // definition was found only for a cell from 0 to 15, so the index is in range.
        if (w->newMark[cell] != nullptr && lo != nullptr && w->layoutRows[2] > 6)
            w->newMark[cell]->SSA_SetOffset(0, lo[6].x.get() + x, lo[6].y.get() + y);
    }
    u32 fore = d != nullptr ? u32(_wvdGameParam(243)) : 0x80000000u;
    u32 back = d != nullptr ? u32(_wvdGameParam(242)) : 0x26000000u;
    // A player who cannot be chosen gets alpha 0x28 on the frame and background too, matching the
    // dimmed faces.
    if (d != nullptr && !choosable) {
        fore = (fore & 0x00FFFFFFu) | 0x28000000u;
        back = (back & 0x00FFFFFFu) | 0x28000000u;
    }
    _drawSprite(lo, 3, 3, x, y, w->menuTex[31], 3857, fore, 1, true);
    _drawSprite(lo, 1, 1, x, y, w->menuTex[30], 3854, back, 1, false);
    // Runs for empty cells as well, so the cursor is still drawn where no player stands.
    if (cell == w->gridCursor) MenuCsrPointer_SetRollover(w->user, 3856, x, y);
    return d != nullptr;
}

// Ends both arrow groups before playing one, since the player item uses group 4 and the other
// items group 3. Nothing plays when neither more pages nor more teams exist.
void _anmWazSceneTeamArw(int direction, bool on) {
    MWVD_WORK* w = W();
    CSSManager* m = w->sceneMgr;
    if (m == nullptr) return;
    m->SSM_EndSsa(3);
    m->SSM_EndSsa(4);
    if (!on || !(w->pageSwitch[0] || w->pageSwitch[1])) return;
    const int g = w->windowItem == 0 ? 4 : 3;
    if (direction == 0) {
        m->SSM_PlaySsa(g, 0, LOOP);
        return;
    }
    m->SSM_PlaySsa(g, direction < 0 ? 1 : 2, ONCE);
    // Queues the resting loop behind the one-time movement, so the arrow returns to it without
    // another call.
    m->SSM_NextPlaySsa(g, 0, LOOP, g);
}

// Slots 2 and 3 show a step backward or forward, and slots 0 and 1 are the two resting loops
// selected by first. Ending the four slots beforehand keeps them from overlapping.
void _anmStadiumSelectIcon(int direction, bool first, bool on) {
    MWVD_WORK* w = W();
    CSprAnim* s = w->stadiumIcon;
    if (s == nullptr) return;
    for (int i = 0; i < 4; i++) s->EndSsa(i);
    if (!on) return;
    if (direction < 0) s->PlaySsa(2, ICON_LAYER, 0, 0, ONCE, w->cbStadiumIcon);
    else if (direction > 0) s->PlaySsa(3, ICON_LAYER, 0, 0, ONCE, w->cbStadiumIcon);
    else s->PlaySsa(first ? 0 : 1, ICON_LAYER, 0, 0, LOOP, w->cbStadiumIcon);
}

// Places the cursor and the decided mark on the uniform of the side's current team. If there is no
// record or the team is not listed, they stay at the first entry.
void _initUniformSelectListIdx(const WazViewInfo* r, bool rival) {
    MWVD_WORK* w = W();
    const int team = r == nullptr ? -1 : rival ? r->rivalTeam : r->userTeam;
    w->decidedUniform = w->uniformCursor = w->uniformScroll = 0;
    for (int i = 0; i < w->uniformNum; i++)
        if (w->uniforms[i].team == team) {
            w->decidedUniform = w->uniformCursor = i;
            w->uniformScroll = MenuWork_CalcScrollY(i, 0, w->uniformNum, 1, VISIBLE_UNIFORMS);
            break;
        }
}

void _anmUniformSelectListIcon(int cursorRow, bool on) {
    MWVD_WORK* w = W();
    for (int k = 0; k < UNIFORM_ICONS; k++)
        for (int s = 0; s < (k == 0 ? 1 : 2); s++)
            if (w->uniformIcon[k] != nullptr) w->uniformIcon[k]->EndSsa(s);
    if (w->uniformMark != nullptr) w->uniformMark->EndSsa(0), w->uniformMark->EndSsa(1);
    if (!on) return;
    for (int r = 0; r < VISIBLE_UNIFORMS && w->uniformScroll + r < w->uniformNum; r++) {
        // The icon depends on the row's place relative to the cursor. Rows that map to no icon are
        // skipped.
        const int k = MenuWork_GetButtonSsaIdx(cursorRow, r);
        if (k < 0 || k >= UNIFORM_ICONS || w->uniformIcon[k] == nullptr) continue;
        const int anm = k == 0 || w->uniforms[w->uniformScroll + r].owned ? 0 : 1;
        w->uniformIcon[k]->PlaySsa(anm, ICON_LAYER, 0, 0, LOOP, w->cbUniformIcon[k]);
        // Tells the callback which visible row its icon belongs to. The cast requires the object
        // stored for each icon in use to be of this class and not null.
        static_cast<NSMWVD_CB::UNIFORM_SELECT_LIST_ICON::CSetCallback*>(w->cbUniformIcon[k])->index = r;
    }
    // The mark is drawn only while the decided entry is in view: entry 9 with scroll 5 is row 4,
    // while entry 12 would be row 7 and is left out.
    const int d = w->decidedUniform - w->uniformScroll;
    if (w->uniformMark != nullptr && d >= 0 && d < VISIBLE_UNIFORMS) w->uniformMark->PlaySsa(0, 3849, 0, 0, LOOP, nullptr);
}

void _anmUniformSelectCharaArrow(int direction, bool on) {
    MWVD_WORK* w = W();
    CSprAnim* a = w->sideArrow;
    if (a == nullptr) return;
    for (int i = 0; i < 3; i++) a->EndSsa(i);
    // Without a rival there is no second side to switch to, so the arrow stays off.
    if (!on || w->selected == nullptr || w->selected->rival <= 0) return;
    if (direction < 0) a->PlaySsa(1, ICON_LAYER, 0, 0, ONCE, nullptr);
    else if (direction > 0) a->PlaySsa(2, ICON_LAYER, 0, 0, ONCE, nullptr);
    else a->PlaySsa(0, ICON_LAYER, 0, 0, LOOP, nullptr);
}

// For the rival, slot is ignored. Without a usable face the texture is set to -1 and false is
// returned; otherwise the primitive keeps the layer it came with.
bool _spriteSettingPlayerSimpleIcom(PRIM_SPR* prim, int slot, bool rival, bool alternative) {
    const MWVD_WORK* w = W();
    if (w == nullptr || w->selected == nullptr || prim == nullptr) return false;
    const WazViewInfo* r = w->selected;
    const int id = rival ? r->rival : slot == 0 ? r->player : slot == 1 ? r->partner1 : slot == 2 ? r->partner2 : -1;
    const PLAYER_DEF* d = id > 0 ? UtilityKit::getPlayerDefAddrBase(id) : nullptr;
    const KLV_TEXCUT* cut = face_cut(d, alternative);
    if (cut == nullptr) {
        prim->tex = -1;
        return false;
    }
    MenuWork_SettingSprite(prim, const_cast<KLV_TEXCUT*>(cut), _stTeamFaceTex::getTexpageFromTeam(d->team_id.get()), prim->layer);
    return true;
}

void _initWazPreview(const WazViewInfo* r) {
    MWVD_WORK* w = W();
    if (r == nullptr) return;
    // 1. The replay move: the full rules, dictionary-only definitions included.
    int move = r->move;
    WAZ_CHANGE_DEF def;
    if (NS_WAZDT::FindChangeDef(r->move, true, &def)) {
        const int players[3] = {r->player, r->partner1, r->partner2};
        const int m = NS_WAZDT::GetChangeWazIDCore(def, players);
        if (m > 0) move = m;
    }
    // 2. Both scratch lists and the sides' lists start empty, so each replay dresses its own copies.
    std::memset(&w->replay, 0, sizeof w->replay);
    UtilityKit::getPlayerDefAddrTempAllClr(0);
    UtilityKit::getPlayerDefAddrTempAllClr(1);
    for (int side = 0; side < 2; side++)
        if (PLAYER_DEF* list = PlyDefSideList(side)) std::memset(static_cast<void*>(list), 0, sizeof(PLAYER_DEF) * SIDE_MEMBERS);
    // 3. Both sides in one team's uniform of one kind: the rival wears its other kind.
    int rivalKind = r->rivalUniform;
    // Changes a local copy, so the record keeps the user's choice. Teams 1 and 4 both in kind 1
    // count as a clash, and the rival then wears kind 0.
    if (same_team(r->userTeam, r->rivalTeam) && r->userUniform == r->rivalUniform) rivalKind = rivalKind == 0 ? 1 : 0;
    // 4.
    const int category = WAZGetCategory(move);
    int kinds[4];
    kinds_of(move, kinds);
    int ownTeam = 0, memberSlot[2] = {0, 0};
    // Slots are read up to the first kind that is 0, which marks the end of the participants.
    for (int i = 0; i < 4 && kinds[i] > 0; i++) {
        const int k = kinds[i];
        int side, id, outfit = 1;
        if (WAZIsGroupOwn(k)) {
            side = 0, id = r->player;
            if (category == 3) outfit = 0;
        } else if (WAZIsGroupOwnGroup(k)) {
            // The first partner kind takes partner1 and later ones take partner2, the same order
            // in which _initWazListFromWazData fills them.
            side = 0, id = ownTeam++ == 0 ? r->partner1 : r->partner2;
        } else if (WAZIsGroupEnemy(k)) {
            side = 1, id = r->rival;
            if (category == 0) outfit = 0;
        } else if (WAZIsGroupEnemyGroup(k)) {
            // Extra opponents are drawn anew for each replay and are not stored in the record.
            side = 1, id = random_rival_team_player(r);
        } else {
            continue;  // not a participant kind
        }
        // An unset performer leaves the replay slot as cleared above, and the remaining
        // participants are still set up.
        if (id <= 0) continue;
        if (side == 0) {
            // The move may replace the player's id with another, on the own side only. A result
            // that is not positive keeps the chosen id.
            const int c = _getChangePlayerIDCore(move, id);
            if (c > 0) id = c;
        }
        const int team = side == 0 ? r->userTeam : r->rivalTeam;
        const int kind = side == 0 ? r->userUniform : rivalKind;
        PLAYER_DEF* d = side_copy(side, id, team, outfit, kind, memberSlot[side]);
        if (d == nullptr) continue;
        // Stored under the kind's slot number, so the replay data stays aligned with the move's
        // participants even when one was skipped.
        w->replay.players[i] = id;
        w->replay.uniform[i] = kind;
        w->replay.defs[i] = d;
    }
    // 5.
    w->replay.move = move;
    // A stadium outside the table uses entry 1 instead of indexing past its end.
    w->replay.mapId = r->stadium >= 1 && r->stadium < STADIUM_DEF_NUM ? g_StadiumDef[r->stadium].id : g_StadiumDef[1].id;
    // 6.
    Shadow_InitTexDrawOrtho();
}
