// A player's special moves for the menus: the lists by category and level, the nine slots and
// their save entries, the fusion forms and their faces; the move names.
#include "ui/HissatsuWaza.h"

#include <cstring>

#include "app/debug.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/savedata.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "match/PlayerDef.h"
#include "match/waza.h"
#include "platform/addr.h"
#include "platform/endian.h"
#include "ui/UtilityKit.h"

// Sorts the moves a player may use into cells by category and level, and keeps the moves set in
// his slots beside them. init or initForScout takes over the player's values, builds the lists and
// clears set. setFromSaveData then loads the slots, and createWazList makes setView, a copy of set
// with the current form's fusion moves laid over it. acceptCTrance changes form only when
// registCorvFaceTex has no faces left to load.
const be<u32>* pWazaStr = nullptr;
s32 nWazaStr = 0;

namespace {

constexpr int NAME_CONTAINER = 40005;
constexpr int DEF_SIZE = 140;     // move definition
constexpr int SCENE_SIZE = 100;   // scene record
constexpr int POS_ROW = 28;       // position row
constexpr int FACE_PAGE_FIRST = 80;
constexpr int FACE_PAGE_END = 422;
constexpr u32 PLY_CORV1 = 0x01000000u;
constexpr u32 PLY_CORV2 = 0x02000000u;
constexpr u32 PLY_WAZA407 = 0x10000000u;
constexpr u32 PLY_FUSED = 0x00200000u;
constexpr u32 SAVE_CORV1 = 0x10u;
constexpr u32 SAVE_CORV2 = 0x20u;
constexpr u32 SAVE_WAZA407 = 0x40u;

// Move definition and scene record of a move inside the loaded tables, null outside.
const u8* def_of(int move) {
    if (app_wk.waza_tbl2 == nullptr || move < 0 || move >= app_wk.waza_tbl2_num) return nullptr;
    return app_wk.waza_tbl2 + DEF_SIZE * size_t(move);
}

int category_of(int move) {
    if (app_wk.waza_tbl == nullptr || move < 0 || move >= app_wk.waza_num) return -1;
    return s32(get_be32(app_wk.waza_tbl + SCENE_SIZE * size_t(move)));
}

int tier_of(const u8* d) { return s16(get_be16(d)); }
int players_of(const u8* d) { return s16(get_be16(d + 20)); }
int learner_of(const u8* d, int i) { return s16(get_be16(d + 26 + 2 * i)); }
bool avatar_of(const u8* d) { return (get_be16(d + 134) & 3u) != 0; }

bool learns(const u8* d, int playerId) {
    for (int i = 0; i < 10; i++) {
        const int l = learner_of(d, i);
        // A zero entry is skipped and does not end the list.
        if (l != 0 && ChkPlyIDIsSame(l, playerId, 1)) return true;
    }
    return false;
}

// The player's saved record and slot entries (null outside the save's players).
SAVEDATA_PLAYER* saved(int playerId) {
    return playerId >= 0 && playerId < int(SAVEDATA_PLAYERS) ? Savedata_getPlayerData(playerId) : nullptr;
}

be<s16>* save_entries(int playerId) {
    return playerId >= 0 && playerId < int(SAVEDATA_PLAYERS) ? g_Savedata_Usr.wazaset[playerId] : nullptr;
}

bool in_saved_slots(int playerId, int move) {
    const be<s16>* e = save_entries(playerId);
    if (e == nullptr) return false;
    for (const HissatsuSlot& s : g_HissatsuSlot)
        if (e[s.entry].get() == move) return true;
    return false;
}

// Appends a move to its cell (category-3 avatar-group moves under level 1); a full cell drops it.
void append(stHissatsuWazaList& l, int cat, int lv, int move, bool avatar) {
    if (cat == 3 && avatar) lv = 1;
    s16& n = l.num[cat][lv];
    if (n >= HISSATSU_CELL_MAX) return;
    l.id[cat][lv][n++] = s16(move);
}

}  // namespace

