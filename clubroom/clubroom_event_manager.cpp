// The club room's event data and event state.
#include "clubroom/clubroom_event_manager.h"

#include <algorithm>
#include <cstring>

#include "app/debug.h"
#include "app/file.h"
#include "app/savedata.h"
#include "match/MatchSetting.h"
#include "platform/addr.h"
#include "ui/MenuTpData.h"

ClubroomEventManager::Record ClubroomEventManager::s_evtmgr;
const s32 ClubroomEventManager::s_mapLabel[2][4] = {{4, 5, 6, 7}, {0, 1, 2, 3}};
OSTime (*ClubroomEventManager::s_clock)() = OSGetTime;

namespace {

using EM = ClubroomEventManager;

// Record sizes of the twelve tables (0: a stream of 16-bit values).
constexpr u32 kRecSize[EM::TBL_NUM] = {64, 56, 8, 36, 8, 24, 2, 8, 20, 448, 268, 4};

// Set up before any program runs.
const bool s_init = (EM::initialize(), true);

constexpr s32 MEMBER_FLAG_FIRST = 0x8;

OSTime get_be64(const u8* p) { return OSTime((u64(get_be32(p)) << 32) | get_be32(p + 4)); }
void put_be64(u8* p, OSTime v) {
    put_be32(p, u32(u64(v) >> 32));
    put_be32(p + 4, u32(u64(v)));
}
// The journey's clock words: the last check, then the end.
OSTime last_check(const SV_ROOM_SYUGYO& s) { return get_be64(s.clock); }
OSTime end_time(const SV_ROOM_SYUGYO& s) { return get_be64(s.clock + 8); }
void set_clock(SV_ROOM_SYUGYO& s, OSTime last, OSTime end) {
    put_be64(s.clock, last);
    put_be64(s.clock + 8, end);
}

// Ticks of a time span given in hours and minutes, carried through the calendar from `base`.
OSTime add_hm(OSTime base, int hours, int minutes) {
    OSCalendarTime t;
    OSTicksToCalendarTime(base, &t);
    t.hour += hours;
    t.min += minutes;
    return OSCalendarTimeToTicks(&t);
}

SV_TEAM_MEMBER* members(SV_TEAM_INFO* info) { return info->member; }

[[noreturn]] void broken(const char* what, int table, int rec) {
    app_err_prt("data container broken : container=40089 %s (table %d record %d)\n", what, table, rec);
}

}  // namespace

// ---- Event data ----

