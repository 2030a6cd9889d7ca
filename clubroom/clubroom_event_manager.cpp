// The club room's event data and event state.
#include "clubroom/clubroom_event_manager.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "app/debug.h"
#include "app/file.h"
#include "app/savedata.h"
#include "app/work.h"
#include "library/klv_calc.h"
#include "match/PlayerDef.h"
#include "match/MatchSetting.h"
#include "platform/addr.h"
#include "platform/endian.h"
#include "ui/MenuTpData.h"
#include "ui/UtilityKit.h"

// Keeps the room's event state in one static record and turns it into where each character stands
// and what it does. loadResData checks the event container once and stores pointers to its tables,
// which most accessors then index without a range test. For a placement, match results and roster
// changes become event flags in checkSpecialPossetFromParam, makePossetNo turns the flags into a
// set number, makePossetData assigns characters to that set's places, and settingCharPossetData
// reads one slot back as action, node, facing and script. Away trainings are separate: they live
// in the save data and advance by the clock.
ClubroomEventManager::Record ClubroomEventManager::s_evtmgr;
// Indexed by room type, then season: type 0 in season 2 gives label 6, type 1 in season 2 gives
// label 2.
const s32 ClubroomEventManager::s_mapLabel[2][4] = {{4, 5, 6, 7}, {0, 1, 2, 3}};
// The away-training code takes the current time only through this pointer, so pointing it at
// another function moves all those timers together.
OSTime (*ClubroomEventManager::s_clock)() = OSGetTime;

namespace {

using EM = ClubroomEventManager;

// Record sizes of the twelve tables (0: a stream of 16-bit values).
constexpr u32 kRecSize[EM::TBL_NUM] = {64, 56, 8, 36, 8, 24, 2, 8, 20, 448, 268, 4};

// Set up before any program runs.
const bool s_init = (EM::initialize(), true);

// The bit in the saved member flags. The preset team data marks the same member with 0x1, and
// initTeamInfoFromData translates it.
constexpr s32 MEMBER_FLAG_FIRST = 0x8;

// The saved clock is two big-endian 32-bit words, high word first, so the value reads the same
// whatever the byte order of the machine.
OSTime get_be64(const u8* p) { return OSTime((u64(get_be32(p)) << 32) | get_be32(p + 4)); }
void put_be64(u8* p, OSTime v) {
    put_be32(p, u32(u64(v) >> 32));
    put_be32(p + 4, u32(u64(v)));
}
// The journey's clock words: the last check, then the end.
OSTime last_check(const SV_ROOM_SYUGYO& s) { return get_be64(s.lastCheck); }
OSTime end_time(const SV_ROOM_SYUGYO& s) { return get_be64(s.endTime); }
void set_clock(SV_ROOM_SYUGYO& s, OSTime last, OSTime end) {
    put_be64(s.lastCheck, last);
    put_be64(s.endTime, end);
}

// Ticks of a time span given in hours and minutes, carried through the calendar from `base`.
OSTime add_hm(OSTime base, int hours, int minutes) {
    // The fields may run past 23 hours or 59 minutes and the conversion back to ticks carries
    // them: 22:50 plus 3 hours 20 minutes is set as hour 25, minute 70, and comes out as 02:10 the
    // next day.
    OSCalendarTime t;
    OSTicksToCalendarTime(base, &t);
    t.hour += hours;
    t.min += minutes;
    return OSCalendarTimeToTicks(&t);
}

SV_TEAM_MEMBER* members(SV_TEAM_INFO* info) { return info->member; }

// The checks carry on as if a failed one never comes back, so app_err_prt must not return here.
[[noreturn]] void broken(const char* what, int table, int rec) {
    app_err_prt("data container broken : container=40089 %s (table %d record %d)\n", what, table, rec);
}

}  // namespace

// ---- Event data ----

void ClubroomEventData_Check(const void* blk, u32 size) {
    // Indexes stored in the tables are tested here, before the pointers are published, because
    // accessors such as getActTbl simply add them to a base address. A new table field that is
    // used as an index needs its own test in this function.
    u8* tbl[EM::TBL_NUM];
    u32 cnt[EM::TBL_NUM];
    // The size test stands first so that the table count is not read from a block too short to
    // hold it.
    if (size < 12 || get_be32(blk) < u32(EM::TBL_NUM)) app_err_prt("data container broken : container=40089 tables\n");
    for (int k = 0; k < EM::TBL_NUM; k++) {
        tbl[k] = DCSectionChecked(blk, size, 40089, k, kRecSize[k]);
        cnt[k] = DCCount(blk, k);
    }
    // Fields are addressed as 32-bit words, not bytes: word 3 of record 2 in a table with 36-byte
    // records lies at byte 2 * 36 + 12 = 84.
    auto word = [&](int k, u32 rec, int w) { return s32(get_be32(tbl[k] + kRecSize[k] * rec + 4 * w)); };
    const u32 acts = std::min<u32>(cnt[EM::TBL_ACT], EM::ACTION_MAX);
    // A negative id passes, since it means no action; script ids below follow the same rule. Nodes
    // have no such value and must be 0 or more.
    auto action = [&](s32 a, int k, u32 rec) {
        if (a >= 0 && u32(a) >= acts) broken("action id out of range", k, int(rec));
    };
    auto script = [&](s32 s, int k, u32 rec) {
        if (s >= 0 && u32(s) >= cnt[EM::TBL_CMD_IDX]) broken("script out of range", k, int(rec));
    };
    auto node = [&](s32 n, int k, u32 rec) {
        if (n < 0 || n >= EM::NODE_MAX) broken("node out of range", k, int(rec));
    };
    // The sum is made in 64 bits so that it cannot wrap. With 15 target records, first 10 and
    // count 5 passes, while first 10 and count 6 fails.
    auto span = [&](int k, u32 rec, int target) {
        const s32 first = word(k, rec, 0), n = word(k, rec, 1);
        if (first < 0 || n < 0 || u64(first) + u64(n) > cnt[target]) broken("set out of range", k, int(rec));
    };
    if (cnt[EM::TBL_ACT] > u32(EM::ACTION_MAX)) broken("too many actions", EM::TBL_ACT, int(cnt[EM::TBL_ACT]));
    for (u32 r = 0; r < cnt[EM::TBL_ACT]; r++) {
        action(word(EM::TBL_ACT, r, 1), EM::TBL_ACT, r);
        action(word(EM::TBL_ACT, r, 2), EM::TBL_ACT, r);
        // Only the upper bound is tested for these two words, so a negative value gets through as
        // valid data.
        for (int h = 13; h <= 14; h++)
            if (word(EM::TBL_ACT, r, h) >= EM::JOINTITEM_KINDS) broken("held item out of range", EM::TBL_ACT, int(r));
    }
    // After two leading words come three variants of four words each: three actions and then the
    // selector, which is not checked. Action 1 of variant 2 is therefore word 2 + 8 + 1 = 11.
    for (u32 r = 0; r < cnt[EM::TBL_CHARACT]; r++)
        for (int v = 0; v < 3; v++)
            for (int c = 0; c < 3; c++) action(word(EM::TBL_CHARACT, r, 2 + 4 * v + c), EM::TBL_CHARACT, r);
    if (cnt[EM::TBL_CHARACT_IDX] < u32(EM::CHARKIND_NUM)) broken("character kinds missing", EM::TBL_CHARACT_IDX, 0);
    for (u32 r = 0; r < EM::CHARKIND_NUM; r++) span(EM::TBL_CHARACT_IDX, r, EM::TBL_CHARACT);
    for (u32 r = 0; r < cnt[EM::TBL_CHARPOS]; r++) {
        node(word(EM::TBL_CHARPOS, r, 3), EM::TBL_CHARPOS, r);
        // Types 27 to 29 hold two characters, so the second node is required to be valid for them
        // alone.
        const s32 type = word(EM::TBL_CHARPOS, r, 2);
        if (type >= 27 && type <= 29) node(word(EM::TBL_CHARPOS, r, 5), EM::TBL_CHARPOS, r);
        script(word(EM::TBL_CHARPOS, r, 7), EM::TBL_CHARPOS, r);
        script(word(EM::TBL_CHARPOS, r, 8), EM::TBL_CHARPOS, r);
    }
    if (cnt[EM::TBL_CHARPOS_IDX] < u32(EM::POSSET_NUM)) broken("position sets missing", EM::TBL_CHARPOS_IDX, 0);
    for (u32 r = 0; r < EM::POSSET_NUM; r++) span(EM::TBL_CHARPOS_IDX, r, EM::TBL_CHARPOS);
    // Each training type owns four consecutive rows, and makePossetData finds place k of type t at
    // row 4 * t + k.
    if (cnt[EM::TBL_TOKKUNPOS] < u32(4 * EM::TOKKUN_TYPES)) broken("training places missing", EM::TBL_TOKKUNPOS, 0);
    for (u32 r = 0; r < cnt[EM::TBL_TOKKUNPOS]; r++) {
        node(word(EM::TBL_TOKKUNPOS, r, 0), EM::TBL_TOKKUNPOS, r);
        action(word(EM::TBL_TOKKUNPOS, r, 1), EM::TBL_TOKKUNPOS, r);
        action(word(EM::TBL_TOKKUNPOS, r, 3), EM::TBL_TOKKUNPOS, r);
    }
    for (u32 r = 0; r < cnt[EM::TBL_CMD_IDX]; r++) {
        // The start counts 16-bit values but the length counts bytes. Start 100 with 30 bytes
        // covers values 100 to 114, so the command data must hold at least 115.
        const s32 start = word(EM::TBL_CMD_IDX, r, 0), bytes = word(EM::TBL_CMD_IDX, r, 1);
        if (start < 0 || bytes < 0 || bytes % 2 != 0 || u64(start) + u64(bytes) / 2 > cnt[EM::TBL_CMD_DATA])
            broken("script outside the command data", EM::TBL_CMD_IDX, int(r));
        // the actions and nodes its commands name (a command cut short by the end is never run)
        const u8* top = tbl[EM::TBL_CMD_DATA] + 2 * u32(start);
        // Arguments are signed 16-bit values that follow the two-byte opcode, so argument 0 sits
        // at byte 2 of the command.
        auto arg = [&](s32 at, int k) { return s32(s16(get_be16(top + at + 2 + 2 * k))); };
        for (s32 at = 0; at + 2 <= bytes;) {
            // An unknown opcode has size 0 and must end the walk, because adding 0 to the offset
            // would repeat the same command forever.
            const int op = s16(get_be16(top + at)), n = EM::getCommandSize(op);
            if (n == 0 || at + n > bytes) break;
            if (op == EM::CMD_STAY || op == EM::CMD_MOVE_TO_POINT || op == EM::CMD_TURN) action(arg(at, 0), EM::TBL_CMD_IDX, r);
            // Arguments 2 to 6 are a node list that ends at the first negative value, so a shorter
            // path does not need all five.
            if (op == EM::CMD_MOVE_TO_POINT)
                for (int k = 2; k < 7 && arg(at, k) >= 0; k++) node(arg(at, k), EM::TBL_CMD_IDX, r);
            at += n;
        }
    }
    if (cnt[EM::TBL_JOINTITEM] < u32(EM::JOINTITEM_KINDS)) broken("held items missing", EM::TBL_JOINTITEM, 0);
    if (cnt[EM::TBL_ROOMPARAM] < u32(EM::ROOMPARAM_NUM)) broken("room parameters missing", EM::TBL_ROOMPARAM, 0);
}

