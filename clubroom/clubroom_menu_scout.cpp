// Scouting's rules: the list and its orders, the cursor over the grid, the purchase, the reveal
// rules and the notice queue with its texts.
#include "clubroom/clubroom_menu_scout.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/mess.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "platform/endian.h"
#include "ui/MenuTpData.h"

namespace {

using Scout = ClubroomMenuScout;
constexpr u32 kBlock = 0x1, kLeft = 0x100, kRight = 0x200, kDown = 0x400, kUp = 0x800;
constexpr int kLastId = 411;
constexpr int kFlagSamePerson = 3380, kFlagScouted = 3381;
constexpr int kBuySound = 274;

// The hidden players: revealed once every listed player is scouted.
struct Rule {
    s16 id;
    s16 needs[5];
};
constexpr Rule kRules[] = {{54, {53}},  {61, {59, 60}},   {66, {64, 65}},
                           {118, {119}}, {120, {121}},   {122, {123}},
                           {307, {253, 302, 304, 350, 301}}, {308, {319, 320, 321}}};

int idOf(const void* p) { return *static_cast<const s16*>(p); }
const PLAYER_DEF* def(int id) { return GetPlayerDefMaster(id); }
bool revealed(int id) { return Savedata_ChkPlayerFlag(id, 0); }
bool scouted(int id) { return Savedata_ChkPlayerFlag(id, 2); }

// Empty entries sink: two zeros are equal, a zero goes after a player; else 2 (compare further).
int empties(int a, int b) {
    if (a == 0 || b == 0) return a == b ? 0 : (a == 0 ? 1 : -1);
    return 2;
}

int team(int id) {
    const PLAYER_DEF* d = def(id);
    return d != nullptr ? d->team_id.get() : 0;
}

int teamOrder(int a, int b) {
    const int pa = MENU_TP_DATA::GetTeamSortPriority(team(a)), pb = MENU_TP_DATA::GetTeamSortPriority(team(b));
    if (pa != pb) return pa < pb ? -1 : 1;
    const s32 la = def(a) != nullptr ? def(a)->scout_lock.get() : 0, lb = def(b) != nullptr ? def(b)->scout_lock.get() : 0;
    if (la != lb) return la < lb ? -1 : 1;
    return NSClubroomMenu::CmpPlayer_SortID(a, b);
}

// The kinds 1000-1003 in the cycle goalkeeper, forward, midfielder, defender.
int positionRank(int id, int anchor) {
    static constexpr int kPri[4] = {0, 3, 2, 1};
    // a kind outside 1000-1003 sorts with the goalkeepers
    const int kind = Scout::positionKind(id);
    const int k = kind >= 1000 && kind <= 1003 ? kind - 1000 : 0;
    return (kPri[k] - anchor + 4) % 4;
}

int byPosition(const void* a, const void* b, int anchor) {
    const int ia = idOf(a), ib = idOf(b);
    if (const int e = empties(ia, ib); e != 2) return e;
    const int ra = positionRank(ia, anchor), rb = positionRank(ib, anchor);
    if (ra != rb) return ra < rb ? -1 : 1;
    return NSClubroomMenu::CmpPlayer_SortID(ia, ib);
}

int (*const kOrders[8])(const void*, const void*) = {Scout::CompareTeam,  Scout::CompareScout, Scout::CompareName,
                                                      Scout::ComparePoint, Scout::ComparePosFW, Scout::ComparePosMF,
                                                      Scout::ComparePosDF, Scout::ComparePosGK};

// A player's name for a notice: its name text (player 307 has its own).
const char* nameText(int id) {
    if (id == 307) return MESSGet(1, 7576);
    const PLAYER_DEF* d = def(id);
    const char* n = d != nullptr ? MatchSetting_GetText(d->name_no.get()) : nullptr;
    return n != nullptr ? n : "";
}

}  // namespace

// ---- names in message formats ----

void NSClubroomMenu::FillFormat(char* out, int size, const char* fmt, const char* arg) {
    if (out == nullptr || size <= 0) return;
    int n = 0;
    bool used = false;
    // one Shift-JIS character at a time, never half of one
    auto put = [&](const char* s) {
        for (const u8* p = reinterpret_cast<const u8*>(s); p != nullptr && *p != 0;) {
            const bool wide = (*p >= 0x81 && *p <= 0x9F) || (*p >= 0xE0 && *p <= 0xFC);
            const int len = wide && p[1] != 0 ? 2 : 1;
            if (n + len > size - 1) return false;
            for (int k = 0; k < len; k++) out[n++] = char(p[k]);
            p += len;
        }
        return true;
    };
    for (const char* c = fmt != nullptr ? fmt : ""; *c != '\0';) {
        if (c[0] == '%' && (c[1] == 's' || c[1] == 'd') && !used) {
            used = true;
            if (!put(arg)) break;
            c += 2;
            continue;
        }
        const bool wide = (u8(*c) >= 0x81 && u8(*c) <= 0x9F) || (u8(*c) >= 0xE0 && u8(*c) <= 0xFC);
        const char one[3] = {c[0], wide && c[1] != '\0' ? c[1] : '\0', '\0'};
        if (!put(one)) break;
        c += wide && c[1] != '\0' ? 2 : 1;
    }
    out[n] = '\0';
}

