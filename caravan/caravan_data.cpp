// Caravan map data: the save block's cells, road tests, the waypoint pass and the event analysis
// that turns a cell's event into its chain of task steps.
#include <cmath>

#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "caravan/caravan.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"

// Answers questions about the caravan's road grid and turns the event on a cell into queued task
// steps. Cleared and revealed cells are bits in the save block, one set per map, while the grid,
// the road records and the task stack live in the shared work area. remake_settingdata rewrites
// waypoints in place, which changes the lengths get_route_length then reports. AnalyzeEvent looks
// up a cell's event, lets analyze push its steps in reverse running order, and then starts the
// music those steps requested.
const ROUTE_SETTING g_RouteSetting[8] = {
    {"route00", 0.0f, 1, 0, 0x200},
    {"route10", 0.0f, 1, 1, 0x600},
    {"route00", -float(M_PI) / 2, 0, 1, 0x400},
    {"route10", -float(M_PI) / 2, -1, 1, 0x500},
    {"route00", float(M_PI), -1, 0, 0x100},
    {"route10", float(M_PI), -1, -1, 0x900},
    {"route00", float(M_PI) / 2, 0, -1, 0x800},
    {"route10", float(M_PI) / 2, 1, -1, 0xA00},
};
const s32 g_nCaravanMapTbl[4] = {0, 40121, 40123, 40125};

// ---- Save block ----

SV_CARAVAN& caravan_sv() { return g_Savedata_Usr.work_67788; }
int caravan_cur_map() {
    const int m = caravan_sv().cur_map;
    // A map number outside 1 to 3 reads as map 1, so callers can subtract one and use it as an
    // array index.
    return m >= 1 && m <= 3 ? m : 1;
}
namespace {
// Cells are packed eight to a byte, lowest bit first: cell 10 is bit 2 of byte 1. A cell outside
// the grid reads as false.
bool bit_of(const u8* bits, int cell) { return cell >= 0 && cell < CARAVAN_CELLS && (bits[cell >> 3] >> (cell & 7) & 1); }
// The save arrays start at 0 while maps count from 1. An invalid map number lands on the first
// map's entry.
int map_index(int map) { return map >= 1 && map <= 3 ? map - 1 : 0; }
}  // namespace
bool caravan_is_cleared(int map, int cell) { return bit_of(caravan_sv().cleared[map_index(map)], cell); }
namespace {
void set_bit(u8* bits, int cell) {
    // An outside cell is dropped here, because the shift below would otherwise write past the bit
    // array.
    if (cell < 0 || cell >= CARAVAN_CELLS) return;
    bits[cell >> 3] = u8(bits[cell >> 3] | 1u << (cell & 7));
}
}  // namespace
// The cell number is row-major, x + CARAVAN_GRID * y, as AnalyzeEvent builds it when it tests the
// same bit.
void caravan_set_cleared(int map, int cell) { set_bit(caravan_sv().cleared[map_index(map)], cell); }
void caravan_set_revealed(int map, int cell) { set_bit(caravan_sv().revealed[map_index(map)], cell); }
bool caravan_is_revealed(int map, int cell) { return bit_of(caravan_sv().revealed[map_index(map)], cell); }
u32 caravan_map_flags(int map) { return caravan_sv().map_flags[map_index(map)]; }

// An event of kind none is returned as null too, so callers need only one test for "nothing here".
const CARAVAN_EVENT_DATA* caravan_cell_event(int x, int y) {
    const CARAVAN_CELL* c = caravan_cell(x, y);
    const CARAVAN_EVENT_DATA* e = c != nullptr ? caravan_event(c->value) : nullptr;
    return e != nullptr && s32(e->kind) != CARAVAN_EV_NONE ? e : nullptr;
}

// Each map owns a run of 11 numbers: 114 for map 1, 125 for map 2 and 136 for map 3. request_music
// adds its offset of 0 to 5 to this.
int caravan_bgm_base(int map) { return 114 + 11 * (map_index(map)); }