// The check runs before any pointer is stored. The stored pointers lead into the loaded block
// itself, so that block has to stay in memory until releaseResData has cleared them.
void ClubroomEventManager::loadResData() {
    u32 size = 0;
    void* blk = DCLoad(40089, -1, &size);
    ClubroomEventData_Check(blk, size);
    for (int k = 0; k < TBL_NUM; k++) {
        s_evtmgr.table[k] = DCSection(blk, k);
        s_evtmgr.count[k] = s32(DCCount(blk, k));
    }
}

// Forgets the pointers and counts but does not free the container; its memory is not managed here.
void ClubroomEventManager::releaseResData() {
    for (int k = 0; k < TBL_NUM; k++) {
        s_evtmgr.table[k] = nullptr;
        s_evtmgr.count[k] = 0;
    }
}

// Sizes are in bytes and include the opcode: 14 means the opcode plus six 16-bit arguments. Any
// other opcode gives 0, which tells a reader of the script to stop.
int ClubroomEventManager::getCommandSize(int op) {
    static constexpr int kSize[CMD_NUM] = {4, 14, 8, 12, 16, 6};
    return op >= 0 && op < CMD_NUM ? kSize[op] : 0;
}

// The index is not checked, so it must come from the checked tables or be tested by the caller,
// and the data must be loaded. The same holds for the position, set, held item, parameter and
// script accessors that follow.
const stRoomAction* ClubroomEventManager::getActTbl(int action) {
    return reinterpret_cast<const stRoomAction*>(s_evtmgr.table[TBL_ACT]) + action;
}
const stRoomCharPos* ClubroomEventManager::getCharPosTbl(int i) {
    return reinterpret_cast<const stRoomCharPos*>(s_evtmgr.table[TBL_CHARPOS]) + i;
}
const stRoomIdx* ClubroomEventManager::getCharPosIdxTbl(int set) {
    return reinterpret_cast<const stRoomIdx*>(s_evtmgr.table[TBL_CHARPOS_IDX]) + set;
}
const u8* ClubroomEventManager::getJointItemDataTbl(int item) { return s_evtmgr.table[TBL_JOINTITEM] + 448 * item; }
const be<s32>* ClubroomEventManager::getRoomParamTop() {
    return reinterpret_cast<const be<s32>*>(s_evtmgr.table[TBL_ROOMPARAM]);
}
int ClubroomEventManager::getRoomParam(int i) { return getRoomParamTop()[i]; }
int ClubroomEventManager::getActionCommandIdxTblMax() { return s_evtmgr.count[TBL_CMD_IDX]; }
const be<s16>* ClubroomEventManager::getActionCommandData(int script) {
    const stRoomCmdIdx* idx = reinterpret_cast<const stRoomCmdIdx*>(s_evtmgr.table[TBL_CMD_IDX]) + script;
    // The start is added to a pointer to 16-bit values, so it must not be doubled into a byte
    // offset first. getActionCommandDataSize, by contrast, returns bytes.
    return reinterpret_cast<const be<s16>*>(s_evtmgr.table[TBL_CMD_DATA]) + s32(idx->start);
}
int ClubroomEventManager::getActionCommandDataSize(int script) {
    return reinterpret_cast<const stRoomCmdIdx*>(s_evtmgr.table[TBL_CMD_IDX])[script].size;
}

// ---- Room, season and start-up ----

// A room type other than 1 is the club room; a season outside 0-3 is spring: the save's words
// are read through these before they index anything.
int ClubroomEventManager::getRoomType() { return g_Savedata_Usr.w228.get() == 1 ? 1 : 0; }
void ClubroomEventManager::setRoomType(int type) { g_Savedata_Usr.w228 = u32(type); }
void ClubroomEventManager::changeRoomType() { setRoomType(s32(g_Savedata_Usr.w228.get()) == 0 ? 1 : 0); }
int ClubroomEventManager::getSeason() {
    const u32 s = g_Savedata_Usr.w22c.get();
    return s <= 3 ? int(s) : 0;
}
void ClubroomEventManager::setSeason(int season) { g_Savedata_Usr.w22c = u32(season); }
int ClubroomEventManager::getMapLabel() { return s_mapLabel[getRoomType()][getSeason()]; }
void ClubroomEventManager::setStartMapType(int type) { s_evtmgr.start_map = type; }
int ClubroomEventManager::getStartMapType() { return s_evtmgr.start_map; }
void ClubroomEventManager::resetStartMapType() { s_evtmgr.start_map = 0; }
void ClubroomEventManager::setBstStartUpMode(BST_STARTUP mode) { s_evtmgr.startup = mode; }
BST_STARTUP ClubroomEventManager::getBstStartUpMode() { return BST_STARTUP(s_evtmgr.startup); }
void ClubroomEventManager::resetBstStartUpMode() { s_evtmgr.startup = BST_STARTUP_NONE; }