// ---- the list ----

int Scout::positionKind(int id) {
    const PLAYER_DEF* d = def(id);
    const int pos = d != nullptr ? d->position.get() : -1;
    if (app_wk.pos_tbl == nullptr || pos < 0 || pos >= app_wk.pos_num) return 1000;
    return s32(get_be32(app_wk.pos_tbl + 28 * size_t(pos) + 16));
}

void Scout::CheckScoutPlayer(int order) {
    std::fill(std::begin(list), std::end(list), s16(0));
    count = 0;
    for (int id = 1; id <= kLastId; id++)
        if (ChkPlyIDEnableScout(id)) list[id] = s16(id), count++;
    rows = s16((count + 6) / 7);
    scrollPositions = s16(rows < 4 ? 1 : rows - 3);
    topRow = 0;
    sortOrder = s16(std::clamp(order, 0, 7));
    std::qsort(list, kIds, sizeof list[0], kOrders[sortOrder]);
}

int Scout::CmpPlayer_ScoutStatus(long a, long b) {
    const bool ra = revealed(int(a)), rb = revealed(int(b));
    if (!ra && !rb) return 0;
    if (ra != rb) return ra ? -1 : 1;
    const bool sa = scouted(int(a)), sb = scouted(int(b));
    return sa == sb ? 0 : (sa ? 1 : -1);
}

int Scout::CompareTeam(const void* a, const void* b) {
    const int ia = idOf(a), ib = idOf(b);
    if (const int e = empties(ia, ib); e != 2) return e;
    return teamOrder(ia, ib);
}

int Scout::CompareScout(const void* a, const void* b) {
    const int ia = idOf(a), ib = idOf(b);
    if (const int e = empties(ia, ib); e != 2) return e;
    if (const int c = CmpPlayer_ScoutStatus(ia, ib)) return c;
    return teamOrder(ia, ib);
}

int Scout::CompareName(const void* a, const void* b) {
    const int ia = idOf(a), ib = idOf(b);
    if (const int e = empties(ia, ib); e != 2) return e;
    return NSClubroomMenu::CmpPlayer_SortID(ia, ib);
}

int Scout::ComparePoint(const void* a, const void* b) {
    const int ia = idOf(a), ib = idOf(b);
    if (const int e = empties(ia, ib); e != 2) return e;
    const int pa = def(ia)->scout_price.get(), pb = def(ib)->scout_price.get();
    if (pa != pb) return pa > pb ? -1 : 1;
    return NSClubroomMenu::CmpPlayer_SortID(ia, ib);
}

int Scout::ComparePosFW(const void* a, const void* b) { return byPosition(a, b, 1); }
int Scout::ComparePosMF(const void* a, const void* b) { return byPosition(a, b, 2); }
int Scout::ComparePosDF(const void* a, const void* b) { return byPosition(a, b, 3); }
int Scout::ComparePosGK(const void* a, const void* b) { return byPosition(a, b, 0); }

int Scout::GetPlayerID(short cell, bool forDecision) const {
    if (cell < 0 || cell >= kCells) return -1;
    const int i = topRow * kColumns + cell;
    const int id = i < kIds ? list[i] : 0;
    if (id <= 0 || def(id) == nullptr) return 0;
    return forDecision && !revealed(id) ? 0 : id;
}

// ---- the cursor ----

bool Scout::moveCursor(u32 trg, u32 rpt) {
    if (rpt & kBlock) return false;
    const int startCell = cursor < 0 ? 0 : cursor;
    const int startTop = topRow;
    int cell = startCell;
    // 1. along the row
    const bool tl = trg & kLeft, tr = trg & kRight;
    const int dir = tl ? -1 : tr ? 1 : (rpt & kLeft) ? -1 : (rpt & kRight) ? 1 : 0;
    if (dir != 0) {
        const int row = cell / kColumns;
        int col = cell % kColumns;
        const bool trig = tl || tr;
        for (int n = 0; n < kColumns; n++) {
            const int next = col + dir;
            if (next < 0 || next >= kColumns) {
                if (!trig) break;
                col = next < 0 ? kColumns - 1 : 0;
            } else {
                col = next;
            }
            if (valid(row * kColumns + col)) {
                cell = row * kColumns + col;
                break;
            }
            if (!trig) break;
        }
    }
    // 2. across the rows
    const bool tu = trg & kUp, td = trg & kDown;
    const int vdir = (rpt & kUp) ? -1 : (rpt & kDown) ? 1 : 0;
    if (vdir != 0) {
        const bool trig = vdir < 0 ? tu : td;
        const int col = cell % kColumns;
        const s16 keepTop = topRow;
        int at = cell;
        bool moved = false;
        for (int n = 0; n < 2 * (kCells / kColumns + scrollPositions); n++) {
            const int row = at / kColumns;
            if (vdir < 0) {
                if (row >= 2) at -= kColumns;
                else if (row == 1 && topRow > 0) topRow--;
                else if (row == 1) at -= kColumns;
                else if (trig) topRow = s16(scrollPositions - 1), at = 3 * kColumns + col;
                else break;
            } else {
                if (row <= 1) at += kColumns;
                else if (row == 2 && topRow < scrollPositions - 1) topRow++;
                else if (row == 2) at += kColumns;
                else if (trig) topRow = 0, at = col;
                else break;
            }
            if (valid(at)) {
                moved = true;
                break;
            }
            if (!trig) break;
        }
        if (moved)
            cell = at;
        else
            topRow = keepTop;
    }
    cursor = s16(cell);
    return cell != startCell || topRow != startTop;
}