void ClubroomEventData_Check(const void* blk, u32 size) {
    u8* tbl[EM::TBL_NUM];
    u32 cnt[EM::TBL_NUM];
    if (size < 12 || get_be32(blk) < u32(EM::TBL_NUM)) app_err_prt("data container broken : container=40089 tables\n");
    for (int k = 0; k < EM::TBL_NUM; k++) {
        tbl[k] = DCSectionChecked(blk, size, 40089, k, kRecSize[k]);
        cnt[k] = DCCount(blk, k);
    }
    auto word = [&](int k, u32 rec, int w) { return s32(get_be32(tbl[k] + kRecSize[k] * rec + 4 * w)); };
    const u32 acts = std::min<u32>(cnt[EM::TBL_ACT], EM::ACTION_MAX);
    auto action = [&](s32 a, int k, u32 rec) {
        if (a >= 0 && u32(a) >= acts) broken("action id out of range", k, int(rec));
    };
    auto script = [&](s32 s, int k, u32 rec) {
        if (s >= 0 && u32(s) >= cnt[EM::TBL_CMD_IDX]) broken("script out of range", k, int(rec));
    };
    auto node = [&](s32 n, int k, u32 rec) {
        if (n < 0 || n >= EM::NODE_MAX) broken("node out of range", k, int(rec));
    };
    auto span = [&](int k, u32 rec, int target) {
        const s32 first = word(k, rec, 0), n = word(k, rec, 1);
        if (first < 0 || n < 0 || u64(first) + u64(n) > cnt[target]) broken("set out of range", k, int(rec));
    };
    if (cnt[EM::TBL_ACT] > u32(EM::ACTION_MAX)) broken("too many actions", EM::TBL_ACT, int(cnt[EM::TBL_ACT]));
    for (u32 r = 0; r < cnt[EM::TBL_ACT]; r++) {
        action(word(EM::TBL_ACT, r, 1), EM::TBL_ACT, r);
        action(word(EM::TBL_ACT, r, 2), EM::TBL_ACT, r);
        for (int h = 13; h <= 14; h++)
            if (word(EM::TBL_ACT, r, h) >= EM::JOINTITEM_KINDS) broken("held item out of range", EM::TBL_ACT, int(r));
    }
    for (u32 r = 0; r < cnt[EM::TBL_CHARACT]; r++)
        for (int v = 0; v < 3; v++)
            for (int c = 0; c < 3; c++) action(word(EM::TBL_CHARACT, r, 2 + 4 * v + c), EM::TBL_CHARACT, r);
    if (cnt[EM::TBL_CHARACT_IDX] < u32(EM::CHARKIND_NUM)) broken("character kinds missing", EM::TBL_CHARACT_IDX, 0);
    for (u32 r = 0; r < EM::CHARKIND_NUM; r++) span(EM::TBL_CHARACT_IDX, r, EM::TBL_CHARACT);
    for (u32 r = 0; r < cnt[EM::TBL_CHARPOS]; r++) {
        node(word(EM::TBL_CHARPOS, r, 3), EM::TBL_CHARPOS, r);
        const s32 type = word(EM::TBL_CHARPOS, r, 2);
        if (type >= 27 && type <= 29) node(word(EM::TBL_CHARPOS, r, 5), EM::TBL_CHARPOS, r);
        script(word(EM::TBL_CHARPOS, r, 7), EM::TBL_CHARPOS, r);
        script(word(EM::TBL_CHARPOS, r, 8), EM::TBL_CHARPOS, r);
    }
    if (cnt[EM::TBL_CHARPOS_IDX] < u32(EM::POSSET_NUM)) broken("position sets missing", EM::TBL_CHARPOS_IDX, 0);
    for (u32 r = 0; r < EM::POSSET_NUM; r++) span(EM::TBL_CHARPOS_IDX, r, EM::TBL_CHARPOS);
    if (cnt[EM::TBL_TOKKUNPOS] < u32(4 * EM::TOKKUN_TYPES)) broken("training places missing", EM::TBL_TOKKUNPOS, 0);
    for (u32 r = 0; r < cnt[EM::TBL_TOKKUNPOS]; r++) {
        node(word(EM::TBL_TOKKUNPOS, r, 0), EM::TBL_TOKKUNPOS, r);
        action(word(EM::TBL_TOKKUNPOS, r, 1), EM::TBL_TOKKUNPOS, r);
        action(word(EM::TBL_TOKKUNPOS, r, 3), EM::TBL_TOKKUNPOS, r);
    }
    for (u32 r = 0; r < cnt[EM::TBL_CMD_IDX]; r++) {
        const s32 start = word(EM::TBL_CMD_IDX, r, 0), bytes = word(EM::TBL_CMD_IDX, r, 1);
        if (start < 0 || bytes < 0 || bytes % 2 != 0 || u64(start) + u64(bytes) / 2 > cnt[EM::TBL_CMD_DATA])
            broken("script outside the command data", EM::TBL_CMD_IDX, int(r));
    }
    if (cnt[EM::TBL_JOINTITEM] < u32(EM::JOINTITEM_KINDS)) broken("held items missing", EM::TBL_JOINTITEM, 0);
    if (cnt[EM::TBL_ROOMPARAM] < u32(EM::ROOMPARAM_NUM)) broken("room parameters missing", EM::TBL_ROOMPARAM, 0);
}

void ClubroomEventManager::loadResData() {
    u32 size = 0;
    void* blk = DCLoad(40089, -1, &size);
    ClubroomEventData_Check(blk, size);
    for (int k = 0; k < TBL_NUM; k++) {
        s_evtmgr.table[k] = DCSection(blk, k);
        s_evtmgr.count[k] = s32(DCCount(blk, k));
    }
}

void ClubroomEventManager::releaseResData() {
    for (int k = 0; k < TBL_NUM; k++) {
        s_evtmgr.table[k] = nullptr;
        s_evtmgr.count[k] = 0;
    }
}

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
void ClubroomEventManager::setEventFlag(int bits) { s_evtmgr.flags = u16(s_evtmgr.flags | bits); }
void ClubroomEventManager::clrEventFlag(int bits) { s_evtmgr.flags = u16(s_evtmgr.flags & ~bits); }
bool ClubroomEventManager::isEventFlag(int bits) { return (s_evtmgr.flags & bits) != 0; }
void ClubroomEventManager::setEventTeamParam(EVE_TEAM_PARM p, int value) { s_evtmgr.team_parm[p] = value; }
int ClubroomEventManager::getEventTeamParam(EVE_TEAM_PARM p) { return s_evtmgr.team_parm[p]; }
int ClubroomEventManager::getEventPlayerParam(int slot, int p) { return s_evtmgr.player_parm[slot][p]; }
void ClubroomEventManager::setEventPlayerParam(int slot, int p, int value) { s_evtmgr.player_parm[slot][p] = value; }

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
void ClubroomEventManager::setTrophyClass(int trophy, int value) { Savedata_SetFlag(2002 + trophy, value == 0); }
int ClubroomEventManager::getTrophyClass(int trophy) { return Savedata_ChkFlag(2002 + trophy) ? 0 : -1; }

// ---- Placement (stubs until character placement is built) ----

void ClubroomEventManager::checkSpecialPossetFromParam() {}
int ClubroomEventManager::makePossetNo(int mapType, int) { return mapType != 0 ? 20 : 0; }
bool ClubroomEventManager::isUseEventItem(int) { return false; }

// ---- Team data ----

namespace {
SV_TEAM_INFO s_oldTeamSavedata;
}

void ClubroomEventManager::keepSaveData() { s_oldTeamSavedata = g_Savedata_Usr.team; }