// ---- Event flags and parameters ----

void ClubroomEventManager::initEventFlag() { s_evtmgr.flags = 0; }
// The word holds 16 flags, and the cast drops higher bits of the argument.
void ClubroomEventManager::setEventFlag(int bits) { s_evtmgr.flags = u16(s_evtmgr.flags | bits); }
void ClubroomEventManager::clrEventFlag(int bits) { s_evtmgr.flags = u16(s_evtmgr.flags & ~bits); }
// True when at least one of the given bits is set, not only when all are;
// checkSpecialPossetFromParam relies on this to test 0x04 and 0x08 together.
bool ClubroomEventManager::isEventFlag(int bits) { return (s_evtmgr.flags & bits) != 0; }
void ClubroomEventManager::setEventTeamParam(EVE_TEAM_PARM p, int value) { s_evtmgr.team_parm[p] = value; }
int ClubroomEventManager::getEventTeamParam(EVE_TEAM_PARM p) { return s_evtmgr.team_parm[p]; }
int ClubroomEventManager::getEventPlayerParam(int slot, int p) { return s_evtmgr.player_parm[slot][p]; }
void ClubroomEventManager::setEventPlayerParam(int slot, int p, int value) { s_evtmgr.player_parm[slot][p] = value; }

// Counts only in game modes 4, 5 and 7. The id is looked up in the current team, and the count is
// kept by member index, so it belongs to the slot and does not follow a player who changes places
// later.
void ClubroomEventManager::addEventPlayerParamFromID(int ply_id, int p) {
    const int mode = match_setting.game_mode;
    if (mode != 4 && mode != 5 && mode != 7) return;
    for (int m = 0; m < MEMBERS; m++)
        if (s32(g_Savedata_Usr.team.member[m].player.get()) == ply_id) {
            s_evtmgr.player_parm[m][p]++;
            return;
        }
}

void ClubroomEventManager::initEventPlayerParam() { std::memset(s_evtmgr.player_parm, 0, sizeof s_evtmgr.player_parm); }

void ClubroomEventManager::resetEventParamAll() {
    s_evtmgr.flags = 0;
    resetPossetParam();
}

// Of the flags only 0x40 is cleared here; resetEventParamAll is the one that clears them all. The
// counters and the training selection go back to empty, with -1 for no type and no player.
void ClubroomEventManager::resetPossetParam() {
    clrEventFlag(0x40);
    std::memset(s_evtmgr.team_parm, 0, sizeof s_evtmgr.team_parm);
    initEventPlayerParam();
    s_evtmgr.tokkun_type = -1;
    for (s32& id : s_evtmgr.tokkun_id) id = -1;
}

void ClubroomEventManager::setTokkunType(int type) { s_evtmgr.tokkun_type = type; }
int ClubroomEventManager::getTokkunType() { return s_evtmgr.tokkun_type; }
void ClubroomEventManager::setTokkunPlayerID(int k, int id) { s_evtmgr.tokkun_id[k] = id; }
int ClubroomEventManager::getTokkunPlayerID(int k) { return s_evtmgr.tokkun_id[k]; }
// The save has just one flag per trophy, set when the value is 0. setTrophyClass(3, 0) sets flag
// 2005 and reads back as 0, while any other value clears it and reads back as -1.
void ClubroomEventManager::setTrophyClass(int trophy, int value) { Savedata_SetFlag(2002 + trophy, value == 0); }
int ClubroomEventManager::getTrophyClass(int trophy) { return Savedata_ChkFlag(2002 + trophy) ? 0 : -1; }

// ---- Team data ----

namespace {
SV_TEAM_INFO s_oldTeamSavedata;
}

// Takes the snapshot that the roster comparisons work against, so it has to be taken before the
// team changes they are meant to notice.
void ClubroomEventManager::keepSaveData() { s_oldTeamSavedata = g_Savedata_Usr.team; }

// One differing slot is enough for true, whatever the name suggests. The comparison goes slot by
// slot, so two members who swap places also count as a change.
bool ClubroomEventManager::isSaveDataPlayerIDChangeAll() {
    for (int m = 0; m < MEMBERS; m++)
        if (g_Savedata_Usr.team.member[m].player.get() != s_oldTeamSavedata.member[m].player.get()) return true;
    return false;
}

// Returns null when the data is not loaded or the index is out of range; initTeamInfoFromData
// reads its source without a test, so the caller must rule that out.
const stRoomInitTeamMember* ClubroomEventManager::getInitTeam(int i) {
    if (s_evtmgr.table[TBL_INITTEAM] == nullptr || i < 0 || i >= s_evtmgr.count[TBL_INITTEAM]) return nullptr;
    return reinterpret_cast<const stRoomInitTeamMember*>(s_evtmgr.table[TBL_INITTEAM]) + i;
}

// Builds a team from a preset record: header, members with translated flags, gaps closed, bench
// marked, and the flagged member brought to the front. The last step marks member 0 as first in
// any case, so the mark exists even when the preset flags nobody.
void ClubroomEventManager::initTeamInfoFromData(SV_TEAM_INFO* info, const stRoomInitTeamMember* src) {
    // 1.
    info->head0 = 0;
    info->emblem = 14;
    info->formation = src->head[0].get();
    info->coach = src->head[1].get();
    info->manager = src->head[2].get();
    // 2.
    for (int m = 0; m < MEMBERS; m++) {
        SV_TEAM_MEMBER& d = info->member[m];
        const auto& s = src->member[m];
        // The slot is wiped before an empty source entry is skipped, so that FillSpaceTeamData
        // sees player id 0 there and not an old member.
        std::memset(&d, 0, sizeof d);
        if (s.id.get() < 1) continue;
        d.player = u32(s.id.get());
        d.number = std::max(0, MENU_TP_DATA::GetBackNumberOfTNNumberFromNumber(s.number.get()));
        d.position = s.word.get();
        d.body = 14;
        // The flag bits differ between preset and save: 0x1 becomes 0x8, 0x200 becomes
        // SV_MEMBER_KEY, and the kicker bits carry over unchanged. Position word 0 adds 0x2, so
        // preset flags 0x1 at position 0 are saved as 0x0A.
        const s32 f = s.flags.get();
        s32 flags = 0;
        if (f & 0x1) flags |= MEMBER_FLAG_FIRST;
        if (f & 0x200) flags |= SV_MEMBER_KEY;
        flags |= f & SV_MEMBER_KICKERS;
        if (s.word.get() == 0) flags |= 0x2;
        d.flags = flags;
    }
    // 3.-4.
    const int n = FillSpaceTeamData(info);
    // The bench goes by index, so the gaps have to be closed first: a member who moved up from
    // slot 12 to slot 9 gets no bench flag. Empty slots from 11 on receive it as well.
    for (int m = 11; m < MEMBERS; m++) info->member[m].flags = info->member[m].flags.get() | SV_MEMBER_BENCH;
    // 5. only the first flagged member moves to the front
    if (n > 1)
        for (int m = 1; m < n; m++)
            if (info->member[m].flags.get() & MEMBER_FLAG_FIRST) {
                // The member is copied out before the shift overwrites its slot. With it at index
                // 3, A B C F becomes F A B C, so the others keep their order.
                const SV_TEAM_MEMBER first = info->member[m];
                std::memmove(&info->member[1], &info->member[0], sizeof(SV_TEAM_MEMBER) * size_t(m));
                info->member[0] = first;
                break;
            }
    // 6.
    info->member[0].flags = info->member[0].flags.get() | MEMBER_FLAG_FIRST;
}