// Takes a byte offset, not an index: 0x1EA4 is word 1961. The table is stored big-endian, and a
// missing table or an offset past its end gives 0, so callers can't tell that from a stored 0.
s32 caravan_param(int byte) {
    const int word = byte / 4;
    if (app_wk.game_param == nullptr || word < 0 || word >= app_wk.game_param_num) return 0;
    return s32(get_be32(app_wk.game_param + 4 * word));
}

// ---- Grid ----

namespace {
bool inside(int x, int y) { return x >= 0 && x < CARAVAN_GRID && y >= 0 && y < CARAVAN_GRID; }
Caravan_WORK* wk() { return gpCaravan_Work; }
// This and road_at dereference the cell unchecked. The caller must have tested the coordinates
// with inside and must know that the grid is loaded.
s32 value_at(int x, int y) { return s32(caravan_cell(x, y)->value); }
u32 road_at(int x, int y) { return u32(caravan_cell(x, y)->road); }
}  // namespace

CARAVAN_CELL* caravan_cell(int x, int y) {
    if (!inside(x, y) || wk() == nullptr || wk()->grid == nullptr) return nullptr;
    // The pointer leads into the live grid, so a write through it changes the map for every later
    // lookup.
    return &wk()->grid[x + CARAVAN_GRID * y];
}

CARAVAN_EVENT_DATA* caravan_event(s32 value) {
    // The cell value doubles as an index into the event table. Zero, negative values and the start
    // and waypoint markers are ruled out first because they share the field without being indices.
    if (value <= 0 || value == CARAVAN_CELL_START || value == CARAVAN_CELL_WAYPOINT || wk() == nullptr ||
        wk()->event == nullptr || u32(value) >= wk()->event_num)
        return nullptr;
    return &wk()->event[value];
}

// Counts the steps from a cell along one direction up to the next cell with a non-zero value, or
// to where the road stops. In reverse it follows roads that lead towards the starting cell, so a
// one-way road can have a length in only one of the two modes.
int get_route_length(int x, int y, int dir, bool reverse) {
    if (!inside(x, y) || dir < 0 || dir > 7) return 0;
    const int dx = g_RouteSetting[dir].dx, dy = g_RouteSetting[dir].dy;
    // Opposite directions are four apart: reversing direction 1 tests bit 5, the exit that points
    // back at the start.
    const int bit = reverse ? (dir + 4) % 8 : dir;
    u32 bits;
    if (reverse) {
        if (!inside(x + dx, y + dy)) return 0;
        // In reverse the road bit belongs to the cell ahead, so that neighbour is read before the
        // first step is taken.
        bits = road_at(x + dx, y + dy);
    } else {
        bits = road_at(x, y);
    }
    int count = 0, px = x, py = y;
    while (bits >> bit & 1) {
        px += dx;
        py += dy;
        count++;
        if (!inside(px, py)) return count;
        // A non-zero cell ends the stretch and is counted itself: with empty cells at distance 1
        // and 2 and a waypoint at 3, the result is 3.
        if (value_at(px, py) != 0) return count;
        if (reverse) {
            if (!inside(px + dx, py + dy)) return count;
            bits = road_at(px + dx, py + dy);
        } else {
            bits = road_at(px, py);
        }
    }
    return count;
}

namespace {
// The first cell (row-major) holding this value; false when none.
bool find_value(s32 v, int* fx, int* fy) {
    for (int y = 0; y < CARAVAN_GRID; y++)
        for (int x = 0; x < CARAVAN_GRID; x++)
            if (value_at(x, y) == v) {
                *fx = x;
                *fy = y;
                return true;
            }
    return false;
}
// Lets a search continue: null starts at the table's head, and the record found last resumes just
// behind it. The loops built on this stop at key 0, so a table must end with such a record.
CARAVAN_ROAD_SETTING_DATA* next_record(CARAVAN_ROAD_SETTING_DATA* table, CARAVAN_ROAD_SETTING_DATA* after) {
    if (table == nullptr) return nullptr;
    return after != nullptr ? after + 1 : table;
}
}  // namespace