// Category, level and save entry of each slot: {1, 3, 4} keeps category 1, level 3 in entry 4. A
// changed entry number would make existing saves load into other slots.
const HissatsuSlot g_HissatsuSlot[HISSATSU_SLOTS] = {
    {0, 0, 16}, {0, 1, 2}, {0, 2, 1}, {0, 3, 0}, {1, 3, 4}, {2, 3, 8}, {3, 1, 14}, {3, 2, 13}, {3, 3, 12},
};

// ---- move names ------------------------------------------------------------------------------

void loadWazaStr() {
    u32 size = 0;
    const u8* blk = static_cast<const u8*>(DCLoad(NAME_CONTAINER, -1, &size));
    setWazaStr(blk, size);
}

// Count and pointer table are checked against the block: every name must start inside it and end
// before its end.
void setWazaStr(const u8* blk, u32 size) {
    if (blk == nullptr || size < 28) app_err_prt("data container broken : container=%d size %u\n", NAME_CONTAINER, size);
    DCSectionChecked(blk, size, NAME_CONTAINER, 0, 0);
    const u32 n = DCCount(blk, 0);
    DCSectionChecked(blk, size, NAME_CONTAINER, 1, 0);
    if (n > DCCount(blk, 1)) app_err_prt("data container broken : container=%d names %u\n", NAME_CONTAINER, n);
    const u8* tbl = DCSectionChecked(blk, size, NAME_CONTAINER, 1, 4, n);
    const uintptr_t lo = reinterpret_cast<uintptr_t>(blk), hi = lo + size;
    for (u32 i = 0; i < n; i++) {
        const uintptr_t a = reinterpret_cast<uintptr_t>(klvPtr<const char>(get_be32(tbl + 4 * i)));
        if (a < lo || a >= hi || std::memchr(reinterpret_cast<const void*>(a), 0, hi - a) == nullptr)
            app_err_prt("data container broken : container=%d name %u\n", NAME_CONTAINER, i);
    }
    // The table and its names lie inside the block, so the block has to stay loaded until
    // relWazaStr.
    pWazaStr = reinterpret_cast<const be<u32>*>(tbl);
    nWazaStr = s32(n);
}

void relWazaStr() {
    pWazaStr = nullptr;
    nWazaStr = 0;
}

const char* getWazaStr(int index) {
    if (pWazaStr == nullptr || index < 0 || index >= nWazaStr) return "";
    return klvPtr<const char>(pWazaStr[index]);
}

// ---- lists -----------------------------------------------------------------------------------

int Hissatsu_GetLevel(int move) {
    const u8* d = def_of(move);
    const int cat = category_of(move);
    // A level of 0 or more therefore also means that the definition exists and the category is in
    // range, which the list builders rely on.
    if (d == nullptr || cat < 0 || cat >= HISSATSU_CATEGORIES) return -1;
    // 1.
    if ((cat == 0 && players_of(d) >= 2) || avatar_of(d)) return cat == 3 ? 1 : 0;
    // 2.
    switch (tier_of(d)) {
    // Tiers run against levels: tier 0 is level 3, tier 1 is level 2, and 2 and 3 share level 1.
    // Level 0 comes only from the test above: a category 0 move for two players gets 0 even with
    // tier 0.
    case 0: return 3;
    case 1: return 2;
    case 2:
    case 3: return 1;
    default: return -1;
    }
}