// Pulls the next filled slot into each gap and clears the slot it came from, which keeps the
// order. Ids 5, 0, 0, 8 become 5, 8, 0, 0 and the result is 2, the number of members. A null team
// gives 0.
int ClubroomEventManager::FillSpaceTeamData(SV_TEAM_INFO* info) {
    if (info == nullptr) return 0;
    SV_TEAM_MEMBER* m = members(info);
    for (int i = 0; i < MEMBERS; i++) {
        if (s32(m[i].player.get()) > 0) continue;
        int next = i + 1;
        while (next < MEMBERS && s32(m[next].player.get()) <= 0) next++;
        if (next >= MEMBERS) return i;
        m[i] = m[next];
        std::memset(&m[next], 0, sizeof m[next]);
    }
    return MEMBERS;
}

void ClubroomEventManager::InitFavoriteData() {
    // "おきにいり１" .. "３" in Shift-JIS
    static const char kName[] = "\x82\xa8\x82\xab\x82\xc9\x82\xa2\x82\xe8\x82";
    for (int i = 0; i < SAVEDATA_FAVORITES; i++) {
        SV_FAVORITE& f = g_Savedata_Usr.favorite[i];
        // The current team fills each favorite first and remains there if no preset team is
        // loaded; otherwise the team part is overwritten below.
        std::memcpy(&f.data, &g_Savedata_Usr.team, sizeof f.data);
        std::memset(f.name, 0, sizeof f.name);
        std::memcpy(f.name, kName, sizeof kName - 1);
        // The copied prefix ends in the first byte of a two-byte character, and this byte
        // completes it: 0x50 gives the digit one, 0x51 two. The name buffer was zeroed before, so
        // the text stays terminated.
        f.name[sizeof kName - 1] = char(0x50 + i);
        // When there are fewer presets than favorites, the last preset is repeated: with 2
        // presets, favorite 2 uses record 1.
        if (s_evtmgr.table[TBL_INITTEAM] != nullptr && s_evtmgr.count[TBL_INITTEAM] > 0)
            initTeamInfoFromData(&f.data.team, getInitTeam(std::min(i, s_evtmgr.count[TBL_INITTEAM] - 1)));
    }
}

// ---- Away trainings ----

void ClubroomEventManager::setSyugyo(int slot, int hours, int minutes) {
    // Starts a training in the slot, replacing whatever it held. The state is 0 while the bonuses
    // and clock words are written and becomes 1 last, once the end time is in place.
    if (slot < 0 || slot >= SYUGYO_SLOTS) return;
    SV_ROOM_SYUGYO& s = g_Savedata_Usr.syugyo[slot];
    s.state = 0;
    s.bonus[0] = 0;
    s.bonus[1] = 0;
    const OSTime now = s_clock();
    set_clock(s, now, add_hm(now, hours, minutes));
    s.state = 1;
}

// State 1 is running and 2 is finished; any other value is put back to 0. A finished slot stays at
// 2 until something resets or restarts it.
void ClubroomEventManager::updateSyugyoState() {
    const OSTime now = s_clock();
    for (SV_ROOM_SYUGYO& s : g_Savedata_Usr.syugyo) {
        const s32 state = s.state.get();
        if (state == 1) {
            const OSTime end = end_time(s);
            // The end itself counts as over: with the end at 1000, a clock of 999 only records the
            // check, and 1000 finishes the training. A negative clock finishes it too.
            if (now >= 0 && now < end) {
                set_clock(s, now, end);
            } else {
                set_clock(s, 0, 0);
                s.state = 2;
            }
        } else if (state != 2) {
            s.state = 0;
        }
    }
}

// Measures from the last recorded check, not from the current clock, so updateSyugyoState must run
// first for an up-to-date answer. A slot that is not running reports 0:00.
void ClubroomEventManager::getSyugyoRestTime(const SV_ROOM_SYUGYO* slot, int* hours, int* minutes) {
    if (slot == nullptr || hours == nullptr || minutes == nullptr) return;
    *hours = *minutes = 0;
    if (slot->state.get() != 1) return;
    const OSTime last = last_check(*slot), end = end_time(*slot);
    const OSTime rest = last < end ? end - last : 0;
    OSCalendarTime r, z;
    OSTicksToCalendarTime(rest, &r);
    // The calendar form of a span starts at the date of tick 0, whose day is 1 and not 0.
    // Subtracting that date's fields leaves the plain days, hours and minutes.
    OSTicksToCalendarTime(0, &z);
    if (r.year - z.year > 0 || r.mon - z.mon > 0 || r.mday - z.mday > 4) {
        *hours = 99;
        *minutes = 59;
        return;
    }
    int h = (r.mday - z.mday) * 24 + (r.hour - z.hour), m = r.min - z.min;
    // 5999 minutes is 99:59, the most the result can express. A span of 4 days, 3 hours and 59
    // minutes already reaches it.
    if (h * 60 + m >= 5999) {
        *hours = 99;
        *minutes = 59;
        return;
    }
    // Started minutes count in full: 1 hour, 59 minutes and 30 seconds becomes 2:00. The limit
    // above has left at most 5998 minutes, so rounding cannot pass 99:59.
    if (r.sec - z.sec > 0 && ++m == 60) {
        m = 0;
        h++;
    }
    *hours = h;
    *minutes = m;
}

void ClubroomEventManager::correctSyugyoDisableTime() {
    if (getRoomParamTop() == nullptr) return;
    const OSTime now = s_clock();
    for (int i = 0; i < SYUGYO_SLOTS; i++) {
        SV_ROOM_SYUGYO& s = g_Savedata_Usr.syugyo[i];
        if (s.state.get() != 1) continue;
        // The limit is written as hours and minutes in decimal digits, so 830 means 8 hours 30
        // minutes.
        const int limit = getRoomParam(108 + i);
        const OSTime most = add_hm(0, limit / 100, limit % 100);
        const OSTime end = end_time(s);
        const OSTime rest = now < end ? end - now : 0;
        // Only the end moves. With a limit of 8 hours and an end 10 hours ahead, it is brought
        // back to 8 hours from now; a shorter remainder is left alone.
        if (most < rest) set_clock(s, last_check(s), now + most);
    }
}

// The clock words stay as they were, which does no harm because they are read only while the state
// is 1.
void ClubroomEventManager::resetSyugyo(int slot) {
    if (slot < 0 || slot >= SYUGYO_SLOTS) return;
    SV_ROOM_SYUGYO& s = g_Savedata_Usr.syugyo[slot];
    s.state = 0;
    s.bonus[0] = 0;
    s.bonus[1] = 0;
}

void ClubroomEventManager::resetSyugyoAll() {
    for (int i = 0; i < SYUGYO_SLOTS; i++) resetSyugyo(i);
}

// The count stops at 32767 and does not wrap.
void ClubroomEventManager::addSyugyoExpBonusCount(int slot, int kind) {
    if (slot < 0 || slot >= SYUGYO_SLOTS || kind < 0 || kind > 1) return;
    be<s32>& n = g_Savedata_Usr.syugyo[slot].bonus[kind];
    if (n.get() < 32767) n = n.get() + 1;
}

// A finished training still counts as away; only resetting the slot ends that.
bool ClubroomEventManager::isSyugyoLeaveState(int state) { return state == 1 || state == 2; }

// ---- Debug ----

