// The dictionary's move list: which moves of a category appear and which count as obtained, their
// default replay performers, the five sort orders with their groups, the group labels and one row.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/file.h"
#include "app/mess.h"
#include "app/savedata.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/klv_calc.h"
#include "match/PlayerDef.h"
#include "match/waza.h"
#include "menu/MenuWazaVisualDictionary.h"
#include "scene/GameSetting.h"
#include "ui/MenuTpData.h"
#include "ui/UtilityKit.h"

namespace {

// Move ids run from 1 to this value. The list scan and the check in _removePlayerIDOfWazMismatch
// both use it as an inclusive limit.
constexpr int MOVE_IDS = 476;
constexpr int PLAYER_ID_LIMIT = 412;  // the master data defines players 1-411
// First of nine consecutive text ids, 7339 to 7347, whose strings divide the readings into ten
// name groups.
constexpr int NAME_BOUNDARY = 7339;
constexpr int UNKNOWN_UNIFORM_TEXT = 4111;
constexpr int UNKNOWN_EMBLEM = 58;
constexpr int READING_BUF = 64;
constexpr int TEXT_BUF = 1024;

MWVD_WORK* W() { return s_pMWVDWork; }

// Definition fields.
int level_of(int m) { return _wazDef16(m, 2); }
int tp_of(int m) { return _wazDef16(m, 6); }
int element_of(int m) { return _wazDef16(m, 8); }
int subkind_of(int m) { return _wazDef16(m, 10); }
int participants_of(int m) { return _wazDef16(m, WAZDT_PARTICIPANTS_AT); }
// k is not checked here, so callers keep it below WAZDT_LIST_LEN. Entries are 16 bits wide, hence
// the step of two bytes.
int owner_of(int m, int k) { return _wazDef16(m, WAZDT_OWNER_AT + 2 * k); }
int partner_of(int m, int k) { return _wazDef16(m, WAZDT_PARTNER_AT + 2 * k); }
u16 flags_of(int m) { return u16(_wazDef16(m, 134)); }
// Record fields.
int category_of(int m) { return _wazRec32(m, 0); }
int reading_of(int m) { return _wazRec32(m, 12); }
int kind_index_of(int m) { return _wazRec32(m, 20); }

// A null result becomes an empty string, because callers hand the pointer straight to strcmp and
// to the kana conversion.
const char* mess(int id) {
    const char* s = MESSGet(1, id);
    return s != nullptr ? s : "";
}

// The first matching test wins: flag bits 0x4, 0x2, 0x1, then two or more participants, then the
// level. Flags 0x6 give group 0, and a level 2 move with two participants and no flag gives 3, not
// 4. The row's icon choice tests the flags in the same order.
int group_lv(int m) {
    const u16 f = flags_of(m);
    if (f & 0x4) return 0;
    if (f & 0x2) return 1;
    if (f & 0x1) return 2;
    if (participants_of(m) >= 2) return 3;
    const int lv = level_of(m);
    return lv >= 2 ? 4 : lv == 1 ? 5 : 6;
}

// Finds the first boundary text that sorts strictly after the hiragana reading. A reading equal to
// a boundary therefore belongs to a later group, and one that no boundary follows lands in group
// 9.
int group_name(int m) {
    char hira[READING_BUF];
    NSClubroomMenu::CnvKatakanaToHiraganaString(mess(reading_of(m)), hira, READING_BUF);
    for (int g = 0; g < 9; g++)
        if (std::strcmp(mess(NAME_BOUNDARY + g), hira) > 0) return g;
    return 9;
}

// The group numbers returned for categories 0 to 3 must stay below the counts 4, 1, 2 and 3 that
// _sortWazList uses for this order. A larger number would be clamped into the last group there.
int group_special(int m, int category) {
    const int s = subkind_of(m);
    switch (category) {
    case 0: return s == 1 ? 0 : s == 3 ? 1 : s == 2 ? 2 : 3;
    case 1: return 0;
    case 2: return s == 2 ? 0 : 1;
    case 3: return s == 4 ? 0 : s == 5 ? 1 : 2;
    default: return 0;
    }
}

// Ties: the reading in hiragana, the reading as stored, the move id.
int tie(const NSMWVD::WazViewInfo& a, const NSMWVD::WazViewInfo& b) {
    char ha[READING_BUF], hb[READING_BUF];
    NSClubroomMenu::CnvKatakanaToHiraganaString(mess(reading_of(a.move)), ha, READING_BUF);
    NSClubroomMenu::CnvKatakanaToHiraganaString(mess(reading_of(b.move)), hb, READING_BUF);
    // Comparing the hiragana forms first puts katakana and hiragana spellings of one reading
    // together. The stored spelling decides only when those are equal.
    if (int c = std::strcmp(ha, hb)) return c;
    if (int c = std::strcmp(mess(reading_of(a.move)), mess(reading_of(b.move)))) return c;
    // Move ids are unique in the list, so two different entries never compare equal. qsort is not
    // stable, and without this last step equal readings could change places between sorts.
    return a.move - b.move;
}

// The elements being sorted are indexes into the list, not records, so the comparators look the
// record up through the shared work.
const NSMWVD::WazViewInfo& rec_of(const void* p) { return W()->list[*static_cast<const int*>(p)]; }

// Reads the group stored in the record, which _sortWazList must have assigned for the current
// order before it sorts.
int by_group(const void* a, const void* b) {
    const NSMWVD::WazViewInfo &ra = rec_of(a), &rb = rec_of(b);
    if (ra.group != rb.group) return ra.group < rb.group ? -1 : 1;
    return tie(ra, rb);
}

// Plays the first n slots, each with its own index as the animation number. A null sprite or one
// with fewer slots is tolerated.
void play_set(CSprAnim* s, int n) {
    for (int i = 0; s != nullptr && i < n && i < s->sSlotNum; i++) s->PlaySsa(i, 3847, 0, 0, SSA_WIDE | SSA_LOOP, nullptr);
}

}  // namespace