// Returns 1 unless some matching record blocks the way, so several records for one key and
// direction must all be met. Without a road table each road is passable.
int road_pass_chk(int key, int dir, CARAVAN_ROAD_SETTING_DATA* after) {
    if (wk() == nullptr || wk()->road == nullptr) return 1;
    const int map = wk()->map;
    for (CARAVAN_ROAD_SETTING_DATA* r = next_record(wk()->road, after); s32(r->key) != 0; r++) {
        if (s32(r->key) != key || s32(r->dir) != dir) continue;
        if (s32(r->type) == 1) {
            int x, y;
            // A type 1 record blocks until the cell holding the required value is cleared. If the
            // grid has no such cell, the record doesn't block.
            if (find_value(r->req[0], &x, &y) && !caravan_is_cleared(map, x + CARAVAN_GRID * y)) return 0;
        } else if (s32(r->type) == 2) {
            // Type 2 asks for a bit in the opened-route word: 5 tests mask 0x20, and 0 means no
            // condition.
            const s32 n = r->bit;
            // only bits 1-31 exist in the opened-route word: a larger number can never be met
            if (n != 0 && (n < 1 || n > 31 || !(u32(caravan_sv().opened_route) >> n & 1))) return 0;
        }
    }
    return 1;
}

void remake_settingdata() {
    if (wk() == nullptr || wk()->grid == nullptr) return;
    // 1. waypoints that only carry a road straight through become plain road squares
    for (int y = 0; y < CARAVAN_GRID; y++)
        for (int x = 0; x < CARAVAN_GRID; x++) {
            if (value_at(x, y) != CARAVAN_CELL_WAYPOINT) continue;
            // The low eight bits are the exits, one per direction. Other bits must be masked off
            // or they would upset the count below.
            const u32 own = road_at(x, y) & 0xFF;
            u32 incoming = 0;
            for (int d = 0; d < 8; d++) {
                const int nx = x + g_RouteSetting[d].dx, ny = y + g_RouteSetting[d].dy;
                // Bit d is set when the neighbour in direction d has an exit leading back to this
                // cell.
                if (inside(nx, ny) && (road_at(nx, ny) >> ((d + 4) % 8) & 1)) incoming |= 1u << d;
            }
            // Only cells touched by exactly two directions can be a plain stretch; junctions and
            // dead ends keep their waypoint.
            if (__builtin_popcount(own | incoming) != 2) continue;
            for (int d = 0; d < 8; d++) {
                if (!(own >> d & 1)) continue;
                const int o = (d + 4) % 8;
                const int nx = x + g_RouteSetting[d].dx, ny = y + g_RouteSetting[d].dy;
                // Straight means either exits both ways, such as 0x11, or a one-way road that
                // enters from behind and leaves ahead with no road coming back. A bend such as
                // 0x05 fails both tests and stays a waypoint.
                if ((own >> o & 1) ||
                    ((incoming >> o & 1) && inside(nx, ny) && !(road_at(nx, ny) >> o & 1)))
                    caravan_cell(x, y)->value = 0;
            }
        }
    // 2. long roads are cut into pieces of at most four steps
    for (int y = 0; y < CARAVAN_GRID; y++)
        for (int x = 0; x < CARAVAN_GRID; x++) {
            // This pass must follow the first one, which would take the waypoints placed here for
            // plain straight squares and remove them again.
            if (value_at(x, y) == 0) continue;
            for (int d = 0; d < 8; d++) {
                const int len = get_route_length(x, y, d, false);
                if (len < 5) continue;
                // Finds the fewest pieces n whose rounded-up size u is at most 4. Length 9 gives u
                // = 5 for two pieces, then u = 3 for three, so the cuts fall at steps 3 and 6;
                // length 10 gives u = 4 and cuts at 4 and 8.
                int n = 2, u = (len + 1) / 2;
                while (u > 4) {
                    n++;
                    u = (len + n - 1) / n;
                }
                for (int k = n - 1; k >= 1; k--) {
                    CARAVAN_CELL* c = caravan_cell(x + k * u * g_RouteSetting[d].dx, y + k * u * g_RouteSetting[d].dy);
                    // The grid is changed during the scan, so when the far end of a two-way road
                    // is reached later, its stretches are already short and are not cut again.
                    if (c != nullptr) c->value = CARAVAN_CELL_WAYPOINT;
                }
            }
        }
}