void ClubroomEventManager::setDbgIn(bool on) { s_evtmgr.dbg_in = on ? 1 : 0; }
bool ClubroomEventManager::isDbgIn() { return s_evtmgr.dbg_in != 0; }
// Debug positions are offsets within a set, so they mean nothing after a change of set and are
// dropped. Choosing the same set again keeps them.
void ClubroomEventManager::setDbgPossetNo(int set) {
    if (set != s_evtmgr.dbg_posset)
        for (Slot& s : s_evtmgr.dbg_slot) s = Slot{-1, -1, 0};
    s_evtmgr.dbg_posset = set;
}
int ClubroomEventManager::getDbgPossetNo() { return s_evtmgr.dbg_posset; }
int* ClubroomEventManager::getForceActPlayer() { return &s_evtmgr.force_act[0]; }
int* ClubroomEventManager::getForceActKantoku() { return &s_evtmgr.force_act[1]; }
int* ClubroomEventManager::getForceActManager() { return &s_evtmgr.force_act[2]; }
int ClubroomEventManager::getForceCharRotationDeg() { return s_evtmgr.force_deg; }
void ClubroomEventManager::setForceCharRotationDeg(int deg) { s_evtmgr.force_deg = deg; }
void ClubroomEventManager::setDbgTableOnObject(int v) { s_evtmgr.dbg_table_on = v; }
int ClubroomEventManager::getDbgTableOnObject() { return s_evtmgr.dbg_table_on; }
int ClubroomEventManager::getDbgCharPosDataPosIdx(int slot) { return s_evtmgr.dbg_slot[slot].pos; }
int ClubroomEventManager::getDbgCharPosDataMode(int slot) { return s_evtmgr.dbg_slot[slot].mode; }
// posIdx counts from the start of the debug set, unlike the positions makePossetData stores. Mode
// 0 is the first character of a place, 1 the second, and 2 makes posIdx one of the four training
// places.
void ClubroomEventManager::setDbgCharPosData(int slot, int posIdx, int mode) {
    s_evtmgr.dbg_slot[slot].pos = posIdx;
    s_evtmgr.dbg_slot[slot].mode = mode;
}
void ClubroomEventManager::setDbgBSTType(int v) { s_evtmgr.dbg_bst = v; }
int ClubroomEventManager::getDbgBSTType() { return s_evtmgr.dbg_bst; }
void ClubroomEventManager::setDbgSSNType(int v) { s_evtmgr.dbg_season = v; }
int ClubroomEventManager::getDbgSSNType() { return s_evtmgr.dbg_season; }
void ClubroomEventManager::setDbgTokkunType(int v) { s_evtmgr.dbg_tokkun = v; }
int ClubroomEventManager::getDbgTokkunType() { return s_evtmgr.dbg_tokkun; }

// Also runs during static construction through s_init, so it may touch only s_evtmgr, which is
// defined earlier in this file; objects of other files, the save data included, might not be
// constructed yet.
void ClubroomEventManager::initialize() {
    releaseResData();
    s_evtmgr.startup = BST_STARTUP_NONE;
    s_evtmgr.dbg_in = 0;
    s_evtmgr.force_deg = -1000;
    s_evtmgr.dbg_posset = -1;
    for (s32& a : s_evtmgr.force_act) a = -1;
    s_evtmgr.dbg_table_on = -1;
    s_evtmgr.dbg_bst = s_evtmgr.dbg_season = s_evtmgr.dbg_tokkun = -1;
    for (Slot& s : s_evtmgr.slot) s = Slot{-1, -1, 0};
    for (Slot& s : s_evtmgr.dbg_slot) s = Slot{-1, -1, 0};
    s_evtmgr.start_map = 0;
    s_evtmgr.flags = 0;
    std::memset(s_evtmgr.team_parm, 0, sizeof s_evtmgr.team_parm);
    initEventPlayerParam();
    s_evtmgr.tokkun_type = -1;
    for (s32& id : s_evtmgr.tokkun_id) id = -1;
}

// ---- Placement ----

namespace {

using EM = ClubroomEventManager;

// The position sets' names, in Shift-JIS as the screen's font draws them.
const char* const s_chpossetNameTbl[EM::POSSET_NUM] = {
    // 部室・日常配置タイプA / 部室・日常配置タイプB / 部室・日常配置タイプC / 部室・大祝勝会 / 部室・祝勝会
    "\x95\x94\x8E\xBA\x81" "E\x93\xFA\x8F\xED\x94z\x92u\x83^\x83" "C\x83vA", "\x95\x94\x8E\xBA\x81" "E\x93\xFA\x8F\xED\x94z\x92u\x83^\x83" "C\x83vB", "\x95\x94\x8E\xBA\x81" "E\x93\xFA\x8F\xED\x94z\x92u\x83^\x83" "C\x83vC", "\x95\x94\x8E\xBA\x81" "E\x91\xE5\x8Fj\x8F\x9F\x89\xEF", "\x95\x94\x8E\xBA\x81" "E\x8Fj\x8F\x9F\x89\xEF",
    // 部室・ミーティングA / 部室・ミーティングB / 部室・クールダウンA / 部室・クールダウンB / 部室・特殊配置
    "\x95\x94\x8E\xBA\x81" "E\x83~\x81[\x83" "e\x83" "B\x83\x93\x83OA", "\x95\x94\x8E\xBA\x81" "E\x83~\x81[\x83" "e\x83" "B\x83\x93\x83OB", "\x95\x94\x8E\xBA\x81" "E\x83N\x81[\x83\x8B\x83_\x83" "E\x83\x93" "A", "\x95\x94\x8E\xBA\x81" "E\x83N\x81[\x83\x8B\x83_\x83" "E\x83\x93" "B", "\x95\x94\x8E\xBA\x81" "E\x93\xC1\x8E\xEA\x94z\x92u",
    // 旧部室・日常配置タイプA / 旧部室・日常配置タイプB / 旧部室・日常配置タイプC / 旧部室・大祝勝会 / 旧部室・祝勝会
    "\x8B\x8C\x95\x94\x8E\xBA\x81" "E\x93\xFA\x8F\xED\x94z\x92u\x83^\x83" "C\x83vA", "\x8B\x8C\x95\x94\x8E\xBA\x81" "E\x93\xFA\x8F\xED\x94z\x92u\x83^\x83" "C\x83vB", "\x8B\x8C\x95\x94\x8E\xBA\x81" "E\x93\xFA\x8F\xED\x94z\x92u\x83^\x83" "C\x83vC", "\x8B\x8C\x95\x94\x8E\xBA\x81" "E\x91\xE5\x8Fj\x8F\x9F\x89\xEF", "\x8B\x8C\x95\x94\x8E\xBA\x81" "E\x8Fj\x8F\x9F\x89\xEF",
    // 旧部室・ミーティングA / 旧部室・ミーティングB / 旧部室・クールダウンA / 旧部室・クールダウンB / 旧部室・特殊配置
    "\x8B\x8C\x95\x94\x8E\xBA\x81" "E\x83~\x81[\x83" "e\x83" "B\x83\x93\x83OA", "\x8B\x8C\x95\x94\x8E\xBA\x81" "E\x83~\x81[\x83" "e\x83" "B\x83\x93\x83OB", "\x8B\x8C\x95\x94\x8E\xBA\x81" "E\x83N\x81[\x83\x8B\x83_\x83" "E\x83\x93" "A", "\x8B\x8C\x95\x94\x8E\xBA\x81" "E\x83N\x81[\x83\x8B\x83_\x83" "E\x83\x93" "B", "\x8B\x8C\x95\x94\x8E\xBA\x81" "E\x93\xC1\x8E\xEA\x94z\x92u",
    // 河川敷・日常配置タイプA / 河川敷・日常配置タイプB / 河川敷・日常配置タイプC / 河川敷・リフレッシュA / 河川敷・リフレッシュB
    "\x89\xCD\x90\xEC\x95~\x81" "E\x93\xFA\x8F\xED\x94z\x92u\x83^\x83" "C\x83vA", "\x89\xCD\x90\xEC\x95~\x81" "E\x93\xFA\x8F\xED\x94z\x92u\x83^\x83" "C\x83vB", "\x89\xCD\x90\xEC\x95~\x81" "E\x93\xFA\x8F\xED\x94z\x92u\x83^\x83" "C\x83vC", "\x89\xCD\x90\xEC\x95~\x81" "E\x83\x8A\x83t\x83\x8C\x83" "b\x83V\x83\x85" "A", "\x89\xCD\x90\xEC\x95~\x81" "E\x83\x8A\x83t\x83\x8C\x83" "b\x83V\x83\x85" "B",
    // 河川敷・休憩A / 河川敷・休憩B
    "\x89\xCD\x90\xEC\x95~\x81" "E\x8Bx\x8C" "eA", "\x89\xCD\x90\xEC\x95~\x81" "E\x8Bx\x8C" "eB"};

s32 member_id(int m) { return s32(g_Savedata_Usr.team.member[m].player.get()); }
// The character of a placement slot: a member, the coach (16) or the manager (17).
s32 slot_id(int slot) {
    if (slot == 16) return g_Savedata_Usr.team.coach.get();
    if (slot == 17) return g_Savedata_Usr.team.manager.get();
    // Any other slot number gives 0, which callers treat as nobody.
    return slot >= 0 && slot < EM::MEMBERS ? member_id(slot) : 0;
}
// A character without a save record reads as having no flags set, so the coach and manager need no
// special case.
u32 save_flags(s32 id) {
    const SAVEDATA_PLAYER* p = id > 0 ? Savedata_getPlayerData(id) : nullptr;
    return p != nullptr ? p->flag.get() : 0u;
}
const PLAYER_DEF* def_of(s32 id) { return id > 0 ? UtilityKit::getPlayerDefAddrBase(id) : nullptr; }
s32 param(int i) { return EM::getRoomParam(i); }

// The share of the way to the next awakening stage (0 at the last stage or without a threshold).
f32 growth_ratio(s32 id) {
    const SAVEDATA_PLAYER* p = id > 0 ? Savedata_getPlayerData(id) : nullptr;
    const PLAYER_DEF* d = def_of(id);
    if (p == nullptr || d == nullptr || app_wk.awake_thr_tbl == nullptr) return 0.0f;
    const s32 stage = p->awake_lv.get(), row = d->awake_row.get();
    if (stage < 0 || stage >= 3 || row < 0 || row >= app_wk.awake_thr_num) return 0.0f;
    // Each row holds three big-endian thresholds, 12 bytes in all. With thresholds 100 and 300,
    // stage 1 and 150 points, the share is (150 - 100) / (300 - 100) = 0.25.
    auto thr = [&](int k) { return s32(get_be32(app_wk.awake_thr_tbl + 12 * row + 4 * k)); };
    const s32 next = thr(stage), prev = stage > 0 ? thr(stage - 1) : 0;
    if (next <= 0 || next == prev) return 0.0f;
    return f32(p->awake_exp.get() - prev) / f32(next - prev);
}

struct Cand {
    int slot;
    s32 id, score;
    f32 ratio;
};

}  // namespace

