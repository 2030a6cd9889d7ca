// Scouting's rules: the list and its orders, the cursor over the grid, the purchase, the reveal
// rules and the notice queue with its texts.
#include "clubroom/clubroom_menu_scout.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/file.h"
#include "app/nc6uty_sprt.h"
#include "app/file_res.h"
#include "app/master.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "platform/endian.h"
#include "ui/HelpBar.h"
#include "ui/HissatsuWazaWindow.h"
#include "ui/InfoBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuTpData.h"
#include "ui/MenuWork.h"
#include "ui/Popup.h"
#include "ui/TitleBar.h"
#include "ui/SprAnim.h"
#include "ui/UtilityKit.h"

namespace {

using Scout = ClubroomMenuScout;
// Pad bits, tested both in trg (new presses) and in rpt (repeats). kBlock is looked for in rpt
// alone and switches off the movement in the grid and on the sort panel while it is set.
constexpr u32 kBlock = 0x1, kLeft = 0x100, kRight = 0x200, kDown = 0x400, kUp = 0x800;
// The list is first filled by id, so it needs an entry at index 411, and kIds has to be larger
// than this.
constexpr int kLastId = 411;
// Two story flags of the save, apart from the flags of a player: the first keeps the same-person
// notice to one showing, the second is set when decideBuy() grants a purchase.
constexpr int kFlagSamePerson = 3380, kFlagScouted = 3381;
constexpr int kBuySound = 274;
// The sprite sets: the main player's nine slots, a cell's six, the page arrows, the answer and
// the sort buttons; the menu's texture pages and its title.
constexpr int kSSList[9] = {1039, 1040, 1041, 1051, 1052, 1053, 1058, 1059, 1060};
constexpr int kItemSSList[6] = {1045, 1046, 1047, 1048, 1049, 1050};
constexpr int kPageSSList[3] = {1042, 1043, 1044};
// drawButtons() reads the slots of both button lists by index: 0 plain, 1 the mark, 2 the button
// under the cursor, 3 the decided button. The answers have no mark, and their slots 0 and 1 share
// a set.
constexpr int kDialogSelectItemSSList[4] = {1061, 1061, 1062, 1063};
constexpr int kSortSelectItemSSList[4] = {1054, 1055, 1056, 1057};
// The order matters: the f1 of a layout row is an index into the pages loaded from this list, and
// the state icons are cut from the last one, pages[4].
constexpr int kLOTTextureList[5] = {30276, 30677, 30277, 30120, 30250};
constexpr int kTitleTexture = 30455;
constexpr int kLayout = 30272, kStateCuts = 30273, kFaceCuts = 30242;

// The hidden players: revealed once every listed player is scouted.
struct Rule {
    // The player to reveal. The needs that a rule leaves out are 0, and _CheckSecretOpen() skips
    // them: {61, {59, 60}} asks for 59 and 60 and ignores three zeros.
    s16 id;
    s16 needs[5];
};
constexpr Rule kRules[] = {{54, {53}},  {61, {59, 60}},   {66, {64, 65}},
                           {118, {119}}, {120, {121}},   {122, {123}},
                           {307, {253, 302, 304, 350, 301}}, {308, {319, 320, 321}}};

int idOf(const void* p) { return *static_cast<const s16*>(p); }
const PLAYER_DEF* def(int id) { return GetPlayerDefMaster(id); }
// The flags of a player by index: 0 revealed, 1 seen under the cursor (it takes the new-player
// marker away), 2 scouted.
bool revealed(int id) { return Savedata_ChkPlayerFlag(id, 0); }
bool scouted(int id) { return Savedata_ChkPlayerFlag(id, 2); }

// Empty entries sink: two zeros are equal, a zero goes after a player; else 2 (compare further).
int empties(int a, int b) {
    // Before the sort the list has a hole at each id that cannot be scouted. The holes must end up
    // behind the players, because GetPlayerID() turns a cell straight into a list index and would
    // otherwise show gaps in the grid.
    if (a == 0 || b == 0) return a == b ? 0 : (a == 0 ? 1 : -1);
    return 2;
}

int team(int id) {
    const PLAYER_DEF* d = def(id);
    return d != nullptr ? d->team_id.get() : 0;
}

// Team priority first, then the lower scout_lock, then the sort ID. An id without a master record
// counts as team 0 and lock 0, so the comparison still gives an answer.
int teamOrder(int a, int b) {
    const int pa = MENU_TP_DATA::GetTeamSortPriority(team(a)), pb = MENU_TP_DATA::GetTeamSortPriority(team(b));
    if (pa != pb) return pa < pb ? -1 : 1;
    const s32 la = def(a) != nullptr ? def(a)->scout_lock.get() : 0, lb = def(b) != nullptr ? def(b)->scout_lock.get() : 0;
    if (la != lb) return la < lb ? -1 : 1;
    return NSClubroomMenu::CmpPlayer_SortID(a, b);
}

// The kinds 1000-1003 in the cycle goalkeeper, forward, midfielder, defender.
int positionRank(int id, int anchor) {
    // Turns a kind into its place in the cycle, and the anchor then rotates the cycle so that the
    // wanted position gets rank 0. With anchor 2, kind 1002 gives (2 - 2 + 4) % 4 = 0, kind 1001
    // gives 1, kind 1000 gives 2 and kind 1003 gives 3: midfielders, defenders, goalkeepers,
    // forwards.
    static constexpr int kPri[4] = {0, 3, 2, 1};
    // a kind outside 1000-1003 sorts with the goalkeepers
    const int kind = Scout::positionKind(id);
    const int k = kind >= 1000 && kind <= 1003 ? kind - 1000 : 0;
    return (kPri[k] - anchor + 4) % 4;
}

// Shared by the four position orders; the anchor is the kPri value of the position that leads.
// Players of equal rank fall back to the sort ID.
int byPosition(const void* a, const void* b, int anchor) {
    const int ia = idOf(a), ib = idOf(b);
    if (const int e = empties(ia, ib); e != 2) return e;
    const int ra = positionRank(ia, anchor), rb = positionRank(ib, anchor);
    if (ra != rb) return ra < rb ? -1 : 1;
    return NSClubroomMenu::CmpPlayer_SortID(ia, ib);
}

// Indexed by sortOrder, and so by the button on the sort panel. The labels (message 341 + index)
// and the explanations (349 + index) follow the same order, so an entry can only move together
// with its texts.
int (*const kOrders[8])(const void*, const void*) = {Scout::CompareTeam,  Scout::CompareScout, Scout::CompareName,
                                                      Scout::ComparePoint, Scout::ComparePosFW, Scout::ComparePosMF,
                                                      Scout::ComparePosDF, Scout::ComparePosGK};

// A player's name for a notice: its name text (player 307 has its own).
const char* nameText(int id) {
    // A missing record or name becomes an empty string, so a notice still gets its line.
    if (id == 307) return MESSGet(1, 7576);
    const PLAYER_DEF* d = def(id);
    const char* n = d != nullptr ? NameTblGet(d->name_no.get()) : nullptr;
    return n != nullptr ? n : "";
}

}  // namespace

// ---- names in message formats ----