// Passing the returned record back as after finds the next one with the same key; null means there
// are no more.
CARAVAN_ROAD_SETTING_DATA* get_roaddata(int value, CARAVAN_ROAD_SETTING_DATA* after) {
    if (wk() == nullptr || wk()->road == nullptr) return nullptr;
    for (CARAVAN_ROAD_SETTING_DATA* r = next_record(wk()->road, after); s32(r->key) != 0; r++)
        if (s32(r->key) == value) return r;
    return nullptr;
}

CARAVAN_ROAD_SETTING_DATA* get_roaddata_req(int value, int, CARAVAN_ROAD_SETTING_DATA* after) {
    if (wk() == nullptr || wk()->road == nullptr) return nullptr;
    for (CARAVAN_ROAD_SETTING_DATA* r = next_record(wk()->road, after); s32(r->key) != 0; r++) {
        // Searches by requirement rather than by key: type 1 records that name this value first.
        // The second requirement, if present, must already be cleared.
        if (s32(r->type) != 1 || s32(r->req[0]) != value) continue;
        const s32 second = r->req[1];
        if (second == 0) return r;
        int x, y;
        // a second cell the grid lacks is never cleared
        if (find_value(second, &x, &y) && caravan_is_cleared(wk()->map, x + CARAVAN_GRID * y)) return r;
    }
    return nullptr;
}

CARAVAN_ROAD_SETTING_DATA* get_roaddata_other_map(int map, int flag, CARAVAN_ROAD_SETTING_DATA* after) {
    if (wk() == nullptr || map < 1 || map > 3 || wk()->road_map[map] == nullptr) return nullptr;
    for (CARAVAN_ROAD_SETTING_DATA* r = next_record(wk()->road_map[map], after); s32(r->key) != 0; r++) {
        if (s32(r->type) != 2) continue;
        // The counter goes up for each type 2 record reached, before the filters below, and isn't
        // reset here. The result therefore depends on the value it holds on entry, also between
        // calls that continue a search.
        wk()->other_route = s8(wk()->other_route + 1);
        if (flag != 0) {
            if (s32(r->req[0]) != flag && s32(r->req[1]) != flag && s32(r->req[2]) != flag) continue;
        } else {
            const s32 n = r->bit;
            // With no flag given, records without a usable bit number and routes that are already
            // open are passed over.
            if (n <= 0 || n > 31 || (u32(caravan_sv().opened_route) >> n & 1)) continue;
        }
        int set = 0;
        // The requirement list ends at its first zero. The running number of set flags is compared
        // after each entry, so a record with more flags set than the counter still matches on the
        // way.
        for (int k = 0; k < 3 && s32(r->req[k]) != 0; k++) {
            if (Savedata_ChkFlag(r->req[k])) set++;
            if (set == wk()->other_route) return r;
        }
    }
    return nullptr;
}

// ---- Event analysis ----