void ClubroomEventManager::checkSpecialPossetFromParam() {
    if (!isResData()) return;
    // Flags already set are respected: the score is worked out only if neither 0x04 nor 0x08 is
    // there yet, and the roster tests only if 0x40 is not.
    const s32* T = s_evtmgr.team_parm;
    // 1. the meeting score of the last match
    if (!isEventFlag(0x04 | 0x08)) {
        s32 score = T[0] > 0 ? param(67) : T[0] < 0 ? param(68) : 0;
        if (T[1] >= param(69)) score += param(70);
        if (T[1] <= param(71)) score += param(72);
        // Limits and points sit in pairs from parameter 73: value 2 uses 73 and 74, value 4 uses
        // 77 and 78, and value 7 uses 83 and 84.
        for (int k = 2; k <= 7; k++)
            if (T[k] >= param(73 + 2 * (k - 2))) score += param(74 + 2 * (k - 2));
        // A score between the two limits sets neither flag, and the set is then left to other
        // flags or to the draw.
        if (score >= param(65)) setEventFlag(0x04);
        else if (score <= param(66)) setEventFlag(0x08);
    }
    // 2. a newcomer never placed
    if (!isEventFlag(0x40))
        for (int m = 0; m < MEMBERS; m++)
            if (member_id(m) > 0 && !(save_flags(member_id(m)) & 0x4u)) {
                setEventFlag(0x40);
                return;
            }
    // 3. members new since the room opened
    if (!isEventFlag(0x40)) {
        // Ids are searched in the whole snapshot, so members who only changed places are not new.
        // It takes at least parameter 97 new ids to set the flag.
        int n = 0;
        for (int m = 0; m < MEMBERS; m++) {
            const s32 id = member_id(m);
            if (id <= 0) continue;
            bool kept = false;
            for (int k = 0; k < MEMBERS && !kept; k++) kept = s32(s_oldTeamSavedata.member[k].player.get()) == id;
            if (!kept) n++;
        }
        if (n >= param(97)) setEventFlag(0x40);
    }
}

// The lowest set flag wins over the others: 0x44 has bits 2 and 6, so room type 0 gets set 3 + 2 =
// 5. Without a flag, one of three everyday sets is drawn: 0 to 2, 10 to 12 for room type 1, or 20
// to 22 when the map type is not 0.
int ClubroomEventManager::makePossetNo(int mapType, int roomType) {
    const u16 f = s_evtmgr.flags;
    if (mapType != 0) {
        for (int b = 0; b < 4; b++)
            if (f & (1u << b)) return 23 + b;
        return 20 + klvRndi(0, 2);
    }
    for (int b = 0; b < 7; b++)
        if (f & (1u << b)) return (roomType == 0 ? 3 : 13) + b;
    return (roomType == 1 ? 10 : 0) + klvRndi(0, 2);
}