bool _isStandardBodyPlayer(int id) {
    const PLAYER_DEF* d = UtilityKit::getPlayerDefAddrBase(id);
    if (d == nullptr) return false;
    const int b = d->body_type.get();
    return b == 0 || b == 4 || b == 5;
}

// An empty first partner entry on a move for two or more means that no particular partner is
// required. Callers then accept players by body type instead.
bool _isAnyPartnerWaz(int m) { return participants_of(m) >= 2 && partner_of(m, 0) <= 0; }

// Compares by character through ChkPlyIDIsSame rather than by plain id. Unset positions hold -1
// and are skipped, and the rival is not looked at.
bool _isSameAsPerformer(const NSMWVD::WazViewInfo* r, int id) {
    for (int p : {r->player, r->partner1, r->partner2})
        if (p > 0 && ChkPlyIDIsSame(id, p, 1)) return true;
    return false;
}

// Expands the listed id into at most five related ids and looks for the exact id among them. The
// table ends early at the first id that is not positive.
bool _isInPlayerListOf(int id, int listed) {
    s32 ids[5];
    GetPLYIDToListIDTbl(ids, listed, 1);
    for (int k = 0; k < 5 && ids[k] > 0; k++)
        if (ids[k] == id) return true;
    return false;
}

// Turns a position within a group into a record through the sorted order: with first at 12, m = 3
// reads order[15], and that index selects the record. Null is returned for positions outside the
// group, which is how callers recognise an empty row.
NSMWVD::WazViewInfo* _wazAt(int group, int m) {
    MWVD_WORK* w = W();
    if (w == nullptr || group < 0 || group >= w->groupNum || m < 0 || m >= w->groups[group].count) return nullptr;
    const int pos = w->groups[group].first + m;
    if (pos < 0 || pos >= w->moveNum) return nullptr;
    return &w->list[w->order[pos]];
}