// Walks the ids upward, so a full cell keeps the lowest ones. Each move must name the player as a
// learner. A fusion move then needs fusion; another needs its enable flag when useSave is set, and
// is left out under fusion if it belongs to the avatar group.
void stHissatsuWazaList::genWazalist(int playerId, bool useSave, bool fusion) {
    // 1.
    std::memset(num, 0, sizeof num);
    std::memset(id, 0, sizeof id);
    for (int m = 1; m <= HISSATSU_MOVE_LAST; m++) {
        // 2.
        const int lv = Hissatsu_GetLevel(m);
        if (lv < 0) continue;
        const u8* d = def_of(m);
        // 3.
        if (!learns(d, playerId)) continue;
        // 4.
        const bool avatar = avatar_of(d);
        if (WAZIsCorvalen(m)) {
            if (!fusion) continue;
        } else {
            if (avatar && fusion) continue;
            if (useSave && !Savedata_ChkWazaEnableFlag(m)) continue;
        }
        // 5.
        append(*this, category_of(m), lv, m, avatar);
    }
}

// Unlike genWazalist, it matches fusion moves against the player's own fusion rows instead of the
// learner list, and lists a move from his saved slots even if its enable flag is off.
void stHissatsuWazaList::genWazalistForScout(int playerId, bool useSave, bool fusion) {
    std::memset(num, 0, sizeof num);
    std::memset(id, 0, sizeof id);
    const SAVEDATA_PLAYER* sp = saved(playerId);
    // Byte 44 of the saved record names one more move that passes without its flag. 0 matches
    // nothing, as the ids start at 1.
    const int extra = sp != nullptr ? s16(get_be16(reinterpret_cast<const u8*>(sp) + 44)) : 0;
    for (int m = 1; m <= HISSATSU_MOVE_LAST; m++) {
        const int lv = Hissatsu_GetLevel(m);
        if (lv < 0) continue;
        const u8* d = def_of(m);
        const int cat = category_of(m);
        const bool avatar = avatar_of(d);
        if (WAZIsCorvalen(m)) {
            // 1. Only the fusion moves of his own rows, each opening its cell.
            if (!fusion) continue;
            bool own = false;
            for (int slot = 0; slot < 2 && !own; slot++) {
                const CORVALEN_DATA* r = GetCorvalenData(playerId, slot);
                own = r != nullptr && (r->corv_waza == m || r->corv_waza2 == m);
            }
            if (!own) continue;
            // 3. An avatar-group move is dropped before it could empty the cell.
            if (avatar) continue;
            // Empties the cell so that append puts the fusion move first: with three moves there,
            // num drops to 0 and then becomes 1. Old ids past that count stay in id.
            num[cat][cat == 3 && avatar ? 1 : lv] = 0;
        } else {
            // 2.
            if (!learns(d, playerId)) continue;
            if (useSave && !in_saved_slots(playerId, m) && m != extra && !Savedata_ChkWazaEnableFlag(m)) continue;
            // 3.
            if (fusion && avatar) continue;
        }
        // 4.
        append(*this, cat, lv, m, avatar);
    }
}

// ---- player data -----------------------------------------------------------------------------

// Steps shared by init and initForScout: the player's record, save values and fusion form.
void stHissatsuWazaData::initCommon(PLAYER_DEF* d) {
    def = d;
    playerId = d->ply_id;
    facePage = d->serial;
    iconKind = d->org_team_id;
    const u8* sp = reinterpret_cast<const u8*>(saved(playerId));
    tp = tpMaxShown = sp != nullptr ? sp[8] : 0;
    tpCap = sp != nullptr ? sp[9] : 0;
    awakeLevel = sp != nullptr ? s32(get_be32(sp + 36)) : 0;
    element = d->element;
}

void stHissatsuWazaData::initForm() {
    faceReq = faceLoading = 0;
    formPage[0] = formPage[1] = formPage[2] = 0;
    // The form on show already has its face; the other pages stay 0 until registCorvFaceTex fills
    // them.
    formPage[GetNowCTranceLevel(def)] = facePage;
    const int slot = GetCTranceLevel(def);
    // Form 0 has no partner, and forms 1 and 2 map to partner slots 0 and 1.
    partnerId = slot > 0 ? GetCorvalenPlyID(playerId, slot - 1) : 0;
    position = 0;
    if (const PLAYER_DEF* base = UtilityKit::getPlayerDefAddrBase(playerId); base != nullptr && app_wk.pos_tbl != nullptr) {
        const int row = base->position;
        if (row >= 0 && row < app_wk.pos_num) {
            // Stored 1000 to 1003 become icons 3 to 0, so 1002 gives code 2 and icon 1. Another
            // code leaves position at 0.
            const int code = s32(get_be32(app_wk.pos_tbl + POS_ROW * size_t(row) + 16)) - 1000;
            static const s32 kIcon[4] = {3, 2, 1, 0};
            if (code >= 0 && code < 4) position = kIcon[code];
        }
    }
}