void ClubroomEventManager::makePossetData(int set, bool debug) {
    // Slots are filled in order of precedence: staff, training, debug choices, then the draw. Each
    // stage passes over members who already have a position, so moving a stage changes who wins.
    for (Slot& s : s_evtmgr.slot) s = Slot{-1, -1, 0};
    if (!isResData() || set < 0 || set >= POSSET_NUM) return;
    const int first = getCharPosIdxTbl(set)->first, count = getCharPosIdxTbl(set)->count;
    // occ1 and occ2 hold the slot number of the first and second character at each place, with -1
    // for free. Nodes are tracked apart from them because training rows occupy nodes without using
    // a place of the set.
    std::vector<int> occ1(size_t(count), -1), occ2(size_t(count), -1), used;
    std::vector<int> taken;  // map nodes already taken
    auto place = [&](int j) { return getCharPosTbl(first + j); };
    auto is_taken = [&](int node) { return std::find(taken.begin(), taken.end(), node) != taken.end(); };
    // 2. the coach and the manager
    for (int k = 0; k < 2; k++)
        for (int j = 0; j < count; j++) {
            // Order words 100 and 101 mark the places of the coach and the manager. They lie above
            // the 0 to 99 accepted for members, so the draw cannot hand them out.
            if (s32(place(j)->order) != 100 + k) continue;
            if (occ1[size_t(j)] == -1) occ1[size_t(j)] = 16 + k;
            taken.push_back(place(j)->node);
            // The position is stored as an index into the whole position table, not into the set.
            // Training slots, with mode 2, hold a training row instead, so the mode must be looked
            // at first.
            s_evtmgr.slot[16 + k] = Slot{first + j, -1, 0};
            break;
        }
    // 3. the special training's places
    int t = s_evtmgr.tokkun_type;
    if (debug && s_evtmgr.dbg_tokkun >= 0) t = s_evtmgr.dbg_tokkun;
    if (t >= 0 && t < TOKKUN_TYPES) {
        if (debug)
            for (int m = 0; m < MEMBERS; m++) {
                const Slot& d = s_evtmgr.dbg_slot[m];
                if (d.mode == 2 && d.pos >= 0 && d.pos <= 3) s_evtmgr.tokkun_id[d.pos] = member_id(m);
            }
        const stRoomTokkunPos* rows = reinterpret_cast<const stRoomTokkunPos*>(s_evtmgr.table[TBL_TOKKUNPOS]);
        for (int k = 0; k < 4; k++) {
            // The node is reserved even if no trainee is named for it, so the draw keeps off all
            // four training places.
            taken.push_back(rows[4 * t + k].node);
            const s32 id = s_evtmgr.tokkun_id[k];
            if (id <= 0) continue;
            for (int m = 0; m < MEMBERS; m++)
                if (member_id(m) == id) {
                    if (s_evtmgr.slot[m].pos == -1) s_evtmgr.slot[m] = Slot{4 * t + k, -1, 2};
                    break;
                }
        }
    }
    // 4. the debug placements
    if (debug) {
        for (int m = 0; m < MEMBERS; m++) {
            const Slot& d = s_evtmgr.dbg_slot[m];
            // A debug choice is ignored when it lies outside the set or the member already has a
            // training place.
            if (d.pos < 0 || d.pos >= count || s_evtmgr.slot[m].pos != -1) continue;
            std::vector<int>& occ = d.mode == 1 ? occ2 : occ1;
            if ((d.mode != 0 && d.mode != 1) || occ[size_t(d.pos)] != -1) continue;
            occ[size_t(d.pos)] = m;
            s_evtmgr.slot[m] = Slot{first + d.pos, -1, d.mode};
            taken.push_back(place(d.pos)->node);
        }
        // Partners are linked in a second round, when both halves are placed, so the order of the
        // members does not matter.
        for (int m = 0; m < MEMBERS; m++) {
            const Slot& d = s_evtmgr.dbg_slot[m];
            if (d.pos < 0 || d.pos >= count || s_evtmgr.slot[m].pos != first + d.pos) continue;
            const int other = s_evtmgr.slot[m].mode == 1 ? occ1[size_t(d.pos)] : occ2[size_t(d.pos)];
            if (other >= 0) s_evtmgr.slot[m].partner = other;
        }
    }
    // 5. the candidates
    std::vector<Cand> cand;
    for (int m = 0; m < MEMBERS; m++) {
        const s32 id = member_id(m);
        if (id < 1 || s_evtmgr.slot[m].pos != -1) continue;
        s32 score = 0;
        // Each counter of the member is weighted by its own room parameter, starting at 87; types
        // 32 and 33 compare the sum.
        for (int k = 0; k < PLAYER_PARMS; k++) score += param(87 + k) * s_evtmgr.player_parm[m][k];
        cand.push_back(Cand{m, id, score, growth_ratio(id)});
    }
    // 6. the order of the places: by order word, ties drawn
    std::vector<int> order;
    std::vector<bool> ordered(size_t(count), false);
    // Each round gathers the free places with the lowest order word and draws one. Orders 5, 3, 3
    // give the two 3s in random order, then the 5. A chance of 0 keeps a place out altogether,
    // even from the relaxed passes.
    for (;;) {
        std::vector<int> best;
        s32 bestOrder = 0;
        for (int j = 0; j < count; j++) {
            const stRoomCharPos* p = place(j);
            if (ordered[size_t(j)] || occ1[size_t(j)] != -1 || occ2[size_t(j)] != -1) continue;
            if (s32(p->order) < 0 || s32(p->order) > 99 || s32(p->chance) == 0 || is_taken(p->node)) continue;
            if (best.empty() || s32(p->order) < bestOrder) best.clear(), bestOrder = p->order;
            if (s32(p->order) == bestOrder) best.push_back(j);
        }
        if (best.empty()) break;
        const int j = best[size_t(klvRndi(0, int(best.size()) - 1))];
        ordered[size_t(j)] = true;
        order.push_back(j);
    }
    // 7.-8. the passes: the first strict, the later relaxed
    std::vector<bool> done(size_t(count), false);
    // Fills the hole with the last candidate, so indexes gathered before a removal may point at
    // someone else afterwards.
    auto take = [&](size_t i) {
        const Cand c = cand[i];
        cand[i] = cand.back();
        cand.pop_back();
        return c;
    };
    auto pick = [&](const std::vector<size_t>& from) { return from.empty() ? -1 : int(from[size_t(klvRndi(0, int(from.size()) - 1))]); };
    // The first pass may place nobody and is still followed by a relaxed one. The loop ends when
    // no candidate is left or a relaxed pass places nobody.
    for (int pass = 0; !cand.empty(); pass++) {
        const bool relaxed = pass > 0;
        bool placed = false;
        for (int j : order) {
            if (cand.empty()) break;
            const stRoomCharPos* p = place(j);
            if (done[size_t(j)] || occ1[size_t(j)] != -1 || occ2[size_t(j)] != -1) continue;
            const s32 chance = p->chance;
            // A chance of 30 succeeds for draws 0 to 29 out of 0 to 99. Values outside 0 to 99
            // skip the draw and always offer the place.
            if (!relaxed && chance >= 0 && chance <= 99 && klvRndi(0, 99) >= chance) continue;
            const s32 type = p->type;
            int a = -1, b = -1;
            std::vector<size_t> list;
            switch (type) {
            case 26:
            case 31:
                for (size_t i = 0; i < cand.size(); i++) {
                    // Type 26 wants members without flag 0x4, type 31 those with 0x8.
                    const u32 f = save_flags(cand[i].id);
                    if (relaxed || (type == 26 ? !(f & 0x4u) : (f & 0x8u) != 0)) list.push_back(i);
                }
                a = pick(list);
                break;
            case 30:
            case 32:
            case 33: {
                const bool low = type == 33;
                // Type 30 compares growth with a percentage, so 75 means 0.75; 32 wants a high
                // score and 33 a low one. Relaxing sets the limit to 0 but does not remove it:
                // type 32 still refuses a negative score and type 33 a positive one.
                const f32 thr = relaxed ? 0.0f : type == 30 ? f32(param(96)) / 100.0f : f32(param(low ? 86 : 85));
                auto value = [&](const Cand& c) { return type == 30 ? c.ratio : f32(c.score); };
                bool any = false;
                f32 best = 0.0f;
                for (size_t i = 0; i < cand.size(); i++) {
                    const f32 v = value(cand[i]);
                    if (low ? v > thr : v < thr) continue;
                    if (!any || (low ? v < best : v > best)) best = v, any = true;
                }
                // Exact comparison works here because the same function gives the same number for
                // the same candidate, so ties are found reliably.
                for (size_t i = 0; any && i < cand.size(); i++)
                    if (value(cand[i]) == best) list.push_back(i);
                a = pick(list);
                break;
            }
            case 27:
            case 28:
            case 29: {
                if (s32(p->node) < 0 || s32(p->pair_node) < 0 || cand.size() < 2) break;
                if (type == 27) {
                    const be<s32>* pairs = reinterpret_cast<const be<s32>*>(s_evtmgr.table[TBL_PAIRCHAR]);
                    // A record is one id followed by up to four partners, ended by an id below 1.
                    // The first record with both people among the candidates wins; relaxed, any
                    // two candidates will do.
                    for (int r = 0; r < s_evtmgr.count[TBL_PAIRCHAR] && a < 0; r++) {
                        const be<s32>* rec = pairs + 5 * r;
                        for (size_t i = 0; i < cand.size() && a < 0; i++) {
                            if (!relaxed && cand[i].id != s32(rec[0])) continue;
                            for (int k = 1; k <= 4 && a < 0 && s32(rec[k]) >= 1; k++)
                                for (size_t o = 0; o < cand.size(); o++)
                                    if (o != i && (relaxed || cand[o].id == s32(rec[k]))) {
                                        a = int(i), b = int(o);
                                        break;
                                    }
                        }
                    }
                } else {
                    const bool weak = type == 29;
                    // Type 28 looks for the pair with the highest bond level, type 29 for the
                    // lowest, and a missing bond counts as 0. Relaxed, type 29 still accepts only
                    // levels of 0 or less.
                    const s32 thr = relaxed ? 0 : param(weak ? 95 : 94);
                    std::vector<std::pair<size_t, size_t>> pairs;
                    s32 best = 0;
                    for (size_t i = 0; i < cand.size(); i++)
                        for (size_t o = i + 1; o < cand.size(); o++) {
                            const SAVEDATA_KIZUNA* k = Savedata_getPlayeData_KizunaData(cand[i].id, cand[o].id);
                            const s32 v = k != nullptr ? s32(k->level.get()) : 0;
                            if (weak ? v > thr : v < thr) continue;
                            if (pairs.empty() || (weak ? v < best : v > best)) pairs.clear(), best = v;
                            if (v == best) pairs.emplace_back(i, o);
                        }
                    if (!pairs.empty()) {
                        const auto& pr = pairs[size_t(klvRndi(0, int(pairs.size()) - 1))];
                        a = int(pr.first), b = int(pr.second);
                    }
                }
                // The search finds pairs in a fixed order, so a coin toss decides who takes the
                // first node.
                if (a >= 0 && klvRndi(0, 1) == 1) std::swap(a, b);
                break;
            }
            case 3: case 8: case 10: case 12: case 14: case 16: case 19: case 22:
                for (size_t i = 0; i < cand.size(); i++) {
                    const PLAYER_DEF* d = def_of(cand[i].id);
                    // Members with flag 0x1000 in their definition are kept from these place types
                    // until the passes relax.
                    if (relaxed || d == nullptr || !(u32(d->flags) & 0x1000u)) list.push_back(i);
                }
                a = pick(list);
                break;
            default: a = klvRndi(0, int(cand.size()) - 1); break;
            }
            if (a < 0) continue;
            const int aSlot = cand[size_t(a)].slot;
            occ1[size_t(j)] = aSlot;
            s_evtmgr.slot[aSlot] = Slot{first + j, -1, 0};
            if (b >= 0) {
                const int bSlot = cand[size_t(b)].slot;
                s_evtmgr.slot[aSlot].partner = bSlot;
                occ2[size_t(j)] = bSlot;
                s_evtmgr.slot[bSlot] = Slot{first + j, aSlot, 1};
                // the later index first, so that the earlier one stays valid
                take(size_t(std::max(a, b)));
                take(size_t(std::min(a, b)));
            } else {
                take(size_t(a));
            }
            done[size_t(j)] = true;
            placed = true;
        }
        if (!placed && relaxed) break;  // the places left take nobody even relaxed: the rest stay unplaced
    }
}