// _sortWazList stores this result in the records and builds the group ranges from it. An unknown
// sort type falls back to the level grouping, as it does there.
int _wazGroup(int move, int category, int sortType) {
    switch (sortType) {
    case 1: return group_name(move);
    case 2: return group_special(move, category);
    case 3: {
        const int e = element_of(move);
        // Values outside 0 to 3 share the fifth group, so an unexpected element still gets a valid
        // index.
        return e >= 0 && e <= 3 ? e : 4;
    }
    case 4: {
        const int tp = tp_of(move);
        // The limits belong to the upper group: 39 gives 0, 40 and 59 give 1, and 60 gives 2.
        return tp < 40 ? 0 : tp < 60 ? 1 : 2;
    }
    default: return group_lv(move);
    }
}

// Collects the available players, stadiums and uniforms before the moves, since filling a record
// may draw a random player from the list built here. The result is in id order and has no groups
// until _sortWazList runs.
void _createWazList(int category) {
    MWVD_WORK* w = W();
    w->playerNum = 0;
    for (int id = 1; id <= NSMWVD::PLAYER_IDS; id++)
        if (Savedata_ChkPlayerFlag(id, 0)) w->players[w->playerNum++] = id;
    // The unused tail is -1, so a loop that stops at an id that is not positive ends at the last
    // real player.
    for (int i = w->playerNum; i < NSMWVD::PLAYER_IDS; i++) w->players[i] = -1;
    // The shuffled list starts as a copy with the same tail. Later shuffles rearrange this copy
    // and leave the original in id order.
    std::memcpy(w->shuffled, w->players, sizeof w->shuffled);
    w->stadiumNum = 0;
    // A negative entry ends the stadium id table, and a missing table leaves the stadium list
    // empty.
    if (const s8* t = MenuGameSetting_GetStadiumIDTbl(0))
        for (int i = 0; t[i] >= 0 && w->stadiumNum < NSMWVD::STADIUMS; i++)
            if (Savedata_ChkFlag(81 + t[i])) w->stadiums[w->stadiumNum++] = t[i];
    _initUniformData();
    w->moveNum = 0;
    for (int c = 1; c <= MOVE_IDS && w->moveNum < NSMWVD::MOVE_MAX; c++) {
        if (_isChangedWaz(c)) continue;
        int ids[36], n = 0;
        NS_WAZDT::GetComposeWazID(n, ids, 36, c);
        bool owned = false;
        // A move is listed only if at least one id composed for it names an owner in its first
        // entry.
        for (int i = 0; i < n && !owned; i++) owned = owner_of(ids[i], 0) > 0;
        if (!owned) continue;
        // The first obtained id of the set supplies the default performers. It stays -1 when none
        // is obtained, and the move is still listed, but as not obtained.
        int shown = -1;
        for (int i = 0; i < n && shown < 0; i++)
            if (_isWazObtained(ids[i])) shown = ids[i];
        if (category_of(c) != category || kind_index_of(c) == 0) continue;
        NSMWVD::WazViewInfo& r = w->list[w->moveNum];
        // Filling with 0xFF bytes makes the signed fields -1, the unset value that
        // _initWazListFromWazData looks for.
        std::memset(&r, 0xFF, sizeof r);
        r.obtained = 0;
        if (shown > 0) {
            // Having the move is not enough: if the defaults could not be filled without resorting
            // to a random player, the half-filled record is wiped and the row counts as not
            // obtained.
            if (_initWazListFromWazData(&r, shown)) r.obtained = 1;
            else std::memset(&r, 0xFF, sizeof r), r.obtained = 0;
        }
        // Stored last because both wipes above would erase it. It is the listed id c, even when
        // the defaults came from another id of the set.
        r.move = c;
        w->moveNum++;
    }
    w->builtCategory = category;
}