void stHissatsuWazaData::init(PLAYER_DEF* d, bool save) {
    // 1-2.
    scout = 0;
    useSave = save ? 1 : 0;
    initCommon(d);
    // 3.
    const u8* sp = reinterpret_cast<const u8*>(saved(playerId));
    if (useSave && sp != nullptr) {
        const u32 f = get_be32(sp);
        // Clears the three bits before setting them, so a form the save lacks is taken away. Saved
        // 0x50 gives PLY_CORV1 and PLY_WAZA407; the other flags are kept.
        u32 flags = d->flags & ~(PLY_CORV1 | PLY_CORV2 | PLY_WAZA407);
        if (f & SAVE_CORV1) flags |= PLY_CORV1;
        if (f & SAVE_CORV2) flags |= PLY_CORV2;
        if (f & SAVE_WAZA407) flags |= PLY_WAZA407;
        d->flags = flags;
    }
    // 4-6.
    initForm();
    // 7-8.
    genWazalist(playerId, useSave != 0, (d->flags & PLY_FUSED) != 0 || partnerId > 0);
    std::memset(set, 0, sizeof set);
}

// Leaves the player's flags as they are, unlike init, and sets scout so that createWazList goes on
// building the scout lists.
void stHissatsuWazaData::initForScout(PLAYER_DEF* d) {
    scout = 1;
    useSave = 1;
    initCommon(d);
    initForm();
    genWazalistForScout(playerId, true, partnerId > 0);
    std::memset(set, 0, sizeof set);
}

void stHissatsuWazaData::setFromSaveData() {
    const be<s16>* e = save_entries(playerId);
    if (e == nullptr) return;
    for (const HissatsuSlot& s : g_HissatsuSlot) set[s.category][s.level] = e[s.entry];
}

void stHissatsuWazaData::writeSaveData() {
    be<s16>* e = save_entries(playerId);
    if (e == nullptr) return;
    // Writes set and not setView, so fusion moves laid over the view do not reach the save.
    for (const HissatsuSlot& s : g_HissatsuSlot) e[s.entry] = s16(set[s.category][s.level]);
}

void stHissatsuWazaData::dbgSet() {
    // The last non-zero id among the first four wins: 12, 30, 0, 0 sets 30.
    for (int c = 0; c < HISSATSU_CATEGORIES; c++)
        for (int l = 0; l < HISSATSU_LEVELS; l++)
            for (int i = 0; i < 4; i++)
                if (id[c][l][i] != 0) set[c][l] = id[c][l][i];
}

int stHissatsuWazaData::acceptCTrance() {
    // 1.
    if (faceLoading || faceReq) return 0;
    // 2.
    int slot = GetCTranceLevel(def);
    // Passes over a form without its flag or partner: from form 1 with no PLY_CORV2 it skips 2 and
    // stops at 0. Form 0 is accepted without a test, so the search ends within three steps.
    for (int i = 0; i < 3; i++) {
        slot = (slot + 1) % 3;
        if (slot == 0) break;
        if (slot == 1 && (def->flags & PLY_CORV1) && GetCorvalenPlyID(playerId, 0) > 0) break;
        if (slot == 2 && (def->flags & PLY_CORV2) && GetCorvalenPlyID(playerId, 1) > 0) break;
    }
    // 3.
    if (formPage[slot] == facePage) return 0;
    // 4.
    facePage = formPage[slot];
    // The level must be set first, since createWazList reads it to choose the fusion moves.
    SetCTranceLevel(def, slot);
    createWazList();
    return 1;
}