// Marks every member as placed and drops 0x8. It belongs after makePossetData, since types 26 and
// 31 and the newcomer test read these bits and would find nobody once they have been changed.
void ClubroomEventManager::resetPossetPlayerFlag() {
    for (int m = 0; m < MEMBERS; m++) {
        SAVEDATA_PLAYER* p = member_id(m) > 0 ? Savedata_getPlayerData(member_id(m)) : nullptr;
        if (p != nullptr) p->flag = (p->flag.get() | 0x4u) & ~0x8u;
    }
}

void ClubroomEventManager::settingCharPossetData(int slot, int variant, int* action, int* node, int* facing, int* selector, int* script) {
    *action = -1, *node = 0, *facing = 0, *selector = 0, *script = -1;
    if (!isResData() || slot < 0 || slot >= SLOTS) return;
    // 1.
    const s32 id = slot_id(slot);
    const PLAYER_DEF* d = def_of(id);
    // Selects the block of action records: 2 for the coach, 3 for the manager, and 1 or 0 for a
    // player by motion kind.
    const int kind = slot == 16 ? 2 : slot == 17 ? 3 : (d != nullptr && s32(d->motion_kind) == 3 ? 1 : 0);
    const Slot& s = s_evtmgr.slot[slot];
    // 2.
    if (s.mode == 2) {
        // For a training slot the position is a row of the training table. The script stays at -1,
        // as these rows are not given one.
        const stRoomTokkunPos& r = reinterpret_cast<const stRoomTokkunPos*>(s_evtmgr.table[TBL_TOKKUNPOS])[s.pos];
        const bool alt = d != nullptr && (u32(d->flags) & 0x2000u);
        *node = r.node;
        *action = alt ? r.act_2000 : r.act;
        *facing = alt ? r.facing_2000 : r.facing;
        *selector = r.selector;
        return;
    }
    // 3.
    const stRoomCharPos* p = getCharPosTbl(s.pos >= 0 ? s.pos : 0);
    const s32 type = p->type;
    const u32 flags = save_flags(id);
    // Flag 0x1 selects variant 1 and wins over 0x2, which selects variant 2.
    int v = (flags & 1u) ? 1 : (flags & 2u) ? 2 : 0;
    // Types 32 and 33 go to the highest and lowest scores, and each drops the one variant that
    // does not fit it. This also clears both bits in the save, so the call changes data and does
    // not merely read it.
    if ((type == 32 && v == 2) || (type == 33 && v == 1)) {
        v = 0;
        if (SAVEDATA_PLAYER* sp = Savedata_getPlayerData(id)) sp->flag = sp->flag.get() & ~0x3u;
    }
    // 4.
    const stRoomIdx* idx = reinterpret_cast<const stRoomIdx*>(s_evtmgr.table[TBL_CHARACT_IDX]) + kind;
    const stRoomCharAct* acts = reinterpret_cast<const stRoomCharAct*>(s_evtmgr.table[TBL_CHARACT]);
    const stRoomCharAct* rec = nullptr;
    // The first matching record wins, so one for a particular id must stand before a general one.
    // A positive value names an id, -2 and -3 ask for character kind 0 or 1, and the rest fit
    // anyone.
    for (int i = 0; i < idx->count && rec == nullptr; i++) {
        const stRoomCharAct& a = acts[idx->first + i];
        if (s32(a.pos_type) != type) continue;
        const s32 who = a.who;
        const s32 cond = d != nullptr ? s32(d->chara_kind) : -1;
        const bool match = who > 0 ? who == id : who == -2 ? cond == 0 : who == -3 ? cond == 1 : true;
        if (match) rec = &a;
    }
    // 5.
    if (rec != nullptr) {
        // Usable actions end at the first negative entry. With two or three, one is drawn;
        // otherwise entry 0 is taken as it is, so an empty list gives -1, no action.
        int n = 0;
        while (n < 3 && s32(rec->variant[v][n]) >= 0) n++;
        *action = n < 2 ? s32(rec->variant[v][0]) : s32(rec->variant[v][klvRndi(0, n - 1)]);
        *selector = rec->variant[v][3];
    }
    // 6.
    if (isPairPosAct(type)) {
        const bool second = s.mode == 1;
        *node = second ? p->pair_node : p->node;
        *facing = second ? p->pair_facing : p->facing;
        *script = second ? p->script[1] : p->script[0];
    } else {
        *node = p->node;
        *facing = p->facing;
        *script = p->script[variant != 0 ? 1 : 0];
    }
    // Without an action record the character still gets its node and facing, but runs no script.
    if (rec == nullptr) *script = -1;
}

// Returns 1 once the character itself is known; the partner can still be -1, when the slot has
// none or the partner has no definition.
int ClubroomEventManager::getPosActNameMsg(int slot, int* name, int* partner) {
    *name = *partner = -1;
    if (slot < 0 || slot >= SLOTS) return 0;
    const PLAYER_DEF* d = def_of(slot_id(slot));
    if (d == nullptr) return 0;
    *name = d->name_no;
    const int o = s_evtmgr.slot[slot].partner;
    const PLAYER_DEF* od = o >= 0 && o < SLOTS ? def_of(slot_id(o)) : nullptr;
    if (od != nullptr) *partner = od->name_no;
    return 1;
}

// Sets 13, 14 and 19 are the room type 1 counterparts of 3, 4 and 9, which makePossetNo reaches
// through flags 0x1, 0x2 and 0x40.
bool ClubroomEventManager::isUseEventItem(int set) { return set == 3 || set == 4 || set == 9 || set == 13 || set == 14 || set == 19; }

const char* ClubroomEventManager::getChpossetName(int set) { return set >= 0 && set < POSSET_NUM ? s_chpossetNameTbl[set] : ""; }