// Fills only the fields that are still unset, so choices already in the record survive and the
// function can run again after a change. It returns false when the move has no kind record or when
// a position needed the random fallback.
bool _initWazListFromWazData(NSMWVD::WazViewInfo* r, int move) {
    if (kind_index_of(move) == 0) return false;
    if (r->stadium < 1 || r->stadium > 21) r->stadium = _wazRec32(move, 72);
    const be<s32>* kinds = WAZGetMdlType(move);
    bool ok = true;
    // Finds the slot holding the requested occurrence of a wanted kind and takes the default
    // player stored for that same slot. If the move has no such slot, the field keeps its value
    // and the result is unaffected.
    const auto fill = [&](s32& field, bool (*want)(int), int occurrence, bool partner, bool rival) {
        if (field > 0 || kinds == nullptr) return;
        int seen = 0;
        for (int i = 0; i < 4; i++) {
            // The counter advances only on wanted kinds. With partner kinds in slots 1 and 2,
            // occurrence 1 passes over slot 1 and uses slot 2.
            if (!want(kinds[i].get()) || seen++ != occurrence) continue;
            int cand = _wazRec16(move, 84 + 2 * i);
            // One character cannot fill two positions on the own side, so a clash asks for a
            // substitute, which may be -1. The rival is exempt from this comparison.
            if (!rival && cand > 0 && _isSameAsPerformer(r, cand)) cand = _getNoSelectWazPlayerID(r, move, partner);
            if (cand <= 0 || cand >= PLAYER_ID_LIMIT) {
                // The last resort is a random available player, or -1 if there are none. Either
                // way the result becomes false.
                field = W()->playerNum > 0 ? W()->players[klvRndi(0, W()->playerNum - 1)] : -1;
                ok = false;
            } else {
                field = cand;
            }
            return;
        }
    };
    // The order matters: each later position is compared with the performers already in the
    // record, so the main player is settled before the partners.
    fill(r->player, [](int k) { return WAZIsGroupOwn(k) != 0; }, 0, false, false);
    fill(r->partner1, [](int k) { return WAZIsGroupOwnGroup(k) != 0; }, 0, true, false);
    fill(r->partner2, [](int k) { return WAZIsGroupOwnGroup(k) != 0; }, 1, true, false);
    fill(r->rival, [](int k) { return WAZIsGroupEnemy(k) != 0; }, 0, false, true);
    // Team and uniform kind are replaced together, so a kind is not combined with a team it was
    // not chosen for.
    if (r->userTeam < 1 || r->userTeam > 119) {
        r->userTeam = _wazRec16(move, 76);
        r->userUniform = _wazRec16(move, 78);
    }
    if (r->rivalTeam < 1 || r->rivalTeam > 119) {
        r->rivalTeam = _wazRec16(move, 80);
        r->rivalUniform = _wazRec16(move, 82);
    }
    return ok;
}

// Tries the move's own list in order and returns the first available id related to an entry whose
// character is not already performing. Only a partner position with no required partner goes on to
// a random search; otherwise the answer is -1.
int _getNoSelectWazPlayerID(const NSMWVD::WazViewInfo* r, int move, bool partner) {
    MWVD_WORK* w = W();
    const bool any = partner && _isAnyPartnerWaz(move);
    for (int k = 0; k < WAZDT_LIST_LEN; k++) {
        const int id = partner ? partner_of(move, k) : owner_of(move, k);
        if (id <= 0 || _isSameAsPerformer(r, id)) continue;
        s32 ids[5];
        GetPLYIDToListIDTbl(ids, id, 1);
        for (int j = 0; j < 5 && ids[j] > 0; j++)
            if (Savedata_ChkPlayerFlag(ids[j], 0)) return ids[j];
    }
    if (!any || w->playerNum <= 0) return -1;
    // Shuffling first and then taking the first fit gives a random choice while testing each
    // player at most once.
    _shufflePlayers();
    for (int i = 0; i < w->playerNum; i++) {
        const int id = w->shuffled[i];
        if (id <= 0) break;
        if (!_isSameAsPerformer(r, id) && _isStandardBodyPlayer(id)) return id;
    }
    return -1;
}

// Swaps stay within the first playerNum entries, so the -1 tail is untouched. With no players the
// loop does not run and no random number is drawn from an empty range.
void _shufflePlayers() {
    MWVD_WORK* w = W();
    for (int i = 0; i < w->playerNum; i++) {
        const int j = klvRndi(0, w->playerNum - 1);
        if (j != i) std::swap(w->shuffled[i], w->shuffled[j]);
    }
}