bool ClubroomEventManager::isSaveDataPlayerIDChangeAll() {
    for (int m = 0; m < MEMBERS; m++)
        if (g_Savedata_Usr.team.member[m].player.get() != s_oldTeamSavedata.member[m].player.get()) return true;
    return false;
}

const stRoomInitTeamMember* ClubroomEventManager::getInitTeam(int i) {
    if (s_evtmgr.table[TBL_INITTEAM] == nullptr || i < 0 || i >= s_evtmgr.count[TBL_INITTEAM]) return nullptr;
    return reinterpret_cast<const stRoomInitTeamMember*>(s_evtmgr.table[TBL_INITTEAM]) + i;
}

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
        std::memset(&d, 0, sizeof d);
        if (s.id.get() < 1) continue;
        d.player = u32(s.id.get());
        d.number = std::max(0, MENU_TP_DATA::GetBackNumberOfTNNumberFromNumber(s.number.get()));
        d.position = s.word.get();
        d.body = 14;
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
    for (int m = 11; m < MEMBERS; m++) info->member[m].flags = info->member[m].flags.get() | SV_MEMBER_BENCH;
    // 5. only the first flagged member moves to the front
    if (n > 1)
        for (int m = 1; m < n; m++)
            if (info->member[m].flags.get() & MEMBER_FLAG_FIRST) {
                const SV_TEAM_MEMBER first = info->member[m];
                std::memmove(&info->member[1], &info->member[0], sizeof(SV_TEAM_MEMBER) * size_t(m));
                info->member[0] = first;
                break;
            }
    // 6.
    info->member[0].flags = info->member[0].flags.get() | MEMBER_FLAG_FIRST;
}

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
        std::memcpy(&f.data, &g_Savedata_Usr.team, sizeof f.data);
        std::memset(f.name, 0, sizeof f.name);
        std::memcpy(f.name, kName, sizeof kName - 1);
        f.name[sizeof kName - 1] = char(0x50 + i);
        if (s_evtmgr.table[TBL_INITTEAM] != nullptr && s_evtmgr.count[TBL_INITTEAM] > 0)
            initTeamInfoFromData(&f.data.team, getInitTeam(std::min(i, s_evtmgr.count[TBL_INITTEAM] - 1)));
    }
}

// ---- Away trainings ----

void ClubroomEventManager::setSyugyo(int slot, int hours, int minutes) {
    if (slot < 0 || slot >= SYUGYO_SLOTS) return;
    SV_ROOM_SYUGYO& s = g_Savedata_Usr.syugyo[slot];
    s.state = 0;
    s.bonus[0] = 0;
    s.bonus[1] = 0;
    const OSTime now = s_clock();
    set_clock(s, now, add_hm(now, hours, minutes));
    s.state = 1;
}

void ClubroomEventManager::updateSyugyoState() {
    const OSTime now = s_clock();
    for (SV_ROOM_SYUGYO& s : g_Savedata_Usr.syugyo) {
        const s32 state = s.state.get();
        if (state == 1) {
            const OSTime end = end_time(s);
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

void ClubroomEventManager::getSyugyoRestTime(const SV_ROOM_SYUGYO* slot, int* hours, int* minutes) {
    if (slot == nullptr || hours == nullptr || minutes == nullptr) return;
    *hours = *minutes = 0;
    if (slot->state.get() != 1) return;
    const OSTime last = last_check(*slot), end = end_time(*slot);
    const OSTime rest = last < end ? end - last : 0;
    OSCalendarTime r, z;
    OSTicksToCalendarTime(rest, &r);
    OSTicksToCalendarTime(0, &z);
    if (r.year - z.year > 0 || r.mon - z.mon > 0 || r.mday - z.mday > 4) {
        *hours = 99;
        *minutes = 59;
        return;
    }
    int h = (r.mday - z.mday) * 24 + (r.hour - z.hour), m = r.min - z.min;
    if (h * 60 + m >= 5999) {
        *hours = 99;
        *minutes = 59;
        return;
    }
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
        const int limit = getRoomParam(108 + i);
        const OSTime most = add_hm(0, limit / 100, limit % 100);
        const OSTime end = end_time(s);
        const OSTime rest = now < end ? end - now : 0;
        if (most < rest) set_clock(s, last_check(s), now + most);
    }
}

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

void ClubroomEventManager::addSyugyoExpBonusCount(int slot, int kind) {
    if (slot < 0 || slot >= SYUGYO_SLOTS || kind < 0 || kind > 1) return;
    be<s32>& n = g_Savedata_Usr.syugyo[slot].bonus[kind];
    if (n.get() < 32767) n = n.get() + 1;
}

bool ClubroomEventManager::isSyugyoLeaveState(int state) { return state == 1 || state == 2; }

// ---- Debug ----

void ClubroomEventManager::setDbgIn(bool on) { s_evtmgr.dbg_in = on ? 1 : 0; }
bool ClubroomEventManager::isDbgIn() { return s_evtmgr.dbg_in != 0; }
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