void stHissatsuWazaData::createWazList() {
    // 1.
    std::memcpy(setView, set, sizeof set);
    // 2.
    const int slot = GetCTranceLevel(def);
    const CORVALEN_DATA* r = slot > 0 ? GetCorvalenData(playerId, slot - 1) : nullptr;
    if (r != nullptr) {
        const int moves[2] = {r->corv_waza, r->corv_waza2};
        for (int m : moves) {
            // A zero in the first place ends the pair, even if the second is filled.
            if (m == 0) break;
            if (m == 407 && !ChkWazaGetCorvalenSaikyoTarvex(def)) continue;
            const u8* d = def_of(m);
            const int cat = category_of(m);
            if (d == nullptr || cat < 0 || cat >= HISSATSU_CATEGORIES) continue;
            // Categories 1 and 2 use level 3, where their one slot is. For the others the tiers
            // map one to one, so tier 3 gives level 0 where Hissatsu_GetLevel gives 1.
            int lv = 3;
            if (cat == 0 || cat == 3) {
                const int t = tier_of(d);
                if (t < 0 || t > 3) continue;  // no level of its own
                lv = 3 - t;
            }
            setView[cat][lv] = m;
        }
        // A fusion form shows no avatar-group moves except 219. They are cleared from the view
        // alone; set still holds them for form 0.
        for (auto& row : setView)
            for (s32& m : row)
                if (m != 0 && m != 219 && def_of(m) != nullptr && avatar_of(def_of(m))) m = 0;
    }
    // 3.
    if (scout == 1) genWazalistForScout(playerId, useSave != 0, slot > 0);
    else genWazalist(playerId, useSave != 0, slot > 0);
}

// Needs repeated calls: with faceReq at 1 it queues the other forms' faces in one batch, and a
// later call, once they are loaded, shows the selected form's page.
void stHissatsuWazaData::registCorvFaceTex() {
    // 1.
    if (faceReq == 1) {
        // Waits for the loader to finish earlier work; faceReq stays 1, so the next call tries
        // again.
        if (!NSClubroomMenu::ChildMenu_TexSyncIsLoaded()) return;
        const int now = GetNowCTranceLevel(def);
        bool queued = false;
        for (int slot = 0; slot < 3; slot++) {
            if (slot == now) continue;
            int label = 0;
            if (slot == 0) {
                label = def->face_tex;
            } else {
                const u32 flag = slot == 1 ? PLY_CORV1 : PLY_CORV2;
                const int partner = GetCorvalenPlyID(playerId, slot - 1);
                if (!(def->flags & flag) || partner <= 0) {
                    formPage[slot] = 0;
                    continue;
                }
                const PLAYER_DEF* p = UtilityKit::getPlayerDefAddrBase(partner);
                if (p == nullptr) {
                    formPage[slot] = 0;
                    continue;
                }
                label = p->face_tex;
            }
            int page = TEX_SearchFree(FACE_PAGE_FIRST, FACE_PAGE_END);
            if (page >= 0) page = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(label, page);
            if (page < 0) {
                formPage[slot] = 0;
                continue;
            }
            formPage[slot] = page;
            faceLoading = 1;
            queued = true;
        }
        const int sel = GetCTranceLevel(def);
        partnerId = sel > 0 ? GetCorvalenPlyID(playerId, sel - 1) : 0;
        // Cleared even when nothing was queued, so forms without a partner do not cause a search
        // on each call.
        faceReq = 0;
        if (queued) NSClubroomMenu::ChildMenu_TexSyncLoadStart();
        return;
    }
    // 2.
    if (faceLoading == 1 && NSClubroomMenu::ChildMenu_TexSyncIsLoaded()) {
        facePage = formPage[GetCTranceLevel(def)];
        faceLoading = 0;
    }
}