// ---- buying ----

int Scout::decideBuy(int id) {
    if (scouted(id)) return OUT_SCOUTED;
    const PLAYER_DEF* d = def(id);
    if (d == nullptr || Savedata_GetVelkorPoint() < d->scout_price.get()) return OUT_TOO_DEAR;
    Savedata_SetFlag(kFlagScouted, true);
    return OUT_BUY;
}

void Scout::buy(int id) {
    Savedata_SetPlayerFlag(id, 2, true);
    SNDSePlay(kBuySound, 128, 128);
    const PLAYER_DEF* d = def(id);
    // a price of 0 or below takes nothing
    if (d != nullptr && d->scout_price.get() > 0) Savedata_SubVelkorPoint(d->scout_price.get());
}

void Scout::afterPurchase(int id) {
    bool left = false;
    for (int other = 1; other <= kLastId && !left; other++) left = ChkPlyIDEnableScout(other) && !scouted(other);
    if (!left) queueNotice(NOTICE_ALL_SCOUTED, 0);
    _CheckSamePlayer(id);
}

void Scout::queueNotice(int kind, int arg) {
    // a full queue drops the notice; what caused it still holds
    if (queued >= kQueue) return;
    queue[queued++] = {kind, 0, arg};
}

int Scout::_CheckSecretOpen() {
    for (const Rule& r : kRules) {
        if (revealed(r.id)) continue;
        bool all = true;
        for (s16 n : r.needs)
            if (n != 0 && !scouted(n)) all = false;
        if (!all) continue;
        queueNotice(NOTICE_REVEALED, r.id);
        Savedata_SetPlayerFlag(r.id, 0, true);
    }
    return queued > 0 ? 1 : 0;
}

void Scout::_CheckSamePlayer(long id) {
    if (Savedata_ChkFlag(kFlagSamePerson)) return;
    const int group = GetPLYIDToListID(int(id), 0);
    if (group <= 0) return;
    for (int other = 1; other <= kLastId; other++) {
        if (other == id || !ChkPlyIDEnableScout(other) || !scouted(other) || !ChkPLYIDInListID(group, other, 0)) continue;
        queueNotice(NOTICE_SAME_PERSON, 0);
        Savedata_SetFlag(kFlagSamePerson, true);
        return;
    }
}

const char* const* Scout::_DialogRequestGetString(long& lineCount, unsigned long* attrs, long& kind) {
    static const char* ptr[kLines];
    lineCount = 0;
    if (queued <= 0) return nullptr;
    const Entry& e = queue[queued - 1];
    kind = e.kind;
    int n = 0;
    switch (e.kind) {
    case NOTICE_REVEALED:
        for (int m = 317; m <= 319; m++) NSClubroomMenu::FillFormat(lines[n++], kLineBytes, MESSGet(1, m), nameText(e.arg));
        break;
    case NOTICE_SAME_PERSON:
        ClubroomMenu::joinMessages(lines[n++], kLineBytes, 2043, 4904, -1);
        ClubroomMenu::joinMessages(lines[n++], kLineBytes, 2054, 4905, -1);
        for (int i = 0; i < 3; i++) {
            const char* t = MESSGet(1, 4906 + i);
            if (t == nullptr || *t == '\0') continue;
            if (attrs != nullptr) attrs[n] = 2;
            ClubroomMenu::joinMessages(lines[n++], kLineBytes, 2065, 2066 + i, 4906 + i);
        }
        break;
    case NOTICE_ALL_SCOUTED: ClubroomMenu::joinMessages(lines[n++], kLineBytes, 314, -1, -1); break;
    default: return nullptr;
    }
    for (int i = 0; i < n; i++) {
        ptr[i] = lines[i];
        if (attrs != nullptr && !(e.kind == NOTICE_SAME_PERSON && i >= 2)) attrs[i] = 0;
    }
    lineCount = n;
    return ptr;
}