// Clears performers that the move's lists do not allow by setting them to -1. The rival is left
// alone, and the caller refills the gaps with _initWazListFromWazData.
void _removePlayerIDOfWazMismatch(NSMWVD::WazViewInfo* r, int move) {
    if (r == nullptr || move < 1 || move > MOVE_IDS) return;
    if (r->player > 0) {
        bool keep = false;
        for (int k = 0; k < WAZDT_LIST_LEN && !keep; k++)
            if (owner_of(move, k) > 0) keep = _isInPlayerListOf(r->player, owner_of(move, k));
        if (!keep) r->player = -1;
    }
    s32* partners[2] = {&r->partner1, &r->partner2};
    for (int k = 0; k < 2; k++) {
        s32& p = *partners[k];
        // A move for two keeps its first partner position (2 < 2 is false) and loses its second (2
        // < 3).
        if (participants_of(move) < k + 2) {
            p = -1;
            continue;
        }
        if (p <= 0) continue;
        bool keep = _isAnyPartnerWaz(move) && _isStandardBodyPlayer(p);
        for (int j = 0; j < WAZDT_LIST_LEN && !keep; j++)
            if (partner_of(move, j) > 0) keep = _isInPlayerListOf(p, partner_of(move, j));
        if (!keep) p = -1;
    }
}

// Only uniforms whose owner is -1 are listed. Those not owned keep their place but show a fixed
// text and emblem, while the owned teams are also gathered in a compact list.
void _initUniformData() {
    MWVD_WORK* w = W();
    w->uniformNum = w->ownedUniformNum = 0;
    for (int i = 0; i < MENU_TP_DATA::UNIFORM_NUM && w->uniformNum < NSMWVD::UNIFORMS; i++) {
        const MENU_TP_DATA::UniformData* d = MENU_TP_DATA::GetUniformData(i);
        if (d == nullptr || d->owner != -1) continue;
        const bool owned = Savedata_ChkUniformFlagFromTeamID(d->team, 2);
        if (owned) w->ownedUniformTeams[w->ownedUniformNum++] = d->team;
        auto& u = w->uniforms[w->uniformNum++];
        u.team = d->team;
        u.emblem = owned ? MENU_TP_DATA::GetUniformEmblemID(d) : UNKNOWN_EMBLEM;
        u.nameText = owned ? d->name : UNKNOWN_UNIFORM_TEXT;
        u.owned = owned ? 1 : 0;
    }
}

int _sortCompareLV(const void* a, const void* b) { return by_group(a, b); }
// Groups need no comparison here: a boundary that sorts after a later reading also sorts after an
// earlier one, so ordering by reading already keeps the name groups together.
int _sortCompareName(const void* a, const void* b) { return tie(rec_of(a), rec_of(b)); }
int _sortCompareSpecialS(const void* a, const void* b) { return by_group(a, b); }
int _sortCompareSpecialD(const void* a, const void* b) { return by_group(a, b); }
int _sortCompareSpecialB(const void* a, const void* b) { return by_group(a, b); }
int _sortCompareSpecialK(const void* a, const void* b) { return by_group(a, b); }
int _sortCompareElement(const void* a, const void* b) { return by_group(a, b); }
int _sortCompareTP(const void* a, const void* b) { return by_group(a, b); }