void NSClubroomMenu::FillFormat(char* out, int size, const char* fmt, const char* arg) {
    // Copies fmt and puts arg in place of the first %s or %d. Another %s after that is copied as
    // it stands. A null fmt or arg counts as empty text, and the result is terminated whenever
    // there is a buffer at all.
    if (out == nullptr || size <= 0) return;
    int n = 0;
    bool used = false;
    // one Shift-JIS character at a time, never half of one
    auto put = [&](const char* s) {
        for (const u8* p = reinterpret_cast<const u8*>(s); p != nullptr && *p != 0;) {
            // The lead byte of a two-byte character. If the string ends right after it, it is
            // copied as a single byte, so the walk does not step over the terminator.
            const bool wide = (*p >= 0x81 && *p <= 0x9F) || (*p >= 0xE0 && *p <= 0xFC);
            const int len = wide && p[1] != 0 ? 2 : 1;
            // One byte stays free for the terminator. With size 4 and two bytes written, a wide
            // character would need 2 + 2 > 3, so the text ends before it instead of in its middle.
            if (n + len > size - 1) return false;
            for (int k = 0; k < len; k++) out[n++] = char(p[k]);
            p += len;
        }
        return true;
    };
    for (const char* c = fmt != nullptr ? fmt : ""; *c != '\0';) {
        if (c[0] == '%' && (c[1] == 's' || c[1] == 'd') && !used) {
            used = true;
            // When the name does not fit, the rest of the format is dropped too; otherwise its
            // tail would follow a cut name.
            if (!put(arg)) break;
            c += 2;
            continue;
        }
        const bool wide = (u8(*c) >= 0x81 && u8(*c) <= 0x9F) || (u8(*c) >= 0xE0 && u8(*c) <= 0xFC);
        // A single character as a small string, so that the format's own text passes the same size
        // check as the argument.
        const char one[3] = {c[0], wide && c[1] != '\0' ? c[1] : '\0', '\0'};
        if (!put(one)) break;
        c += wide && c[1] != '\0' ? 2 : 1;
    }
    out[n] = '\0';
}

// ---- the list ----

int Scout::positionKind(int id) {
    // Reads the kind from the position table: rows of 28 bytes with a big-endian 32-bit value at
    // byte 16, so position 3 is read at 28 * 3 + 16 = 100. Without a table, a player or a valid
    // position the answer is 1000, the goalkeeper's kind.
    const PLAYER_DEF* d = def(id);
    const int pos = d != nullptr ? d->position.get() : -1;
    if (app_wk.pos_tbl == nullptr || pos < 0 || pos >= app_wk.pos_num) return 1000;
    return s32(get_be32(app_wk.pos_tbl + 28 * size_t(pos) + 16));
}

// Rebuilds the list from the ids that can be scouted and sorts it. It puts topRow back to 0 but
// touches neither the cursor nor the cells, so a caller on a live screen sets the cursor and calls
// ItemRenew() afterwards.
void Scout::CheckScoutPlayer(int order) {
    std::fill(std::begin(list), std::end(list), s16(0));
    count = 0;
    for (int id = 1; id <= kLastId; id++)
        if (ChkPlyIDEnableScout(id)) list[id] = s16(id), count++;
    // Rounded up to full rows of seven: 15 players give 21 / 7 = 3 rows.
    rows = s16((count + 6) / 7);
    // The number of values topRow can take while four rows are in view: 10 rows give 7, so topRow
    // runs from 0 to 6. It is at least 1, even for an empty list, and drawScroll() and the wrap in
    // moveCursor() count on that.
    scrollPositions = s16(rows < 4 ? 1 : rows - 3);
    topRow = 0;
    sortOrder = s16(std::clamp(order, 0, 7));
    // Sorts the whole array, holes included; the comparers move the holes to the end, which leaves
    // the players packed from index 0.
    std::qsort(list, kIds, sizeof list[0], kOrders[sortOrder]);
}

// Revealed players come before hidden ones, and among the revealed those still to be scouted come
// first. Two hidden players are equal here, whatever their scouted flag says, and CompareScout()
// then settles them by team.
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

// The dearest come first: a price of 300 goes before 120. Equal prices are settled by the sort ID.
int Scout::ComparePoint(const void* a, const void* b) {
    const int ia = idOf(a), ib = idOf(b);
    if (const int e = empties(ia, ib); e != 2) return e;
    const int pa = def(ia)->scout_price.get(), pb = def(ib)->scout_price.get();
    if (pa != pb) return pa > pb ? -1 : 1;
    return NSClubroomMenu::CmpPlayer_SortID(ia, ib);
}

// The last argument names the leading position, and the others follow in the cycle. Anchor 1 gives
// forwards, midfielders, defenders, goalkeepers.
int Scout::ComparePosFW(const void* a, const void* b) { return byPosition(a, b, 1); }
int Scout::ComparePosMF(const void* a, const void* b) { return byPosition(a, b, 2); }
int Scout::ComparePosDF(const void* a, const void* b) { return byPosition(a, b, 3); }
int Scout::ComparePosGK(const void* a, const void* b) { return byPosition(a, b, 0); }

// The cell counts from the top left of the visible grid, so topRow is added in: with seven
// columns, topRow 2 and cell 10 give index 24. Returns -1 outside the grid and 0 for an empty
// place. With forDecision a hidden player also counts as 0, which keeps him from being chosen or
// marked as seen.
int Scout::GetPlayerID(short cell, bool forDecision) const {
    if (cell < 0 || cell >= kCells) return -1;
    const int i = topRow * kColumns + cell;
    const int id = i < kIds ? list[i] : 0;
    if (id <= 0 || def(id) == nullptr) return 0;
    return forDecision && !revealed(id) ? 0 : id;
}

// ---- the cursor ----