namespace {

// The task stack runs the step pushed last first, so chains in this file are written from their
// final step back to their opening one.
void push(TASK_STEP s, intptr_t arg = 0) { wk()->task->Push(s, reinterpret_cast<void*>(arg)); }

// The name texture of a player (the table's pairs {player id, label}; entry 0 unused).
intptr_t name_texture(s32 ply) {
    if (ply == 0 || wk()->name_tex == nullptr) return 0;
    for (const be<s32>* p = wk()->name_tex + 2; s32(p[0]) != 0; p += 2)
        if (s32(p[0]) == ply) return s32(p[1]);
    return 0;
}

// Only notes the wish; AnalyzeEvent starts the track once the whole chain has been pushed.
void request_music(int k) { wk()->bgm_req = SNDGetParam(caravan_bgm_base(wk()->map) + k); }

int chara_music(s32 ply) {
    const PLAYER_DEF* d = GetPlayerDefMaster(ply);
    // A player without a definition gets the same track as one without the flag.
    return d != nullptr && (u32(d->flags) & 0x2) ? 2 : 3;
}

// The item game's steps, pushed last-first.
void push_item_game(s32 game) {
    // These tables are in running order, and the loop below walks them backwards to suit the
    // stack.
    static constexpr TASK_STEP roulette[] = {Task_RandomRouletteStart, Task_RandomRoulette01, Task_RandomRoulette02,
                                             Task_RandomRoulette03, Task_RandomRouletteEnd, Task_RandomRouletteOut};
    static constexpr TASK_STEP shuffle[] = {Task_RandomShufflePreStart, Task_RandomShuffleIn, Task_RandomShuffleStart,
                                            Task_RandomShuffle01, Task_RandomShuffle02, Task_RandomShuffle03,
                                            Task_RandomShuffleEnd, Task_RandomShuffleOut};
    static constexpr TASK_STEP slot[] = {Task_RandomSlotStart, Task_RandomSlot01, Task_RandomSlot02,
                                         Task_RandomSlot03, Task_RandomSlotEnd, Task_RandomSlotOut};
    const TASK_STEP* s = game == 2 ? roulette : game == 3 ? shuffle : slot;
    // The lengths are written by hand and must follow any change to the three tables. A game
    // number other than 2 or 3 gets the slot steps.
    const int n = game == 2 ? 6 : game == 3 ? 8 : 6;
    for (int i = n - 1; i >= 0; i--) push(s[i]);
}

void push_condition(s32 sub) {
    if (sub == CARAVAN_SUB_SHUFFLE) {
        push(Task_StartConditionShuffle);
        push(Task_WaitStartConditionShuffle);
        push(Task_PreStartConditionShuffle);
    } else {
        push(Task_DispConditionUp);
        push(Task_EffectConditionUp);
        push(Task_ChangeConditionUp);
        push(Task_StartConditionUp);
    }
}

// A character's opening: name texture, arrival and (with a comment) its first words; pushed last-first.
void push_assist_open(s32 ply, int comment) {
    if (comment >= 0) push(Task_CommentStartAssist, comment);
    push(Task_CharaStartAssist);
    push(Task_LoadNameTexture, name_texture(ply));
}

int other_route_count() {
    int n = 0;
    for (int b = 1; b <= 24; b++) n += u32(caravan_sv().other_route) >> b & 1;
    return n;
}

// Pushes the chain of an event; false when nothing happens.
bool analyze(const CARAVAN_EVENT_DATA& e, bool cleared, bool pop) {
    cTASK* t = wk()->task;
    const s32 ply = e.chara;
    auto first_visit = [&] { wk()->flag |= CARAVAN_FLAG_FIRST_VISIT; };
    auto pop_caller = [&](bool noResume) {
        // Must run before the first push: Pop takes the top step, which would then be one of the
        // new ones instead of the caller.
        if (pop) t->Pop(noResume);
    };
    const s32 kind = e.kind;
    if (kind == CARAVAN_EV_MATCH || kind == CARAVAN_EV_DUEL) {
        pop_caller(true);
        // A cleared offer skips the staging and requests no music: the card comes in and the
        // rematch question follows.
        if (cleared) {
            push(Task_AskStartReMatch);
            push(Task_VsDialogueIn);
            return true;
        }
        first_visit();
        push(Task_AskStartMatch);
        push(Task_VsDialogueIn);
        push(Task_CommentStartMatch);
        push(Task_CharaStartMatch);
        push(Task_LoadNameTexture, name_texture(ply));
        push(Task_EffectStartMatch);
        request_music(kind == CARAVAN_EV_MATCH ? 0 : 1);
        return true;
    }
    // Other kinds push nothing yet still return true, as an unknown sub does in the default case
    // below.
    if (kind != CARAVAN_EV_OTHER) return true;
    const s32 sub = e.sub;
    switch (sub) {
    case CARAVAN_SUB_ASSIST:
        if (!cleared) first_visit();
        pop_caller(true);
        push(Task_CommentEndAssist);
        push_assist_open(ply, 1);
        push(Task_EffectStartMatch);
        request_music(chara_music(ply));
        return true;
    case CARAVAN_SUB_ITEM:
    case CARAVAN_SUB_ITEMGAME:
        if (cleared) {
            // A collected item is not offered again. Without a character there is nothing left to
            // show, and with one only the greeting and farewell run.
            if (ply == 0) return false;
            pop_caller(true);
            push(Task_CommentEndAssist);
            push_assist_open(ply, -1);
            push(Task_EffectStartMatch);
            request_music(chara_music(ply));
            return true;
        }
        first_visit();
        pop_caller(false);
        if (ply != 0) push(Task_CommentEndAssist);
        if (sub == CARAVAN_SUB_ITEM) {
            push(Task_AskGetItem);
            if (ply != 0) {
                // Running order with a character: effect, name texture, arrival, first words,
                // present, item question, farewell.
                push(Task_PresentAnimAssist);
                push_assist_open(ply, 0);
            }
        } else {
            push_item_game(e.arg3);
            if (ply != 0) push_assist_open(ply, 1);
        }
        push(Task_EffectStartMatch);
        request_music(ply != 0 ? chara_music(ply) : 4);
        return true;
    case CARAVAN_SUB_SHUFFLE:
    case CARAVAN_SUB_CONDUP:
        if (cleared) {
            pop_caller(true);
            if (ply != 0) {
                push(Task_CommentEndAssist);
                push_assist_open(ply, -1);
                request_music(3);
            } else {
                // Without a character the condition change itself runs again on a cleared cell;
                // with one, a revisit brings only the greeting.
                push_condition(sub);
                request_music(sub == CARAVAN_SUB_SHUFFLE ? 5 : 3);
            }
            push(Task_EffectStartMatch);
            return true;
        }
        first_visit();
        pop_caller(false);
        if (ply != 0) push(Task_CommentEndAssist);
        push_condition(sub);
        if (ply != 0) push_assist_open(ply, 1);
        push(Task_EffectStartMatch);
        request_music(sub == CARAVAN_SUB_SHUFFLE ? 5 : 3);
        return true;
    case CARAVAN_SUB_JUMP:
        // Jumps and gates exclude each other by pop: a jump needs a call without it, a gate a call
        // with it.
        if (pop || s32(e.arg3) == 0) return false;
        push(Task_AskJumpMap);
        return true;
    case CARAVAN_SUB_GATE:
        if (!pop || cleared) return false;
        first_visit();
        t->Pop(true);
        // arg3 is the number of routes needed: with 3, two set bits lead to the stop message and
        // three to the opening.
        if (other_route_count() >= s32(e.arg3)) {
            push(Task_AskOpenRoute);
            push(Task_DispOpenRoute);
        } else {
            push(Task_AskStopRoute);
        }
        push(Task_EffectStartMatch);
        return true;
    default: return true;
    }
}

}  // namespace