// Sorts indexes rather than records, then describes each group as a start and a count within that
// order. _wazAt depends on both, so a rebuilt list has to be sorted before rows are looked up.
void _sortWazList(int category, int sortType) {
    MWVD_WORK* w = W();
    for (int i = 0; i < w->moveNum; i++) w->order[i] = i;
    std::memset(w->groups, 0, sizeof w->groups);
    int (*cmp)(const void*, const void*) = _sortCompareLV;
    int groups = 7;
    switch (sortType) {
    case 1: cmp = _sortCompareName, groups = 10; break;
    case 2: {
        static int (*const special[4])(const void*, const void*) = {_sortCompareSpecialS, _sortCompareSpecialD,
                                                                     _sortCompareSpecialB, _sortCompareSpecialK};
        static const int counts[4] = {4, 1, 2, 3};
        const int c = category >= 0 && category < 4 ? category : 0;
        cmp = special[c], groups = counts[c];
        break;
    }
    case 3: cmp = _sortCompareElement, groups = 5; break;
    case 4: cmp = _sortCompareTP, groups = 3; break;
    default: break;
    }
    // Must come before qsort, because the comparators read the stored group.
    for (int i = 0; i < w->moveNum; i++) w->list[i].group = _wazGroup(w->list[i].move, category, sortType);
    std::qsort(w->order, size_t(w->moveNum), sizeof(int), cmp);
    w->groupNum = groups;
    int cur = 0;
    // One pass over the sorted order builds the ranges. Groups 0, 0, 2 give group 0 start 0 and
    // count 2, group 1 start 2 and count 0, and group 2 start 2 and count 1.
    for (int p = 0; p < w->moveNum; p++) {
        int g = w->list[w->order[p]].group;
        if (g < 0) g = 0;
        if (g >= groups) g = groups - 1;
        // Groups passed over (empty ones too) start where the one before ends.
        while (cur < g) {
            w->groups[cur + 1].first = w->groups[cur].first + w->groups[cur].count;
            cur++;
        }
        w->groups[cur].count++;
    }
    // Groups after the last used one also get a valid start and a count of 0.
    while (cur + 1 < groups) {
        w->groups[cur + 1].first = w->groups[cur].first + w->groups[cur].count;
        cur++;
    }
}

void _wazListSortSsaEnd() {
    MWVD_WORK* w = W();
    for (CSprAnim* s : w->label)
        for (int i = 0; s != nullptr && i < s->sSlotNum; i++) s->EndSsa(i);
}

// Ends the labels first so that those of the previous order do not stay on screen. The slot counts
// match the group counts in _sortWazList, and the special order of category 1, with its single
// group, shows no label.
void _wazListSortSsaSetting(int category, int sortType) {
    MWVD_WORK* w = W();
    _wazListSortSsaEnd();
    switch (sortType) {
    case 1: play_set(w->label[LABEL_NAME], 10); break;
    case 2:
        if (category == 0) play_set(w->label[LABEL_FOUR], 4);
        else if (category == 2) play_set(w->label[LABEL_TWO], 2);
        else if (category == 3) play_set(w->label[LABEL_THREE], 3);
        break;
    case 3: play_set(w->label[LABEL_FIVE], 5); break;
    case 4: play_set(w->label[LABEL_THREE], 3); break;
    default:
        play_set(w->label[LABEL_LV], 1);
        if (w->label[LABEL_LV_BTN] != nullptr) w->label[LABEL_LV_BTN]->PlaySsa(0, 3849, 0, 0, SSA_WIDE | SSA_LOOP, w->cbLvBtn);
        break;
    }
}

void _sortButtonAnmEnd() {
    MWVD_WORK* w = W();
    if (w->sortBtn[0] != nullptr) {
        w->sortBtn[0]->EndSsa(0);
        w->sortBtn[0]->EndSsa(1);
    }
    for (int k = 1; k < NSMWVD::SORT_OPTIONS; k++)
        if (w->sortBtn[k] != nullptr) w->sortBtn[k]->EndSsa(0);
}

// Slot 0 loops at rest, and slots 1 and 2 react to a negative or positive direction. Ending the
// three slots first means that a call with on false simply stops the arrow.
void _anmWazListSortArrow(int direction, bool on) {
    MWVD_WORK* w = W();
    CSprAnim* a = w->listArrow;
    if (a == nullptr) return;
    for (int i = 0; i < 3; i++) a->EndSsa(i);
    if (!on || w->mode != NSMWVD::MODE_GROUPS) return;
    if (direction < 0) a->PlaySsa(1, 3847, 0, 0, SSA_WIDE | SSA_KEEP, nullptr);
    else if (direction > 0) a->PlaySsa(2, 3847, 0, 0, SSA_WIDE | SSA_KEEP, nullptr);
    else a->PlaySsa(0, 3847, 0, 0, SSA_WIDE | SSA_LOOP, nullptr);
}