bool Scout::moveCursor(u32 trg, u32 rpt) {
    // Works on the cursor as a cell of the visible grid plus topRow, and returns true if either
    // changed, since a scroll puts another player under an unmoved cursor. A fresh press may wrap
    // and pass over cells that valid() refuses; a held direction takes one step or none.
    if (rpt & kBlock) return false;
    const int startCell = cursor < 0 ? 0 : cursor;
    const int startTop = topRow;
    int cell = startCell;
    // 1. along the row
    const bool tl = trg & kLeft, tr = trg & kRight;
    // A fresh press wins over a held direction, and left wins over right.
    const int dir = tl ? -1 : tr ? 1 : (rpt & kLeft) ? -1 : (rpt & kRight) ? 1 : 0;
    if (dir != 0) {
        const int row = cell / kColumns;
        int col = cell % kColumns;
        const bool trig = tl || tr;
        // One round of the row at most. With columns 3 to 6 refused and the cursor in column 2, a
        // press to the right tries 3, 4, 5 and 6, wraps and lands on 0. The same direction held
        // stops at the refused column 3 and stays on 2.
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
    // The direction comes from the repeat bits alone. The trigger bits only decide whether this
    // move may wrap and pass over refused cells.
    const int vdir = (rpt & kUp) ? -1 : (rpt & kDown) ? 1 : 0;
    if (vdir != 0) {
        const bool trig = vdir < 0 ? tu : td;
        const int col = cell % kColumns;
        // The search below changes topRow itself while it tries places, so the old value is kept
        // for the case where no valid cell turns up.
        const s16 keepTop = topRow;
        int at = cell;
        bool moved = false;
        // The bound ends the search when no cell in this column is accepted. It is twice the
        // visible rows plus the scroll positions, more than a full trip through the list with its
        // wrap needs.
        for (int n = 0; n < 2 * (kCells / kColumns + scrollPositions); n++) {
            const int row = at / kColumns;
            if (vdir < 0) {
                // Going up, the cursor climbs to the second row and stays there while the list
                // scrolls under it. It enters the top row once topRow is 0, and from there a fresh
                // press wraps to the bottom row at the last scroll position.
                if (row >= 2) at -= kColumns;
                else if (row == 1 && topRow > 0) topRow--;
                else if (row == 1) at -= kColumns;
                else if (trig) topRow = s16(scrollPositions - 1), at = 3 * kColumns + col;
                else break;
            } else {
                // The mirror of going up: the cursor waits in the third row while the list
                // scrolls. With 6 rows (3 scroll positions) and the cursor on row 2 at topRow 0,
                // two steps bring topRow to 2 and the third moves the cursor to row 3, which shows
                // list row 5, the last.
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
            // A fresh press goes on past a refused cell. After a wrap upwards in a list of two
            // rows, this is how it passes the empty rows 3 and 2 and reaches row 1.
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
    // Only decides; the points and the player's flag change later in buy(). Being scouted is
    // checked before the price, a missing record counts as too dear, and a balance equal to the
    // price is enough.
    if (scouted(id)) return OUT_SCOUTED;
    const PLAYER_DEF* d = def(id);
    if (d == nullptr || Savedata_GetVelkorPoint() < d->scout_price.get()) return OUT_TOO_DEAR;
    Savedata_SetFlag(kFlagScouted, true);
    return OUT_BUY;
}

// Carries out what decideBuy() has granted and does not check the balance again, so it must run
// once for each grant. exec() calls it in the first frame of mode 13.
void Scout::buy(int id) {
    Savedata_SetPlayerFlag(id, 2, true);
    SNDSePlay(kBuySound, 128, 128);
    const PLAYER_DEF* d = def(id);
    // a price of 0 or below takes nothing
    if (d != nullptr && d->scout_price.get() > 0) Savedata_SubVelkorPoint(d->scout_price.get());
}

// Runs after buy(), because both checks read the scouted flag that buy() sets. The notice text is
// taken from the end of the queue, so if both notices are queued the same-person one, queued last,
// is shown first.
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

// Reveals the players whose needs are all scouted. The revealed flag is set together with the
// notice, so a rule fires once. The result tells whether the queue holds anything, not whether
// this call added to it, so the caller empties the queue first.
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

// Looks for another scouted player in the same group as the new one. The first match queues the
// notice and sets the save flag, after which the function returns at once. A player without a
// group has nothing to compare.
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

// Builds the text of the entry at the end of the queue without removing it. The returned pointers
// lead to the menu's own line buffers and a static array, so the next call overwrites them. An
// empty queue or an unknown kind gives null and a line count of 0.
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
            // Empty messages are left out before n is used, so the lines stay together and the
            // attribute set below belongs to the line that is really written.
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
        // Clears the attributes, except for the same-person lines from index 2 on, which got their
        // 2 above.
        if (attrs != nullptr && !(e.kind == NOTICE_SAME_PERSON && i >= 2)) attrs[i] = 0;
    }
    lineCount = n;
    return ptr;
}

// ---- the screen ----

namespace {

constexpr int kFrames = 8;  // a purchase's pause before its notices
// The flags for PlaySsa(): the modes wait for the end of slots started with kScoutOnce, and
// kScoutLoop is for looks that stay. kScoutBack is kScoutOnce plus 0x1000 and is used to leave a
// panel with the same slot that brought it in.
constexpr u32 kScoutOnce = 0x50, kScoutLoop = 0x48, kScoutBack = 0x1050;
// the layout's parts
constexpr int kFirstPart = 24, kLastPart = 62, kAnchor = 25, kScrollFirst = 63, kScrollLast = 68, kThumbFrom = 67,
              kThumbTo = 69;
// The f0 values of the layout rows. PART_THUMB has the same number as PART_BALANCE, and they do
// not clash because each is looked for in its own range of rows.
enum { PART_CAPTION = 1, PART_BALANCE = 2, PART_UNIT = 3, PART_CELL = 7, PART_THUMB = 2 };
enum { GROUP_CELL = 1, GROUP_SORT = 2, GROUP_DIALOG = 3, GROUP_LIST = 4 };
// the cell player's slots
enum { CELL_NORMAL, CELL_SELECTED, CELL_DECIDED, CELL_NEW, CELL_SCOUTED, CELL_REVEALED };

// Only asks for a mode. sw.update() at the start of exec() takes the request up, so the rest of
// the current frame still runs in the old mode. The parameter is read by mode 19.
void go(UtilityKit::CModeSwitch& sw, int mode, int param = 0) { sw.lNextMode = mode, sw.lNextParam = param; }

// Dispatches the sprites' part callbacks to the menu: word 2 the key, word 3 the group.
class ScoutCallback : public SpriteAnimationCallback {
public:
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32 alpha, PRIM_SPR* p) override {
        if (ud == nullptr) return 0;
        return ClubroomMenu::scout().partCallback(ud->lRect[1], ud->lRect[0], x, y, alpha, p);
    }
};
ScoutCallback s_callback;

// Makes a sprite player with one slot for each set; sets must hold at least that many entries. The
// first word of a set's texture list is the animation to load. The caller owns the player, and
// term() deletes it.
CSprAnim* player(int slots, const int* sets) {
    CSprAnim* p = new CSprAnim;
    p->SSA_alloc(slots);
    for (int i = 0; i < slots; i++) SSALoadSub(p, i, TEXListGet(sets[i])[0]);
    return p;
}

}  // namespace

// Puts the screen to sleep in mode 0 with no mode requested; execModeScout() wakes it later. The
// -1 values stand for no cursor, no cell being revealed and no animation to wait for.
void Scout::init(short base) {
    layer = base;
    sw = {0, -1, -1, 0, 0, 0};
    popup = nullptr;
    dimmed = positionView = windowState = wazaOn = 0;
    status = nullptr, waza = nullptr;
    cursor = -1, revealing = -1;
    queued = 0;
    answer = outcome = sortOrder = sortCursor = 0;
    listAnim = sortAnim = statusAnim = -1;
    textLayer = 1;
    CheckScoutPlayer(0);
}

void Scout::regist() {
    layout = LOLoad(kLayout, &layoutRows);
    stateCutNum = TCLoad(kStateCuts, &stateCut, nullptr);
    faceCutNum = TCLoad(kFaceCuts, &faceCut, nullptr);
    main = player(9, kSSList);
    cell = player(6, kItemSSList);
    page = player(3, kPageSSList);
    sortButtons = player(4, kSortSelectItemSSList);
    answerButtons = player(4, kDialogSelectItemSSList);
    // the cells' marker and the buttons' plain looks run from the start
    cell->PlaySsa(CELL_NORMAL, layer + 1, 0, 0, kScoutLoop, &s_callback);
    cell->PlaySsa(CELL_SELECTED, layer + 1, 0, 0, kScoutLoop, &s_callback);
    cell->PlaySsa(CELL_NEW, layer + 1, 0, 0, kScoutLoop, nullptr);
    // One player serves all buttons of a panel: drawButtons() moves these running slots from
    // button to button. Slot 3 is left out because it has to start at the moment of a decision.
    for (int slot : {0, 1, 2}) {
        sortButtons->PlaySsa(slot, layer + 4, 0, 0, kScoutLoop, &s_callback);
        answerButtons->PlaySsa(slot, layer + 4, 0, 0, kScoutLoop, &s_callback);
    }
}

// Queues the textures and notes the page each one will have. The pixels may arrive later, which is
// why mode 1 gives the players their pages once more.
void Scout::registAsync() {
    _stTeamFaceTex::init();
    for (int n = 1; n <= 26; n++) _stTeamFaceTex::setTexpage(n, NSClubroomMenu::ChildMenu_TexSyncLoadEntry(_stTeamFaceTex::getFlabScout(n), -1));
    for (int i = 0; i < 5; i++) pages[i] = s16(NSClubroomMenu::ChildMenu_TexSyncLoadEntry(kLOTTextureList[i], -1));
    // Word 0 of the list is the animation itself, so the textures start at word 1 and run up to a
    // zero.
    for (const be<s32>* t = TEXListGet(kSSList[0]) + 1; t->get() != 0; t++) NSClubroomMenu::ChildMenu_TexSyncLoadEntry(t->get(), -1);
    for (CSprAnim* p : {main, cell, page, sortButtons, answerButtons})
        if (p != nullptr) SSASetTPage(p, kSSList[0]);
    titlePage = s16(NSClubroomMenu::ChildMenu_TexSyncLoadEntry(kTitleTexture, -1));
}

// Deletes what regist() and the popups created. The status and moves windows belong to the room
// and are left alone. Afterwards draw() stops at the null layout, and exec() treats the missing
// players as finished animations.
void Scout::term() {
    delete popup;
    popup = nullptr;
    for (CSprAnim** p : {&main, &cell, &page, &sortButtons, &answerButtons}) {
        delete *p;
        *p = nullptr;
    }
    layout = nullptr, stateCut = faceCut = nullptr;
    layoutRows = 0, stateCutNum = faceCutNum = 0;
}

// Copies what the visible cells need from the list and the save flags. The cells do not follow
// changes by themselves, so it has to run after each scroll, sort, purchase or reveal.
void Scout::ItemRenew() {
    for (int c = 0; c < kCells; c++) {
        const int id = GetPlayerID(short(c), false);
        Cell& k = cells[c];
        k = {s16(id > 0 ? id : 0), -1, 0, 1};
        if (id <= 0) continue;
        const PLAYER_DEF* d = def(id);
        k.facePage = s16(_stTeamFaceTex::getTexpageFromTeam(d->team_id.get()));
        k.face = s16(d->w88.get());
        const int kind = positionKind(id);
        // An index into the state icons: 1 hidden, 0 revealed but not scouted, then for scouted
        // players 2 forward, 3 midfielder, 4 defender, 5 goalkeeper. A scouted player of any other
        // kind also gets 1, so state 1 alone does not prove that he is hidden.
        k.state = s16(!revealed(id) ? 1 : !scouted(id) ? 0 : kind == 1003 ? 2 : kind == 1002 ? 3 : kind == 1001 ? 4 : kind == 1000 ? 5 : 1);
    }
}

// The nine slots form three groups, and slot / 3 * 3 gives the first of a group: slot 8 gives 6,
// so 6 and 7 are ended before 8 starts. Otherwise the old look of the panel would be drawn
// together with the new one.
void Scout::playMain(int slot, u32 flags, int at) {
    if (main == nullptr) return;
    // the list frame, the sort panel and the answer panel each show one of their three slots
    for (int s = slot / 3 * 3; s < slot / 3 * 3 + 3; s++)
        if (s != slot) main->EndSsa(s);
    main->PlaySsa(slot, at, 0, 0, flags, &s_callback);
}

void Scout::openMoves() {
    waza = ClubroomMenu::wazaWindow();
    PLAYER_DEF* d = GetPlayerDefMaster(statusPlayer);
    if (waza == nullptr || d == nullptr) return;
    wazaData = stHissatsuWazaData{};
    wazaData.initForScout(d);
    wazaData.setFromSaveData();
    waza->asyncPreExec();
    waza->pageCount = 0;
    waza->registPage(&wazaData);
    waza->setPage2(0);
    waza->reset(stHissatsuWazaWindow::MODE_VIEW, stHissatsuWazaWindow::WINSIDE_LEFT, stHissatsuWazaWindow::TYPE_SINGLE,
                stHissatsuWazaWindow::DEPTH_MODE(-1));
    waza->setOpen(true);
    HelpBar_Start(waza->helpId);
    // From here on exec() and draw() also run the window, until mode 16 clears this again.
    wazaOn = 1;
}

void Scout::loadFace() {
    PLAYER_DEF* d = GetPlayerDefMaster(statusPlayer);
    faceLoaded = -1;
    if (d == nullptr || d->face_tex.get() <= 0) return;
    // a page someone else already holds is used but never freed here
    const bool held = TEXGetTPageToFlab(d->face_tex.get()) >= 0;
    // The check for a page already held has to come before this call, since afterwards the texture
    // has a page in either case.
    const int page = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(d->face_tex.get(), -1);
    d->serial = page;
    if (!held) faceLoaded = s16(page);
}

void Scout::releaseFace() {
    PLAYER_DEF* d = GetPlayerDefMaster(statusPlayer);
    if (d == nullptr) return;
    // the menu's own sheets stay loaded
    for (const be<s32>* t = TEXListGet(kSSList[0]) + 1; t->get() != 0; t++)
        if (t->get() == d->face_tex.get()) return;
    if (faceLoaded >= 0) NSClubroomMenu::ChildMenu_TexFree(faceLoaded);
    faceLoaded = -1;
    d->flags = d->flags.get() & ~0x0F000000u;
}

// Opens a popup for the entry at the end of the queue. Entries without text are dropped until one
// has some; if the queue runs empty, the screen goes on to mode 4.
void Scout::showNotice() {
    for (;;) {
        long n = 0, kind = 0;
        unsigned long attrs[kLines] = {};
        const char* const* text = _DialogRequestGetString(n, attrs, kind);
        if (queued <= 0) {
            go(sw, 4);
            return;
        }
        if (text == nullptr || n == 0) {
            popNotice();
            continue;
        }
        SNDSePlay(kind == NOTICE_SAME_PERSON ? 277 : 89, 128, 128);
        popup = new cPopup;
        // One item more than there are lines, for the choice that closes the popup.
        popup->alloc(int(n) + 1, layer + 7);
        for (int i = 0; i < n; i++) popup->add_item(i, text[i], u16(attrs[i]));
        popup->add_item(int(n), 2528, POPUP_CHOICE);
        popup->open(0, 0x90);
        HelpBar_SetTextID(917);
        return;
    }
}

// A negative slot or a missing player counts as ended, so a mode that waits on it moves on instead
// of hanging.
bool Scout::ended(int slot) const { return slot < 0 || main == nullptr || main->SlotEnded(slot); }

// One frame of the screen. Mode 1 opens, 5 is the list, 2 closes. A choice runs 6, 7, 8, 9 to the
// panel in 11, then 12 and 10 to the purchase (13), the refusal (14) or back to 5. The moves go
// 15, 17, 16 and return to 9; sorting goes 18, 20, 21, 19; notices go 3 and then 4. Returns 1 in
// the frame the closing ends, otherwise 0.
int Scout::exec() {
    sw.update();
    // True in the first frame of a mode. Most modes start their animations and sounds there and
    // wait for the end in the frames after it.
    const bool first = sw.lCount == 0;
    const KLV_PAD* pad = NSClubroomMenu::ActivePad();
    const u32 trg = pad != nullptr ? pad->pressed | pad->stick_pressed : 0;
    const u32 rpt = pad != nullptr ? pad->repeat | pad->stick_repeat : 0;
    int done = 0;
    switch (sw.lMode) {
    case 1:
        if (first) {
            // the pages are known once the mode's loads are done
            for (CSprAnim* p : {main, cell, page, sortButtons, answerButtons})
                if (p != nullptr) SSASetTPage(p, kSSList[0]);
            playMain(0, kScoutOnce, layer);
            listAnim = 0;
            CheckScoutPlayer(0);
            sortCursor = 0, cursor = 0, positionView = 0;
            ItemRenew();
            if (page != nullptr) page->PlaySsa(0, layer + 1, 0, 0, kScoutLoop, nullptr);
            if (titlePage >= 0) TitleBar_Start(titlePage, 0, 0);
            HelpBar_Start(916);
        } else if (ended(listAnim)) {
            go(sw, 5);
        }
        break;
    case 2:
        if (first) {
            MenuCsrPointer_Disable(0);
            playMain(0, kScoutBack, layer);
            listAnim = 0;
            TitleBar_Hide(false);
            HelpBar_Hide();
        } else if (ended(listAnim)) {
            listAnim = -1;
            // Set directly instead of through go(), so that execModeScout() sees the sleeping mode
            // in this same frame and can leave the room's mode.
            sw.lMode = 0, sw.lNextMode = -1;
            done = 1;
        }
        break;
    case 3:
        if (first) {
            showNotice();
        } else if (popup != nullptr && popup->exec(0) != 0) {
            delete popup;
            popup = nullptr;
            popNotice();
            // Asks for the mode it is already in. This relies on the switch starting its count
            // again, so that first is true and showNotice() takes the next entry.
            if (queued > 0) go(sw, 3, 1);
            else go(sw, 4);
        }
        break;
    case 4:
        if (first) {
            // cells that showed a hidden player who is now revealed open together
            revealing = -1;
            // The cells still hold the state from before the reveal, while the save flags are
            // already new. The comparison works only before ItemRenew(), which brings the two in
            // line.
            for (int c = 0; c < kCells && revealing < 0; c++)
                if (cells[c].id > 0 && cells[c].state == 1 && revealed(cells[c].id)) revealing = s16(c);
            ItemRenew();
            if (revealing >= 0) {
                SNDSePlay(276, 128, 128);
                if (cell != nullptr) cell->PlaySsa(CELL_REVEALED, layer + 1, 0, 0, kScoutOnce, &s_callback);
            }
        } else if (revealing < 0 || cell == nullptr || cell->SlotEnded(CELL_REVEALED)) {
            revealing = -1;
            go(sw, 5);
        }
        break;
    case 5:
        if (first) {
            playMain(1, kScoutLoop, layer);
            listAnim = 1;
            // Must come before _CheckSecretOpen(), whose result is simply whether the queue holds
            // something.
            queued = 0;
            // A reveal leads through modes 3 and 4 back here. The rules that fired are then
            // skipped, so the second pass reaches the help bar and the seen flag below.
            if (_CheckSecretOpen()) {
                go(sw, 3);
                break;
            }
            MenuWork_HelpBarStart(916);
            if (cursor < 0) cursor = 0;
            if (const int id = GetPlayerID(cursor, true); id > 0) Savedata_SetPlayerFlag(id, 1, true);
            break;
        }
        if (IsButtonPushed_OK(0)) {
            // Empty places and hidden players give 0 here and get the refusing sound.
            if (GetPlayerID(cursor, true) < 1) {
                SNDSeSysBAD(-1);
            } else {
                SNDSeSysOK(-1);
                go(sw, 6);
            }
        } else if (IsButtonPushed_Cancel(0)) {
            SNDSeSysCANCEL(-1);
            go(sw, 2);
        } else if (IsButtonPushed_Setting(0)) {
            SNDSeSysOK(-1);
            go(sw, 18);
        } else if (IsButtonPushed_Status(0)) {
            SNDSePlay(255, 128, 128);
            // Switches the text of the unscouted cells between price and position.
            positionView ^= 1;
        } else if (moveCursor(trg, rpt)) {
            SNDSeSysCLICK(-1);
            // A scroll changes the player in every cell, so the cells are filled again before
            // anything reads them.
            ItemRenew();
            if (const int id = GetPlayerID(cursor, true); id > 0) Savedata_SetPlayerFlag(id, 1, true);
        }
        break;
    case 6:
        if (first) {
            MenuCsrPointer_Disable(0);
            if (cell != nullptr) cell->PlaySsa(CELL_DECIDED, layer + 1, 0, 0, kScoutOnce, &s_callback);
        } else if (cell == nullptr || cell->SlotEnded(CELL_DECIDED)) {
            go(sw, 7);
        }
        break;
    case 7:
        // the room's loader may still be busy with an earlier queue
        if (NSClubroomMenu::ChildMenu_TexSyncIsLoaded()) go(sw, 8);
        break;
    case 8:
        if (first) {
            // The choice is fixed here. The later modes work with statusPlayer and do not ask the
            // cursor again.
            statusPlayer = s16(GetPlayerID(cursor, true));
            loadFace();
            alreadyScouted = Savedata_ChkPlayerFlag(statusPlayer, 2) ? 1 : 0;
            // The caption and the balance normally lie at layer + 1, below the dimming at layer +
            // 2. For a player who can still be bought they move to layer + 4, so the points stay
            // readable beside the question.
            textLayer = alreadyScouted ? 1 : 4;
            status = ClubroomMenu::statusWindow();
            if (status != nullptr) {
                // The window is shared with the room, so its layer is kept and mode 10 puts it
                // back. The return from the moves enters at mode 9 and skips this line; otherwise
                // the borrowed layer would be saved as the original.
                savedStatusLayer = s16(status->ot);
                status->ot = layer + 4;
                statusData = stStatusData{};
                statusData.init(GetPlayerDefMaster(statusPlayer), 3);
                status->asyncPreExec();
                status->pageCount = 0;
                status->registPage(&statusData);
                status->setArrowDraw(false);
            }
            NSClubroomMenu::ChildMenu_TexSyncLoadStart();
            MenuCsrPointer_Disable(0);
        } else if (NSClubroomMenu::ChildMenu_TexSyncIsLoaded()) {
            go(sw, 9);
        }
        break;
    case 9:
        if (first) {
            playMain(6, kScoutOnce, layer + 3);
            statusAnim = 6;
            if (status != nullptr) {
                status->setWindowAnm(0, true);
                status->setPage(0, true);
                InfoBar_setString(status->getCharInfoStr(), -1, -1);
            }
            answer = 0;
            MenuWork_HelpBarStart(alreadyScouted ? 921 : 920);
            dimmed = 1;
            windowState = 1;
            outcome = OUT_BACK;
        } else {
            // From state 1 on the window is run, but it is drawn only in state 2. This gives it
            // two frames to set itself up before it appears.
            if (sw.lCount >= 2) windowState = 2;
            if (ended(statusAnim) && (status == nullptr || status->isWindowAnmEnd())) go(sw, 11);
        }
        break;
    case 11:
        if (IsButtonPushed_Setting(0)) {
            SNDSeSysOK(-1);
            outcome = OUT_MOVES;
            go(sw, 10);
            break;
        }
        if (alreadyScouted) {
            if (IsButtonPushed_Cancel(0)) SNDSeSysCANCEL(-1), outcome = OUT_BACK, go(sw, 10);
            break;
        }
        if (IsButtonPushed_OK(0)) {
            SNDSeSysOK(-1);
            // Answer 1 is the refusal and goes back; answer 0 asks decideBuy(), whose verdict
            // waits in outcome until the panel has closed.
            outcome = s16(answer == 1 ? OUT_BACK : decideBuy(statusPlayer));
            go(sw, 12);
        } else if (IsButtonPushed_Cancel(0)) {
            SNDSeSysCANCEL(-1);
            // Cancelling moves the cursor to the refusal, so that mode 12 plays the decided look
            // on that button.
            answer = 1, outcome = OUT_BACK;
            go(sw, 12);
        } else if ((rpt & kUp) && answer == 1) {
            SNDSeSysCLICK(-1), answer = 0;
        } else if ((rpt & kDown) && answer == 0) {
            SNDSeSysCLICK(-1), answer = 1;
        }
        break;
    case 12:
        if (first) {
            if (answerButtons != nullptr) answerButtons->PlaySsa(3, layer + 4, 0, 0, kScoutOnce, &s_callback);
        } else if (answerButtons == nullptr || answerButtons->SlotEnded(3)) {
            go(sw, 10);
        }
        break;
    case 10:
        if (first) {
            playMain(8, kScoutOnce, layer + 3);
            statusAnim = 8;
            if (status != nullptr) status->setWindowAnm(2, true);
            InfoBar_setString(0, -1, -1);
            if (outcome == OUT_MOVES) HelpBar_Hide();
        } else if (ended(statusAnim) && (status == nullptr || status->isWindowAnmEnd())) {
            windowState = 0;
            if (main != nullptr && statusAnim >= 0) main->EndSsa(statusAnim);
            statusAnim = -1;
            textLayer = 1;
            if (outcome == OUT_MOVES) {
                // the status window comes back after the moves: it keeps its layer and the dimming
                go(sw, 15);
                break;
            }
            if (status != nullptr) status->ot = savedStatusLayer;
            releaseFace();
            dimmed = 0;
            // A purchase goes to mode 13, a refused one to 14 and a plain return to the list. This
            // is decided only now because mode 13 works on the cells, after the panel and the
            // dimming are gone.
            go(sw, outcome == OUT_SCOUTED || outcome == OUT_TOO_DEAR ? 14 : outcome == OUT_BUY ? 13 : 5);
        }
        break;
    case 15:
        if (first) openMoves();
        else if (waza == nullptr || waza->isOpen()) go(sw, 17);
        break;
    case 16:
        if (first) HelpBar_Hide();
        else if (!HelpBar_IsDisp()) wazaOn = 0, go(sw, 9);
        break;
    case 17:
        if (waza == nullptr) {
            go(sw, 16);
            break;
        }
        // Set again in each frame so that the help text follows the window's current helpId.
        HelpBar_SetTextID(waza->helpId);
        if (!waza->isOpen()) go(sw, 16);
        break;
    case 13:
        if (first) {
            buy(statusPlayer);
            // Comes after buy(), so that the cell already has the scouted look while its animation
            // plays.
            ItemRenew();
            if (cell != nullptr) cell->PlaySsa(CELL_SCOUTED, layer + 1, 0, 0, kScoutOnce, &s_callback);
        } else if (sw.lCount >= kFrames && (cell == nullptr || cell->SlotEnded(CELL_SCOUTED))) {
            afterPurchase(statusPlayer);
            go(sw, queued > 0 ? 3 : 5);
        }
        break;
    case 14:
        if (first) {
            if (outcome == OUT_SCOUTED) {
                go(sw, 5);
                break;
            }
            popup = new cPopup;
            popup->alloc(2, layer + 7);
            popup->add_item(0, 311, 0);
            popup->add_item(1, 2528, POPUP_CHOICE);
            popup->open(0, 0x90);
            SNDSePlay(89, 128, 128);
            HelpBar_SetTextID(917);
        } else if (popup != nullptr && popup->exec(0) != 0) {
            delete popup;
            popup = nullptr;
            go(sw, 5);
        }
        break;
    case 18:
        if (first) {
            playMain(3, kScoutOnce, layer + 3);
            sortAnim = 3;
            MenuWork_HelpBarStart(918);
            dimmed = 1;
            // The panel opens on the order in force. sortOrder itself stays as it is until OK, so
            // cancelling needs no undoing.
            sortCursor = sortOrder;
            MenuCsrPointer_Disable(0);
        } else if (ended(sortAnim)) {
            go(sw, 20);
        }
        break;
    case 19:
        if (first) {
            if (sw.lParam == 1) playMain(5, kScoutOnce, layer + 3), sortAnim = 5;
            else playMain(3, kScoutBack, layer + 3), sortAnim = 3;
        } else if (ended(sortAnim)) {
            dimmed = 0;
            if (main != nullptr) main->EndSsa(sortAnim);
            sortAnim = -1;
            // Parameter 1 comes from a decided button and applies the new order; 0 comes from a
            // cancel. The sort waits for the end of the animation, so the grid does not change
            // under the closing panel.
            if (sw.lParam == 1) {
                CheckScoutPlayer(sortOrder);
                cursor = 0;
                ItemRenew();
            }
            go(sw, 5);
        }
        break;
    case 21:
        if (first) {
            if (sortButtons != nullptr) sortButtons->PlaySsa(3, layer + 4, 0, 0, kScoutOnce, &s_callback);
        } else if (sortButtons == nullptr || sortButtons->SlotEnded(3)) {
            go(sw, 19, 1);
        }
        break;
    case 20: {
        if (IsButtonPushed_OK(0)) {
            SNDSeSysOK(-1);
            sortOrder = sortCursor;
            go(sw, 21);
            break;
        }
        if (IsButtonPushed_Cancel(0)) {
            SNDSeSysCANCEL(-1);
            go(sw, 19, 0);
            break;
        }
        if (rpt & kBlock) break;
        int b = sortCursor;
        // The buttons are numbered in pairs, so a step up or down is 2. A fresh press wraps: up
        // from button 1 gives (1 + 6) % 8 = 7. A held direction stops at the first or last pair.
        if (trg & kUp) b = (b + 6) % 8;
        else if ((rpt & kUp) && b >= 2) b -= 2;
        else if (trg & kDown) b = (b + 2) % 8;
        else if ((rpt & kDown) && b < 6) b += 2;
        // The lowest bit is the side within a pair: left turns 5 into 4, right turns 4 into 5.
        // There is no wrap here.
        if (rpt & kLeft) b &= ~1;
        else if (rpt & kRight) b |= 1;
        if (b != sortCursor) SNDSeSysCLICK(-1), sortCursor = s16(b);
        break;
    }
    default: break;
    }
    if (windowState >= 1 && status != nullptr) status->exec();
    if (wazaOn && waza != nullptr) waza->exec();
    // Runs after the modes, so a slot started in this frame is also advanced in it. The modes
    // therefore see the end of an animation in a following frame.
    for (CSprAnim* p : {page, cell, sortButtons, answerButtons, main})
        if (p != nullptr) p->Exec(klvwk.frame_step, 0);
    return done;
}

// ---- drawing ----

namespace {

// A row of the layout, or null when the layout is absent or r lies outside it, so the drawing code
// can skip a part that is not there.
const STRUC_LAYOUT* rowOf(const STRUC_LAYOUT* lo, u32 rows, int r) { return lo != nullptr && r >= 0 && u32(r) < rows ? &lo[r] : nullptr; }

// A cut of a page centred on (x, y) at the given size.
void drawCut(const KLV_TEXCUT* cut, int page, int x, int y, int size, int at, f32 alpha) {
    if (cut == nullptr || page < 0) return;
    PRIM_SPR p{};
    // The cut is placed by its corner, so half the size is taken off: size 40 centred on x = 100
    // starts at 80. The size written below then replaces the one from the cut.
    make_sprtprim(cut, &p, x - size / 2, y - size / 2, 0x20, alpha);
    p.pos[1][0] = s16(size), p.pos[1][1] = s16(size);
    p.tex = s16(page);
    p.layer = s16(at);
    klvSetSprt(&p);
}

}  // namespace

// Called through s_callback while a sprite is drawn. It draws texts and icons at the place the
// animation gives, and it stores the places of the buttons, the arrows and the frame for later
// steps of draw(). It returns 0 where the part itself is to appear, as with the plate in key 6,
// and 1 where the callback has dealt with it.
int Scout::partCallback(int group, int key, long x, long y, f32 alpha, PRIM_SPR* prim) {
    // The coordinates arrive in sixteenths of a pixel: 1600 is 100.
    const int px = int(x / 16), py = int(y / 16);
    char buf[160];
    switch (group) {
    case GROUP_CELL: {
        // drawCells() sets drawing to the cell in hand and back to -1 afterwards. Outside that
        // loop the cell parts have no player to show.
        if (drawing < 0 || drawing >= kCells) return 1;
        const Cell& c = cells[drawing];
        if (c.id <= 0) return 1;
        // Both tests are needed: state 1 is also given to a scouted player of an unusual kind, and
        // it may be older than a reveal that has just been saved.
        const bool hidden = c.state == 1 && !revealed(c.id);
        const PLAYER_DEF* d = def(c.id);
        switch (key) {
        case 1:
            if (!hidden && c.face >= 0 && c.face < faceCutNum) drawCut(&faceCut[c.face], c.facePage, px, py, 40, layer + 2, alpha);
            return 1;
        case 3:
            if (c.state >= 0 && c.state < stateCutNum) drawCut(&stateCut[c.state], pages[4], px, py, 24, layer + 2, alpha);
            return 1;
        case 5:
            if (hidden || d == nullptr) return 1;
            // A scouted player has no price left to show, so his position appears in either view.
            // A negative price is shown as 0, in line with buy(), which takes nothing for it.
            if (positionView || scouted(c.id)) {
                const int kind = positionKind(c.id);
                std::snprintf(buf, sizeof buf, "%s", MESSGet(1, kind == 1003 ? 336 : kind == 1002 ? 337 : kind == 1001 ? 338 : 339));
            } else {
                std::snprintf(buf, sizeof buf, "%s%s#=%d", MESSGet(0, 38), MESSGet(1, 303), std::max(0, int(d->scout_price.get())));
            }
            disp_zenRect_ot(buf, UtilityKit::PartTextX(px - 39), py - 10, 78, 65, layer + 3);
            return 1;
        // The plate is changed by moving its texture coordinate: 16 * 240 = 3840 for a hidden
        // player, 16 * 160 = 2560 for a scouted one. The cell under the cursor keeps the plate of
        // its own slot.
        case 6:
            // the plate of a hidden or a scouted player
            if (prim != nullptr && (hidden || scouted(c.id)) && drawing != cursor)
                prim->uv[0][0] = s16(prim->uv[0][0] + 16 * (hidden ? 240 : 160));
            return 0;
        default: return 1;
        }
    }
    case GROUP_SORT:
        if (key >= 1 && key <= 8) {
            // Only the place is stored. drawButtons() puts the button there later in the same
            // draw(), so the buttons follow the panel while it moves.
            sortAt[key - 1][0] = px, sortAt[key - 1][1] = py;
            return 1;
        }
        if (key == 20) {
            std::snprintf(buf, sizeof buf, "#d888#=%s", MESSGet(1, 340));
            disp_zen_ot(buf, UtilityKit::PartTextX(px), py, 80, layer + 5);
        } else if (key == 21) {
            disp_zenRect_ot(MESSGet(1, 349 + sortCursor), UtilityKit::PartTextX(px - 170), py, 340, 65, layer + 5);
        }
        // a button's label is drawn with the button
        return key == 10 ? 0 : 1;
    case GROUP_DIALOG: {
        if (key == 8 || key == 9) {
            answerAt[key - 8][0] = px, answerAt[key - 8][1] = py;
            return 1;
        }
        if (key == 10) return 0;
        // an already scouted player's panel shows nothing
        if (alreadyScouted) return 1;
        const PLAYER_DEF* d = def(statusPlayer);
        const int price = d != nullptr ? std::max(0, int(d->scout_price.get())) : 0;
        if (key == 3) disp_zen_ot(MESSGet(1, 294), UtilityKit::PartTextX(px), py, 70, layer + 5);
        if (key == 4) {
            std::snprintf(buf, sizeof buf, "%s%s#=%d", MESSGet(0, 38), MESSGet(1, 304), price);
            disp_zen_ot(buf, UtilityKit::PartTextX(px), py, 75, layer + 5);
        }
        if (key == 5) {
            std::snprintf(buf, sizeof buf, "%s%s", MESSGet(0, 40), MESSGet(1, 295));
            disp_zen_ot(buf, UtilityKit::PartTextX(px - 20), py, 75, layer + 5);
        }
        if (key == 7) disp_zen_ot(MESSGet(1, 305), UtilityKit::PartTextX(px), py, 70, layer + 5);
        return 1;
    }
    case GROUP_LIST:
        if (key == 2) {
            arrowsAt[0] = px, arrowsAt[1] = py;
        } else if (key == 3) {
            const STRUC_LAYOUT* anchor = rowOf(layout, layoutRows, kAnchor);
            // How far the list frame is from the screen's middle at (426, 240). The layout parts
            // and the scroll bar add this and so slide in and out with the frame; at rest in the
            // middle it is 0.
            if (anchor != nullptr) frameX = px - 426, frameY = py - 240;
        }
        return 1;
    default: return 0;
    }
}

void Scout::drawLayoutParts() {
    char buf[160];
    const STRUC_LAYOUT* anchor = rowOf(layout, layoutRows, kAnchor);
    const int dx = anchor != nullptr ? frameX : 0, dy = anchor != nullptr ? frameY : 0;
    // The rows are walked from last to first, so the cells are numbered from the end as well; that
    // keeps them in the order of the layout. drawCells() reads these places, so this method has to
    // run before it.
    int nextCell = kCells - 1;
    for (int r = kLastPart; r >= kFirstPart; r--) {
        const STRUC_LAYOUT* p = rowOf(layout, layoutRows, r);
        if (p == nullptr) continue;
        const int x = p->x.get() + dx, y = p->y.get() + dy;
        switch (p->f0.get()) {
        case PART_CAPTION:
            std::snprintf(buf, sizeof buf, "%s%s", MESSGet(0, 36), MESSGet(1, 293));
            disp_zen_ot(buf, UtilityKit::PartTextX(x), y, 90, layer + textLayer);
            break;
        case PART_BALANCE:
            std::snprintf(buf, sizeof buf, "%s%ld", MESSGet(0, 38), long(Savedata_GetVelkorPoint()));
            disp_zen_ot(buf, UtilityKit::PartTextX(x), y, 90, layer + textLayer);
            break;
        case PART_UNIT:
            std::snprintf(buf, sizeof buf, "%s%s", MESSGet(0, 40), MESSGet(1, 295));
            disp_zen_ot(buf, UtilityKit::PartTextX(x), y, 90, layer + textLayer);
            break;
        case PART_CELL:
            if (nextCell >= 0) cellAt[nextCell][0] = s16(x), cellAt[nextCell][1] = s16(y), nextCell--;
            break;
        default:
            // the point plate (the window itself is the frame animation's)
            if (r != kFirstPart && p->f1.get() >= 0 && p->f1.get() < 5 && pages[p->f1.get()] >= 0) {
                PRIM_SPR q{};
                make_sprt_layout(p, &q, 32, x, y, 1.0f);
                q.tex = pages[p->f1.get()];
                q.layer = s16(layer + 1);
                klvSetSprt(&q);
            }
            break;
        }
    }
}

void Scout::drawCells() {
    if (cell == nullptr) return;
    for (int c = kCells - 1; c >= 0; c--) {
        const Cell& k = cells[c];
        if (k.id <= 0) continue;
        int slot = CELL_NORMAL;
        // The cursor shows in modes 5 to 17, that is on the list and during a choice, but not
        // while the screen opens, shows notices or sorts.
        if (c == cursor && sw.lMode >= 5 && sw.lMode != 18 && sw.lMode < 19) slot = sw.lMode == 6 ? CELL_DECIDED : sw.lMode == 13 ? CELL_SCOUTED : CELL_SELECTED;
        if (sw.lMode == 4 && revealing >= 0 && k.state != 1 && revealed(k.id) && c >= revealing && !cell->SlotEnded(CELL_REVEALED) &&
            !Savedata_ChkPlayerFlag(k.id, 1))
            slot = CELL_REVEALED;
        // Tells partCallback() whose face, icon and text to draw, because one sprite player draws
        // all the cells in turn.
        drawing = s16(c);
        cell->SSA_SetOffset(slot, cellAt[c][0], cellAt[c][1]);
        cell->SSA_SetOT(slot, layer + 1);
        cell->SSA_Draw(slot);
        // the new-player marker: revealed, unscouted and not yet seen
        if (k.state == 0 && !Savedata_ChkPlayerFlag(k.id, 1) && slot != CELL_REVEALED) {
            cell->SSA_SetOffset(CELL_NEW, cellAt[c][0], cellAt[c][1]);
            cell->SSA_SetOT(CELL_NEW, layer + 1);
            cell->SSA_Draw(CELL_NEW);
        }
    }
    drawing = -1;
}

void Scout::drawScroll() {
    const STRUC_LAYOUT* from = rowOf(layout, layoutRows, kThumbFrom);
    const STRUC_LAYOUT* to = rowOf(layout, layoutRows, kThumbTo);
    const int cursorRow = cursor >= 0 ? cursor / kColumns : 0;
    // Row 69 is not drawn; it only marks where the thumb's way ends, and the difference in height
    // to row 67 is the length of that way.
    const int travel = from != nullptr && to != nullptr ? to->y.get() - from->y.get() : 0;
    for (int r = kScrollFirst; r <= kScrollLast; r++) {
        const STRUC_LAYOUT* p = rowOf(layout, layoutRows, r);
        if (p == nullptr || p->f1.get() < 0 || p->f1.get() >= 5 || pages[p->f1.get()] < 0 || p->dw.get() == 0) continue;
        int y = p->y.get() + frameY;
        // The cursor's row in the whole list, scaled to the way. With 10 rows there are 7 scroll
        // positions, the last row is 6 + 3 = 9, and 9 / (7 + 2) puts the thumb at the very end.
        // The divisor is at least 3.
        if (p->f0.get() == PART_THUMB) y += (topRow + cursorRow) * travel / (scrollPositions + 2);
        PRIM_SPR q{};
        make_sprt_layout(p, &q, 32, p->x.get() + frameX, y, 1.0f);
        q.tex = pages[p->f1.get()];
        q.layer = s16(layer + 1);
        klvSetSprt(&q);
    }
}

void Scout::drawButtons(CSprAnim* p, int count, const s32 (*at)[2], int chosen, int mark, bool decided, int where, int text,
                        int width) {
    if (p == nullptr) return;
    for (int b = 0; b < count; b++) {
        // The chosen button gets slot 2, or slot 3 once it is decided. The mark is drawn over a
        // button in addition to its own look; a mark of -1 matches none.
        const int slot = b == chosen ? (decided ? 3 : 2) : 0;
        disp_zenRect_ot(MESSGet(1, text + b), UtilityKit::PartTextX(at[b][0] - width / 2), at[b][1] - 10, width, 70, where + 2);
        drawing = s16(b);
        p->SSA_SetOffset(slot, at[b][0], at[b][1]);
        p->SSA_SetOT(slot, where);
        p->SSA_Draw(slot);
        if (b == mark) {
            p->SSA_SetOffset(1, at[b][0], at[b][1]);
            p->SSA_SetOT(1, where + 1);
            p->SSA_Draw(1);
        }
    }
    drawing = -1;
}

// The order of the steps carries data: main->Draw() runs the callbacks that store the places of
// buttons, arrows and frame, and drawLayoutParts() stores the places of the cells. What lies in
// front is set by the layers, not by this order.
void Scout::draw() {
    if (sw.lMode == 0 || layout == nullptr) return;
    // 1.
    if (dimmed) disp_bmask(layer + 2, 0x40000000, 0, 0, 852, 480);
    // 2.
    if (main != nullptr) {
        // The answer panel (slots 6 to 8) keeps to the screen's right edge: on 4:3 it goes left
        // with that edge, past the layout's move, and its texts and answers with it.
        for (int s = 6; s <= 8; s++) main->SSA_SetOffset(s, UtilityKit::PartTextX(0), 0);
        main->Draw();
    }
    // 3.
    if (sw.lMode >= 18 && sw.lMode <= 21) drawButtons(sortButtons, 8, sortAt, sortCursor, sortOrder, sw.lMode == 21, layer + 4, 341, 156);
    // 4.
    if (windowState == 2 && status != nullptr) {
        status->draw();
        if (!alreadyScouted) drawButtons(answerButtons, 2, answerAt, answer, -1, sw.lMode == 12, layer + 4, 2528, 100);
    }
    // 5.
    if (wazaOn && waza != nullptr) waza->draw();
    // 6.
    drawLayoutParts();
    // 7. and 8.
    drawCells();
    // The arrows appear from the fifth row on: 28 players fill 4 rows and give one scroll
    // position, 29 give two.
    if (page != nullptr && scrollPositions > 1) {
        page->SSA_SetOffset(0, arrowsAt[0], arrowsAt[1]);
        page->SSA_SetOT(0, layer + 1);
        page->SSA_Draw(0);
    }
    // 9.
    drawScroll();
    // 10.
    if (popup != nullptr) popup->draw();
}

// ---- the room's mode 24 ----

namespace {
// The one scout screen. The sprite callback reaches it through ClubroomMenu::scout(), so the
// callbacks and the room's mode work on the same state.
ClubroomMenuScout s_scout;
}

ClubroomMenuScout& ClubroomMenu::scout() { return s_scout; }

void ClubroomMenu::loadRegistModeScout() {
    NSClubroomMenu::ChildMenu_SyncLoadMcbEntry(328967);
    if (stStatusWindow* w = statusWindow()) w->asyncRegistLoad();
    if (stHissatsuWazaWindow* w = wazaWindow()) w->asyncRegistLoad();
    s_scout.registAsync();
}

void ClubroomMenu::execModeScout() {
    ClubroomManager* m = ClubroomManager::getInstance();
    // The child switch may still hold the state of another mode of the room, so it is reset in the
    // first frame of this one.
    if (m != nullptr && m->m_mode.lCount == 0) m_childSwitch = {0, -1, -1, 0, 0, 0};
    m_childSwitch.update();
    s_scout.exec();
    if (m_childSwitch.lMode != 0) return;
    if (m_childSwitch.lCount == 0) {
        // The screen has already run in this frame, so the request for mode 1 is taken up in the
        // next.
        if (s_scout.sw.lMode == 0) go(s_scout.sw, 1), s_scout.dimmed = 0;
    } else if (s_scout.sw.lMode == 0 && s_scout.sw.lNextMode == -1 && m != nullptr) {
        // Reached when the screen is asleep again after its closing. The test for a waiting
        // request keeps a screen that has just been woken from counting as closed.
        m->reqMode(35);
    }
}

void ClubroomMenu::drawModeScout() { s_scout.draw(); }