bool AnalyzeEvent(int x, int y, bool pop, bool force) {
    Caravan_WORK* w = wk();
    if (w == nullptr || !(w->flag & CARAVAN_FLAG_ARMED)) return false;
    // The armed flag is used up before the other checks, so one arming permits one attempt even if
    // the cell turns out to have no event.
    w->flag &= ~CARAVAN_FLAG_ARMED;
    const CARAVAN_CELL* c = caravan_cell(x, y);
    if (c == nullptr) return false;
    const bool cleared = caravan_is_cleared(w->map, x + CARAVAN_GRID * y);
    if (cleared && !force) return false;
    const CARAVAN_EVENT_DATA* e = caravan_event(c->value);
    if (e == nullptr || s32(e->kind) == CARAVAN_EV_NONE) return false;
    if (!analyze(*e, cleared, pop)) return false;
    // A track that is already playing is left running instead of being restarted.
    if (w->bgm_req != 0 && w->bgm_req != w->bgm_cur) {
        SNDBgmPlayCaravan(w->bgm_req);
        w->bgm_cur = w->bgm_req;
    }
    w->bgm_req = 0;
    return true;
}

int get_uniform_side(int team) {
    const int club = s16(g_Savedata_Usr.emblem);
    const int uniform = g_Savedata_Usr.team.head0 & 1;
    // Emblem 1 counts both team 1 and team 4 as the own club; other emblems match only the team
    // with their number. The result is 1 only for the own club with the uniform bit clear.
    const bool own = club == 1 ? (team == 1 || team == 4) : team == club;
    return own && uniform != 1 ? 1 : 0;
}