// Draws one visible row, where row counts from the scroll position within the current group. It
// returns false without drawing when the group has no move there.
bool _spriteSettingWazListList(int row, int x, int y) {
    MWVD_WORK* w = W();
    const int m = w->moveScroll + row;
    const NSMWVD::WazViewInfo* r = _wazAt(w->groupCursor, m);
    if (r == nullptr) return false;
    const STRUC_LAYOUT* lo = w->layout[1];
    const s32* tex = w->menuTex;
    if (m == w->moveCursor) {
        // The pulse value goes into the top byte of the colour, which is the alpha.
        _drawSprite(lo, 132, 134, x, y, tex[60], 3846, u32(w->pulseAlpha) << 24, 2, false);
        _drawSprite(lo, 135, 137, x, y, tex[33], 3846, 0, 0, false);
    }
    _drawSprite(lo, 138, 140, x, y, tex[60], 3847, 0, 0, false);
    _drawSprite(lo, 151, 152, x, y, tex[60], 3847, 0, 0, false);
    char buf[TEXT_BUF];
    // Yields null when the layout is absent or too short, so the text is skipped instead of being
    // read from beyond the table.
    const STRUC_LAYOUT* at = [&](int e) { return lo != nullptr && u32(e) < w->layoutRows[1] ? &lo[e] : nullptr; }(167);
    if (r->obtained) {
        const int mv = r->move;
        const int sub = subkind_of(mv);
        // Subkind 1 uses entry 141, 2 uses 142, and so on. A value of 0 or less has no icon.
        if (sub > 0) _drawSprite(lo, 140 + sub, 140 + sub, x, y, tex[64], 3848, 0, 0, false);
        const int e = element_of(mv);
        const int ei = e >= 0 && e <= 3 ? 146 + e : 150;
        _drawSprite(lo, ei, ei, x, y, tex[62], 3848, 0, 0, false);
        const u16 f = flags_of(mv);
        int c0, c1;
        if (participants_of(mv) >= 2) {
            c0 = c1 = (f & 0x4) ? 153 : (f & 0x2) ? 155 : (f & 0x1) ? 157 : 159;
        } else if (f & 0x4) {
            c0 = c1 = 154;
        } else if (f & 0x2) {
            c0 = c1 = 156;
        } else if (f & 0x1) {
            c0 = c1 = 158;
        } else {
            // Levels use pairs of entries: 160 and 161 from level 2 up, 162 and 163 for level 1,
            // and 164 and 165 below that.
            const int lv = level_of(mv);
            c0 = lv >= 2 ? 160 : lv == 1 ? 162 : 164;
            c1 = c0 + 1;
        }
        _drawSprite(lo, c0, c1, x, y, tex[64], 3848, 0, 0, false);
        std::snprintf(buf, sizeof buf, "%s#W%s", MESSGet(0, 76) ? MESSGet(0, 76) : "", mess(_wazRec32(mv, 8)));
        if (at) DispText(buf, 3850, at, x, y, 0, 100);
        std::snprintf(buf, sizeof buf, "%s#W%d", MESSGet(0, 78) ? MESSGet(0, 78) : "", tp_of(mv));
        if (lo && w->layoutRows[1] > 168) DispText(buf, 3850, &lo[168], x, y, 1, 100);
        if (lo && w->layoutRows[1] > 169) DispText(408, 3850, &lo[169], UtilityKit::PartTextX(x), y, 0, 100);  // no #W of its own
    } else {
        // A move not obtained shows a fixed text in place of its name, and none of its icons or
        // its TP are drawn.
        std::snprintf(buf, sizeof buf, "%s#W%s", MESSGet(0, 76) ? MESSGet(0, 76) : "", mess(7337));
        if (at) DispText(buf, 3850, at, x, y, 8, 100);
    }
    if (row >= 0 && row < NSMWVD::NEW_MARKS && w->newMark[row] != nullptr && lo && w->layoutRows[1] > 166)
        w->newMark[row]->SSA_SetOffset(0, lo[166].x.get() + x, lo[166].y.get() + y);
    return true;
}
