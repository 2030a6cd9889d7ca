// Save image, user record and the accessors of the current user's record.
#include "app/savedata.h"
#include <algorithm>
#include <cstring>
#include "app/file.h"
#include "app/savedata_master.h"
#include "app/savetask.h"
#include "app/sound.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "library/wii_calender.h"
#include "library/wii_debug.h"
#include "match/MatchSetting.h"
#include "match/waza.h"
#include "platform/endian.h"
#include "training/training.h"

// Holds the save image, a working copy of one user's record, and the calls that read and change
// that copy. Savedata_SetUsr copies a slot into g_Savedata_Usr and Savedata_UpdateUsr copies it
// back, so changes to the working copy reach the image at that point. A new user is built by
// Savedata_InitUsrData, which needs Savedata_LoadUsrDataResource first to have growth and move
// tables. Progress is stored as numbered bits in the record, and the named flag calls turn their
// arguments into such a number. Bond and move checks read g_SvMaster, filled by
// Savedata_SetMaster. Autosave compares the record and system part with snapshots before raising a
// request bit in app_wk.flag.
alignas(32) SAVEDATA_FILE g_SavedataFile;
SAVEDATA& g_Savedata = g_SavedataFile.img;
SAVEDATA_USR g_Savedata_Usr;
SAVEDATA_USR g_Savedata_Tmp;
SAVEDATA_SYS g_Savedata_Systmp;
const u8* g_pPlayerParam = nullptr;
const u8* g_pPlayerWazaRow = nullptr;
SAVEDATA_MASTER g_SvMaster;

namespace {

// The default online nickname ("ボール", Shift-JIS).
const char kDefaultNickname[] = "\x83\x7B\x81\x5B\x83\x8B";
// The default team name ("おるりすちゅう", Shift-JIS).
const char kDefaultTeamName[] = "\x82\xA8\x82\xE9\x82\xE8\x82\xB7\x82\xBF\x82\xE3\x82\xA4";

// Words of the game parameter block (0 beyond its end).
s32 gparam(int word) {
    // A missing block or a word outside it reads as 0, so callers can add the result without a
    // check of their own.
    if (!app_wk.game_param || word < 0 || word >= app_wk.game_param_num) return 0;
    be<s32> v;
    std::memcpy(&v, app_wk.game_param + word * 4, 4);
    return v;
}

SAVEDATA_USR& usr() { return g_Savedata_Usr; }

bool slot_ok(int slot) { return slot >= 0 && slot < int(SAVEDATA_SLOTS); }

void set_bit(u32* set, int id) {
    // Sets hold 416 ids, so a caller must supply 13 words; id 37 sets bit 5 of word 1. A null set
    // is skipped.
    if (set && id >= 0 && id < 416) set[id / 32] |= 1u << (id % 32);
}

// A move id used as a flag number: the three move families end below 3,584.
constexpr int kMoveMax = int(SAVEDATA_FLAGS) - 3116;

} // namespace

// ---- image and slots -----------------------------------------------------------------------

void Savedata_Construct() {
    Savedata_InitSavedata();
    // The boot has loaded the resident master data by now.
    Savedata_SetMaster();
    Savetask_EnumEarlierTitles();
}

void Savedata_InitSavedata() {
    std::memset(&g_Savedata, 0, sizeof g_Savedata);
    std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
    std::memset(&g_Savedata_Tmp, 0, sizeof g_Savedata_Tmp);
    std::memset(&g_Savedata_Systmp, 0, sizeof g_Savedata_Systmp);
    SAVEDATA_SYS& s = g_Savedata.sys;
    s.version = SAVEDATA_VERSION;
    s.length = SAVEDATA_SYS_SIZE - 8;
    std::memcpy(s.online.nickname, kDefaultNickname, sizeof kDefaultNickname);
    s.online.nick_face = 35;
    s.cur_slot = 0;
    // Marker 0 is what Savedata_IsSavedataUse and Savedata_IsBroken take for an empty slot.
    for (auto& u : g_Savedata.usr) u.marker = 0;
    g_Savedata_Usr.marker = SAVEDATA_USR_MARKER;
}

void Savedata_InitPlayerParam(const u8* param) {
    // Source rows are 20 bytes apart, but 17 bytes of each are taken. The source must hold
    // SAVEDATA_PLAYERS rows.
    for (u32 p = 0; p < SAVEDATA_PLAYERS; p++) std::memcpy(usr().player[p].param, param + p * 20, 17);
    // Bit 0x10 is the one Savedata_ChkCorvalenWazaEnableFlag demands for slot kind 0, so these two
    // players start with it.
    usr().player[301].flag = usr().player[301].flag | 0x10;
    usr().player[350].flag = usr().player[350].flag | 0x10;
}

// Each 48-byte row is 24 halfwords, and row r belongs to player r + 1, so row 0 fills player 1 and
// player 0 is left alone. The halfwords are reordered: 0-3 and 5-16 become the 16 ordinary moves,
// 4 becomes the union move in set[16], and 17-23 go to waza_ex.
void Savedata_InitPlayerWazset(const u8* rows) {
    for (u32 r = 0; r <= 410; r++) {
        const be<s16>* row = reinterpret_cast<const be<s16>*>(rows + r * 48);
        auto& set = usr().wazaset[r + 1];
        for (int i = 0; i < 4; i++) set[i] = row[i];
        for (int i = 0; i < 12; i++) set[4 + i] = row[5 + i];
        set[16] = row[4];
        for (int i = 0; i < 7; i++) usr().player[r + 1].waza_ex[i] = row[17 + i];
    }
}

void Savedata_InitSetting(bool withVolumes) {
    if (withVolumes) {
        // The default volumes read as the sound layer reads them (SNDSetDefVolume): word 4 the
        // voices, word 7 the sound effects.
        usr().vol_bgm = u16(SNDGetParam(1));
        usr().vol_voice = u16(SNDGetParam(4));
        usr().vol_se = u16(SNDGetParam(7));
        usr().rumble = 1;
        // The record and klvwk hold the same settings and must change together; vib_off is the
        // inverse of rumble.
        klvwk.volume[KLV_VOL_BGM] = usr().vol_bgm;
        klvwk.volume[KLV_VOL_SE] = usr().vol_se;
        klvwk.volume[KLV_VOL_VCE] = usr().vol_voice;
        klvwk.vib_off = 0;
    }
    // The bits are added to whatever option holds, so a call without volumes keeps other option
    // bits.
    usr().option = u16(usr().option | 0x15F);
    usr().b67776 = 1;
    usr().b67777 = 0;
}

// Builds the new record in a fixed order: the team first, then the flags derived from it, then the
// tables, and last the steps that read those flags. Only the working copy is written; a slot
// receives it through Savedata_UpdateUsr.
void Savedata_InitUsrData(const char* name, int faceIcon) {
    SAVEDATA_USR& u = usr();
    std::memset(&u, 0, sizeof u);
    u.marker = SAVEDATA_USR_MARKER;
    u.length = SAVEDATA_USR_LENGTH;
    training_score_init();
    // the club's initial team; without the room's event data the team stays empty
    if (const stRoomInitTeamMember* first = ClubroomEventManager::getInitTeam(0))
        ClubroomEventManager::initTeamInfoFromData(&u.team, first);
    Savedata_InitFlagSaveData(u.team);
    // Without the loaded resource the growth values and move sets stay zero from the memset above.
    if (g_pPlayerParam && g_pPlayerWazaRow) {
        Savedata_InitPlayerParam(g_pPlayerParam);
        Savedata_InitPlayerWazset(g_pPlayerWazaRow);
    }
    // Savedata_InitFlagSaveData has already enabled moves for the team, but the move sets were
    // still empty then. This second pass picks up the moves just copied in.
    for (int id = 1; id <= 410; id++)
        if (Savedata_ChkPlayerFlag(id, 2)) Savedata_SetWazaEnableFlag_PlyID(id);
    u.w228 = 0;
    u.w22c = 1;
    ClubroomEventManager::InitFavoriteData();
    std::memset(u.syugyo, 0, sizeof u.syugyo);
    ClubroomEventManager::resetSyugyoAll();
    // Needs the team and the player flags in place, because it chooses its candidates from them.
    Savedata_ChangePlayerCondition();
    u.point = std::min<s32>(gparam(1798), SAVEDATA_POINT_MAX);
    // A null name leaves the user name empty and the face at 0.
    if (name) {
        std::memset(u.user_name, 0, sizeof u.user_name);
        std::strncpy(u.user_name, name, sizeof u.user_name - 1);
        u.face = s16(faceIcon);
    }
    std::memcpy(u.team_name, kDefaultTeamName, sizeof kDefaultTeamName);
    u.emblem = s16(u.team.emblem.get());
    u.emblem2 = s16(u.team.emblem.get());
    Savedata_InitSetting(true);
    std::memset(u.kizuna, 0, sizeof u.kizuna);
    MatchSetting_SetSelectTeam();
    MatchSetting_SetSelectStadium();
    std::memset(&u.work_67788, 0, sizeof u.work_67788);
    u.work_67788.b4 = 14;
    for (auto& r : u.rule) {
        r.kind = 3;
        r.v[0] = 1;
        r.v[1] = r.v[2] = r.v[3] = 0;
    }
    // Slot 4 makes Savedata_GetBonus write to the working record. It adds to the points, so it has
    // to follow the starting amount set above.
    if (g_Savedata.sys.bonus_mask != 0) Savedata_GetBonus(g_Savedata.sys.bonus_mask, 4);
}

namespace {
void* g_usrDataDc = nullptr;  // container 40009 while a new user is being made
}

void Savedata_LoadUsrDataResource() {
    // A repeated load frees the previous container first, so one container at most is held.
    if (g_usrDataDc) MEMFree(g_usrDataDc);
    u32 size = 0;
    g_usrDataDc = DCLoad(40009, 0, &size);
    // The copies read 412 growth entries and 411 move rows: the sections must hold them.
    g_pPlayerParam = DCSectionChecked(g_usrDataDc, size, 40009, 3, 20, SAVEDATA_PLAYERS);
    // One row fewer than the growth table, because move rows start at player 1.
    g_pPlayerWazaRow = DCSectionChecked(g_usrDataDc, size, 40009, 7, 48, SAVEDATA_PLAYERS - 1);
    ClubroomEventManager::loadResData();
}

void Savedata_ReleaseUsrDataResource() {
    // The table pointers are cleared along with the container, so a later Savedata_InitUsrData
    // skips the tables instead of reading freed memory.
    g_pPlayerParam = nullptr;
    g_pPlayerWazaRow = nullptr;
    if (g_usrDataDc) MEMFree(g_usrDataDc);
    g_usrDataDc = nullptr;
    ClubroomEventManager::releaseResData();
}

void Savedata_SetUsr(int slot) {
    // Both marker and length must match. Otherwise the working record and cur_slot stay as they
    // were and just the default volumes are applied.
    if (slot_ok(slot) && g_Savedata.usr[slot].marker == SAVEDATA_USR_MARKER &&
        g_Savedata.usr[slot].length == SAVEDATA_USR_LENGTH) {
        std::memcpy(&g_Savedata_Usr, &g_Savedata.usr[slot], sizeof g_Savedata_Usr);
        g_Savedata.sys.cur_slot = s8(slot);
        klvwk.volume[KLV_VOL_BGM] = usr().vol_bgm;
        klvwk.volume[KLV_VOL_SE] = usr().vol_se;
        klvwk.volume[KLV_VOL_VCE] = usr().vol_voice;
        klvwk.vib_off = usr().rumble == 0 ? 1 : 0;
        MatchSetting_SetSelectTeam();
        MatchSetting_SetSelectStadium();
        // Flag 2523 is the enable flag of move 407 (2116 + 407).
        // Savedata_ChkCorvalenWazaEnableFlag also wants bit 0x40 on the player for that move, so
        // the bit is brought into line on load.
        if (Savedata_ChkFlag(2523)) {
            usr().player[192].flag = usr().player[192].flag | 0x40;
            usr().player[309].flag = usr().player[309].flag | 0x40;
        }
    } else {
        SNDSetDefVolume();
    }
}

void Savedata_UpdateUsr(int slot) {
    if (!slot_ok(slot)) return;
    // The marker makes the slot count as used once the record is copied into it.
    usr().marker = SAVEDATA_USR_MARKER;
    g_Savedata.sys.version = SAVEDATA_VERSION;
    std::memcpy(&g_Savedata.usr[slot], &g_Savedata_Usr, sizeof g_Savedata_Usr);
    u32 y, mo, d, h, mi, s;
    Calendar_GetDate(&y, &mo, &d, &h, &mi, &s);
    // The stamp goes into the slot's copy, not the working record, so the clock does not make the
    // autosave comparison differ. Year part 10, month 3, day 7 packs to 100307, and 9:05 packs to
    // 905.
    g_Savedata.usr[slot].date = (y % 100) * 10000 + mo * 100 + d;
    g_Savedata.usr[slot].time = h * 100 + mi;
}

void Savedata_GetUserData(int slot, void* out) {
    // The caller's buffer must hold a whole SAVEDATA_USR. A bad slot leaves it untouched, and an
    // empty slot is copied as it is.
    if (slot_ok(slot)) std::memcpy(out, &g_Savedata.usr[slot], sizeof(SAVEDATA_USR));
}

bool Savedata_IsSavedataUse(int slot) {
    // With bit 0x8000 of app_wk.flag set, every slot reads as unused; the same bit stops autosave
    // requests.
    return slot_ok(slot) && !(app_wk.flag & 0x8000) && g_Savedata.usr[slot].marker != 0;
}

SAVEDATA_SYS* SavedataSys() { return &g_Savedata.sys; }

// The pointer leads into the save image, so the text changes when the slot is next updated.
const char* Savedata_GetSavedata_UserName(int slot) { return slot_ok(slot) ? g_Savedata.usr[slot].user_name : ""; }
const char* Savedata_GetSavedata_TeamName(int slot) { return slot_ok(slot) ? g_Savedata.usr[slot].team_name : ""; }
s16 Savedata_GetSavedata_Emblem(int slot) { return slot_ok(slot) ? s16(g_Savedata.usr[slot].emblem) : 0; }
s16 Savedata_GetSavedata_FaceIcon(int slot) { return slot_ok(slot) ? s16(g_Savedata.usr[slot].face) : 0; }

void Savedata_GetSavedata_Date(int slot, int* year, int* month, int* day, int* hour, int* minute) {
    if (!slot_ok(slot)) return;
    u32 d = g_Savedata.usr[slot].date, t = g_Savedata.usr[slot].time;
    // Undoes the packing of Savedata_UpdateUsr, which keeps two digits of the year; 100307 gives
    // 2010, 3 and 7. Null outputs are skipped.
    if (year) *year = int(d / 10000 + 2000);
    if (month) *month = int(d / 100 % 100);
    if (day) *day = int(d % 100);
    if (hour) *hour = int(t / 100);
    if (minute) *minute = int(t % 100);
}

void Savedata_GetSavedata_PlayTime(int slot, int* hours, int* minutes) {
    if (!slot_ok(slot)) return;
    u32 h = g_Savedata.usr[slot].play_hour, m = g_Savedata.usr[slot].play_unit / SAVEDATA_PLAYTIME_MINUTE;
    if (hours) *hours = int(std::min<u32>(h, 999));
    // Savedata_ExecAutosave lets play_unit rest at exactly one full hour, so the minutes are held
    // at 59.
    if (minutes) *minutes = int(std::min<u32>(m, 59));
}

// Tests an image before its values are used as indexes. One bad value in any used slot condemns
// the whole image.
bool Savedata_IsBroken(const SAVEDATA& img) {
    if (img.sys.version != SAVEDATA_VERSION) return true;
    if (img.sys.cur_slot < 0 || img.sys.cur_slot >= s8(SAVEDATA_SLOTS)) return true;
    for (const SAVEDATA_USR& u : img.usr) {
        u32 m = u.marker;
        if (m != 0 && m != SAVEDATA_USR_MARKER) return true;
        // An empty slot's remaining contents are not examined.
        if (m == 0) continue;
        // values the game later uses as indexes
        for (const auto& mem : u.team.member)
            if (mem.player.get() >= SAVEDATA_PLAYERS) return true;
        // a favourite becomes the team and its move setting when loaded
        for (const SV_FAVORITE& f : u.favorite) {
            for (const auto& mem : f.data.team.member)
                if (mem.player.get() >= SAVEDATA_PLAYERS) return true;
            // An id of kMoveMax or more, added to 3116 in Savedata_SetWazaGetFlag, would run past
            // the last flag.
            for (const auto& row : f.data.wazaset)
                for (const auto& w : row)
                    if (w.get() >= kMoveMax) return true;
        }
        for (u32 p = 0; p < SAVEDATA_PLAYERS; p++) {
            for (const auto& w : u.wazaset[p])
                if (w.get() >= kMoveMax) return true;
            if (u.player[p].waza_ex[0].get() >= kMoveMax || u.player[p].waza_ex[0].get() < 0) return true;
        }
    }
    return false;
}

// ---- flags -------------------------------------------------------------------------------------

void Savedata_SetFlag(int n, bool on) {
    if (n < 0 || n >= int(SAVEDATA_FLAGS)) return;
    u32 w = usr().flags[n / 32];
    // Flags are packed 32 to a word: flag 103 is bit 7 of word 3. Numbers outside the array are
    // ignored here and read as false in Savedata_ChkFlag.
    usr().flags[n / 32] = on ? (w | 1u << (n % 32)) : (w & ~(1u << (n % 32)));
}

bool Savedata_ChkFlag(int n) {
    if (n < 0 || n >= int(SAVEDATA_FLAGS)) return false;
    return (usr().flags[n / 32] >> (n % 32)) & 1;
}

void Savedata_SetPlayerFlag(int player, int kind, bool on) {
    // Each kind has a block of 416 flags starting at 103, so player 10 of kind 2 is flag 10 + 832
    // + 103 = 945.
    Savedata_SetFlag(player + kind * 416 + 103, on);
    if (kind == 2) Savedata_SetWazaEnableFlag_PlyID(player);
}
bool Savedata_ChkPlayerFlag(int player, int kind) { return Savedata_ChkFlag(player + kind * 416 + 103); }
// Blocks of 32 flags start at 1771. Indexes 0 and 1 end at 1834; a higher index would run into the
// uniform flags, which start at 1837.
void Savedata_SetItemFlag(int item, int index, bool on) { Savedata_SetFlag(item + index * 32 + 1771, on); }
bool Savedata_ChkItemFlag(int item, int index) { return Savedata_ChkFlag(item + index * 32 + 1771); }

namespace {
// The bases lie 44 apart, one flag per uniform, which is why uniform numbers must stay below 44.
const int kUniformBase[3] = {1837, 1881, 1925};
struct TeamUniform {
    s32 team, uniform, value;
};
// Several teams may share a uniform: 55, 37, 49 and 50 all use 40 and therefore one flag. Uniform
// -1 means no flag of its own. The row with team 0 ends the search and must stay last.
const TeamUniform g_sTeamIDtoUniformIDTbl[] = {
    {1, 0, 3},   {4, 1, 2},   {59, 0, 1},  {2, 2, 3},   {3, 3, 3},   {5, 4, 3},   {6, 5, 3},   {7, 6, 3},
    {8, 7, 3},   {58, 7, 1},  {9, 8, 3},   {10, 9, 3},  {11, 10, 3}, {12, 11, 3}, {13, 12, 3}, {14, 13, 3},
    {60, 13, 3}, {15, 14, 3}, {25, 15, 3}, {26, 16, 3}, {27, 17, 3}, {28, 18, 3}, {29, 19, 3}, {16, 20, 3},
    {17, 21, 3}, {30, 22, 3}, {31, 23, 3}, {32, 24, 3}, {33, 25, 3}, {34, 26, 3}, {35, 27, 3}, {19, 28, 3},
    {20, 29, 3}, {21, 30, 3}, {22, 31, 3}, {23, 32, 3}, {24, 33, 3}, {41, 34, 3}, {18, 35, 3}, {42, 36, 3},
    {43, 37, 2}, {44, 38, 2}, {53, 39, 2}, {52, 39, 2}, {51, 39, 2}, {54, 39, 2}, {55, 40, 2}, {37, 40, 2},
    {49, 40, 2}, {50, 40, 2}, {46, 41, 2}, {47, 41, 2}, {48, 41, 2}, {40, 42, 2}, {39, 42, 2}, {36, 42, 2},
    {45, 43, 2}, {56, 43, 2}, {57, 43, 2}, {86, -1, 1}, {81, -1, 1}, {82, -1, 1}, {83, -1, 1}, {84, -1, 1},
    {93, -1, 1}, {94, -1, 1}, {0, 0, 0},
};
static_assert(sizeof g_sTeamIDtoUniformIDTbl / sizeof g_sTeamIDtoUniformIDTbl[0] == 67);

// The team's row, or null ("not found").
const TeamUniform* team_row(int team) {
    if (team < 1 || team > 119) return nullptr;
    for (const TeamUniform* r = g_sTeamIDtoUniformIDTbl; r->team > 0; r++)
        if (r->team == team) return r;
    return nullptr;
}
bool kind_ok(int kind) { return kind >= 0 && kind < 3; }
} // namespace

void Savedata_SetUniformFlag(int uniform, int kind, bool on) {
    // Uniform -1 is turned away here, so setting by team id does nothing for teams that have no
    // flag.
    if (uniform < 0 || uniform >= 44 || !kind_ok(kind)) return;
    Savedata_SetFlag(uniform + kUniformBase[kind], on);
}
bool Savedata_ChkUniformFlag(int uniform, int kind) {
    if (uniform < 0 || uniform >= 44 || !kind_ok(kind)) return false;
    return Savedata_ChkFlag(uniform + kUniformBase[kind]);
}
void Savedata_SetUniformFlagFromTeamID(int team, int kind, bool on) {
    const TeamUniform* r = team_row(team);
    if (r) Savedata_SetUniformFlag(r->uniform, kind, on);
}
bool Savedata_ChkUniformFlagFromTeamID(int team, int kind) {
    const TeamUniform* r = team_row(team);
    if (!r) return false;
    // Teams without a uniform flag count as having the uniform, whereas a team missing from the
    // table does not.
    if (r->uniform == -1) return true;
    return Savedata_ChkUniformFlag(r->uniform, kind);
}
int Savedata_ChkExistUniformEmblem(int team) {
    const TeamUniform* r = team_row(team);
    return r ? r->value : 0;
}

// Three flag families share the move id, with bases 500 apart at 2116, 2616 and 3116. Ids below
// kMoveMax keep the families from overlapping.
void Savedata_SetWazaEnableFlag(int move, bool on) { Savedata_SetFlag(move + 2116, on); }
bool Savedata_ChkWazaEnableFlag(int move) { return Savedata_ChkFlag(move + 2116); }
void Savedata_SetWazaZukanNotNewFlag(int move, bool on) { Savedata_SetFlag(move + 2616, on); }
bool Savedata_ChkWazaZukanNotNewFlag(int move) { return Savedata_ChkFlag(move + 2616); }
void Savedata_SetWazaGetFlag(int move, bool on) { Savedata_SetFlag(move + 3116, on); }
bool Savedata_ChkWazaGetFlag(int move) { return Savedata_ChkFlag(move + 3116); }

// Gives the flag number for an id, or -1 when it has none. The numbers lie in the range
// Savedata_SetWazaGetFlag uses: 3245 is also that of move 129.
int Savedata_GetSupporterFlag(int id) {
    static const s16 kTbl[][2] = {{195, 3256}, {196, 3255}, {197, 3257}, {198, 3254}, {199, 3261}, {200, 3248},
                                  {201, 3245}, {202, 3247}, {203, 3246}, {278, 3258}, {279, 3259}, {280, 3260},
                                  {281, 3249}, {282, 3250}, {406, 3251}, {407, 3252}, {408, 3253}};
    for (const auto& e : kTbl)
        if (e[0] == id) return e[1];
    return -1;
}
bool Savedata_IsEnableSupporter(int id) {
    int f = Savedata_GetSupporterFlag(id);
    return f >= 0 && Savedata_ChkFlag(f);
}

// ---- points and items --------------------------------------------------------------------------

void Savedata_SetVelkorPoint(long v) { usr().point = s32(std::min<long>(v, SAVEDATA_POINT_MAX)); }
// The cap matters when v is negative and the call adds points. Nothing holds the balance at zero,
// so a caller must check it before spending.
void Savedata_SubVelkorPoint(long v) { usr().point = s32(std::min<long>(long(usr().point) - v, SAVEDATA_POINT_MAX)); }
long Savedata_GetVelkorPoint() { return usr().point; }
void Savedata_SetItemNum(long item, long n) {
    if (item < 0 || item >= long(SAVEDATA_ITEMS)) return;
    // Only the upper end is capped before the count is narrowed to s8.
    usr().item[item] = s8(std::min<long>(n, SAVEDATA_ITEM_MAX));
}
long Savedata_GetItemNum(long item) { return item >= 0 && item < long(SAVEDATA_ITEMS) ? usr().item[item] : 0; }
bool Savedata_IsBSTGameMedal() { return usr().item[25] > 0; }
bool Savedata_IsOwnedMisanga() { return usr().item[26] > 0; }
bool Savedata_IsBouquet() { return usr().item[27] > 0; }

// ---- players and bonds -----------------------------------------------------------------------

SAVEDATA_PLAYER* Savedata_getPlayerData(int player) {
    return player >= 0 && player < int(SAVEDATA_PLAYERS) ? &usr().player[player] : nullptr;
}

// Numbers unordered pairs in a triangle, diagonal included, so (3, 5) and (5, 3) both give 3 + 5 *
// 6 / 2 = 18. Ids must already be in range; Savedata_getPlayeData_KizunaData checks them.
int Savedata_getPlayeData_KizunaIndex(int a, int b) {
    int lo = std::min(a, b), hi = std::max(a, b);
    return lo + hi * (hi + 1) / 2;
}

SAVEDATA_KIZUNA* Savedata_getPlayeData_KizunaData(int a, int b) {
    if (a < 0 || b < 0 || a >= int(SAVEDATA_PLAYERS) || b >= int(SAVEDATA_PLAYERS)) return nullptr;
    return &usr().kizuna[Savedata_getPlayeData_KizunaIndex(a, b)];
}

namespace {
// The second argument counts words here and halfwords in be16_at, so byte offsets are divided by 4
// or 2 first.
s32 be32_at(const u8* p, int word) { return s32(get_be32(p + 4 * word)); }
s16 be16_at(const u8* p, int half) { return s16(get_be16(p + 2 * half)); }

// The players a bond of `player` counts for: the user's variants of the character, or himself.
int expand(int player, bool same, int* out) {
    // Two forms of one character (same) keep the bond to exactly those two. Otherwise the list id,
    // less 10000, picks a 24-byte row: list 10003 reads row 3 at byte 72.
    int list = GetPLYIDToListID(player, 2);
    if (list >= 1 && !same && g_SvMaster.list_tbl && list - 10000 >= 0 && list - 10000 < g_SvMaster.list_num) {
        const u8* row = g_SvMaster.list_tbl + (list - 10000) * 24;
        int n = 0;
        // Words 1 to 5 are the variants and a zero ends them, so out needs room for five. Variants
        // without the kind 2 flag are left out; the result can be 0, and then no bond is raised.
        for (int i = 1; i <= 5 && be32_at(row, i) != 0; i++) {
            const s32 id = be32_at(row, i);
            if (id > 0 && id < int(SAVEDATA_PLAYERS) && Savedata_ChkPlayerFlag(id, 2)) out[n++] = id;
        }
        return n;
    }
    out[0] = player;
    return 1;
}

constexpr int kSide0Players = 16;  // the first definitions of side 0's list
constexpr int kPlayerDefBytes = 328;

bool in_side0(int id) {
    if (!g_SvMaster.side0) return false;
    // There is no count for this list, so a non-null side0 must point to at least 16 definitions.
    // The player id is the first word of each.
    for (int i = 0; i < kSide0Players; i++)
        if (be32_at(g_SvMaster.side0 + i * kPlayerDefBytes, 0) == id) return true;
    return false;
}

// Marks both players when a bond reaches 50, 75 or 100 and both are among side 0's first 16. A
// group is 48 bytes, six entries of four halfwords; the level picks halfword 1, 2 or 3, and one
// positive value is enough.
void special_check(int p, int q, int level, u32* special) {
    if (!in_side0(p) || !in_side0(q) || !g_SvMaster.special_group_of || !g_SvMaster.special_groups) return;
    if (p >= g_SvMaster.special_group_of_num) return;
    int col = level == 50 ? 1 : level == 75 ? 2 : 3;
    int g = g_SvMaster.special_group_of[p];
    if (g >= g_SvMaster.special_group_num) return;
    const u8* grp = g_SvMaster.special_groups + g * 48;
    for (int e = 0; e < 6; e++)
        if (be16_at(grp, e * 4 + col) > 0) {
            set_bit(special, p);
            set_bit(special, q);
            return;
        }
}
} // namespace

void Savedata_SetMaster() {
    SAVEDATA_MASTER& m = g_SvMaster;
    // These are borrowed pointers into tables app_wk knows, so this must run again if those tables
    // move. A count is forced to 0 when its table is null, so loops bounded by the count stay out
    // of it.
    m = SAVEDATA_MASTER{};
    m.kizuna_level = app_wk.kizuna_level;
    m.kizuna_level_num = app_wk.kizuna_level ? app_wk.kizuna_level_num : 0;
    m.side0 = app_wk.plydef_list[0];
    m.special_group_of = app_wk.kizuna_row;
    m.special_group_of_num = app_wk.kizuna_row ? app_wk.kizuna_row_num : 0;
    m.special_groups = app_wk.kizuna_paramup;
    m.special_group_num = app_wk.kizuna_paramup ? app_wk.kizuna_paramup_num : 0;
    m.list_tbl = app_wk.chara_list[2];
    m.list_num = app_wk.chara_list[2] ? app_wk.chara_list_num[2] : 0;
    m.wazadef = app_wk.waza_tbl2;
    m.wazadef_num = app_wk.waza_tbl2 ? app_wk.waza_tbl2_num : 0;
    m.awake_tbl = app_wk.waza_awake_tbl;
    m.awake_num = app_wk.waza_awake_tbl ? app_wk.waza_awake_num : 0;
}

// Adds points to the bond of every pair of owned variants of the two characters and raises levels
// as far as the total allows. The optional bit sets collect players; bits are added and not
// cleared, so one set can gather several calls.
void Savedata_AddKizuna(int a, int b, int points, u32* levelUp, u32* special) {
    if (a < 0 || b < 0 || a >= int(SAVEDATA_PLAYERS) || b >= int(SAVEDATA_PLAYERS)) return;
    bool same = ChkPlyIDIsSame(a, b, 2) != 0;
    int la[5], lb[5];
    int na = expand(a, same, la), nb = expand(b, same, lb);
    for (int i = 0; i < na; i++)
        for (int j = 0; j < nb; j++) {
            int p = la[i], q = lb[j];
            SAVEDATA_KIZUNA* e = Savedata_getPlayeData_KizunaData(p, q);
            // A finished bond takes no more points.
            if (e->level >= 100) continue;
            int c = GetPlayersCompatibility(p, q);
            // Compatibility picks the threshold column: 0 for none, 1 for positive, 2 for
            // negative.
            int col = c == 0 ? 0 : c >= 1 ? 1 : 2;
            // Points are a running total that level-ups do not reset. The cap also keeps them
            // within s16.
            int m = std::min(int(e->point) + points, 7000);
            int L = e->level, start = L;
            while (L < 100 && g_SvMaster.kizuna_level) {
                // a level beyond the table cannot be reached
                const int row = std::max(L, 1);
                if (row >= g_SvMaster.kizuna_level_num) break;
                if (m < be16_at(g_SvMaster.kizuna_level + row * 6, col)) break;
                L++;
                if (special && (L == 50 || L == 75 || L == 100)) special_check(p, q, L, special);
            }
            if (L > start && levelUp) {
                set_bit(levelUp, p);
                set_bit(levelUp, q);
            }
            e->point = s16(m);
            e->level = s16(L);
        }
}

// Gives x entries mark 1 and y entries mark 2, then writes the marks to the two low flag bits.
// Marks follow list position, not player id, and count must not exceed SAVEDATA_PLAYERS.
void Savedata_ChangePlayerConditionSub(const s16* list, int count, int x, int y) {
    if (count <= 0) return;
    u8 mark[SAVEDATA_PLAYERS] = {};
    auto draw = [&](int times, u8 m) {
        for (int t = 0; t < times; t++) {
            int start = klvRndi(0, count - 1), pos = start;
            // A taken position moves the draw on to the next free one, wrapping at the end. If all
            // are taken the search returns to its start and that mark is overwritten: five players
            // with x = 4 and y = 3 use up the last free place, then replace two marks.
            while (mark[pos]) {
                pos = (pos + 1) % count;
                if (pos == start) break;
            }
            mark[pos] = m;
        }
    };
    draw(x, 1);
    draw(y, 2);
    for (int i = 0; i < count; i++) {
        SAVEDATA_PLAYER* p = Savedata_getPlayerData(list[i]);
        // Unmarked players get 0, which clears an earlier condition; the other flag bits stay.
        if (p) p->flag = (p->flag & ~3u) | mark[i];
    }
}

void Savedata_ChangePlayerCondition() {
    bool eligible[SAVEDATA_PLAYERS] = {};
    // Candidates outside the team must be open to scouting and have the kind 0 flag. Players in
    // neither list keep their old condition.
    for (u32 id = 0; id < SAVEDATA_PLAYERS; id++) eligible[id] = ChkPlyIDEnableScout(int(id)) && Savedata_ChkPlayerFlag(int(id), 0);
    s16 a[16], b[SAVEDATA_PLAYERS];
    int na = 0, nb = 0;
    for (const auto& m : usr().team.member) {
        u32 id = m.player;
        if (id > 0 && id < SAVEDATA_PLAYERS) {
            a[na++] = s16(id);
            // A team member is drawn with the team and must not be drawn again with the rest.
            eligible[id] = false;
        }
    }
    for (u32 id = 0; id < SAVEDATA_PLAYERS; id++)
        if (eligible[id]) b[nb++] = s16(id);
    int xa = klvRndi(3, 9), ya = klvRndi(2, 4);
    Savedata_ChangePlayerConditionSub(a, na, xa, ya);
    // The rest are drawn by percentage: 50 players give 10 to 24 of the first mark and 5 to 14 of
    // the second. The upper limits add up to 78%, so these draws do not run out of free places.
    int xb = klvRndi(nb * 20 / 100, nb * 49 / 100), yb = klvRndi(nb * 10 / 100, nb * 29 / 100);
    Savedata_ChangePlayerConditionSub(b, nb, xb, yb);
}

void Savedata_SetWazaEnableFlag_PlyID(int player) {
    if (player < 0 || player >= int(SAVEDATA_PLAYERS)) return;
    auto& set = usr().wazaset[player];
    for (int i = 0; i < 16; i++) {
        // Zero or negative entries are written back as 0, so this call also tidies the stored move
        // set.
        if (set[i] > 0) Savedata_SetWazaEnableFlag(set[i], true);
        else set[i] = 0;
    }
    if (set[16] != 0) Savedata_SetWazaEnableFlag(set[16], true);
    if (usr().player[player].waza_ex[0] != 0) Savedata_SetWazaEnableFlag(usr().player[player].waza_ex[0], true);
    // Move definitions are 140-byte rows and row 0 is skipped. A row counts when its halfword at
    // byte 132 is not 0 and the player is among the ten ids from byte 26.
    for (int i = 1; i < g_SvMaster.wazadef_num && g_SvMaster.wazadef; i++) {
        const u8* def = g_SvMaster.wazadef + i * 140;
        if (be16_at(def, 132 / 2) == 0) continue;
        for (int k = 0; k < 10; k++) {
            if (be16_at(def, 26 / 2 + k) == player) {
                Savedata_SetWazaEnableFlag(i, true);
                break;
            }
        }
    }
}

// True when some row for the move has a player with the needed flag bits and the user owns a form
// of that character. A row that fails does not end the search.
bool Savedata_ChkCorvalenWazaEnableFlag(int move) {
    if (!WAZIsCorvalen(move)) return false;
    for (int n = 0; const CORVALEN_DATA* r = GetCorvalenData(n); n++) {
        const int pl = r->base_id, kind = r->slot;
        if (r->corv_waza != move && r->corv_waza2 != move) continue;
        SAVEDATA_PLAYER* p = Savedata_getPlayerData(pl);
        if (!p) continue;
        // Every needed bit must be set: move 407 in slot kind 0 asks for 0x10 and 0x40 together,
        // 0x50.
        u32 need = (kind == 0 ? 0x10u : 0x20u) | (move == 407 ? 0x40u : 0u);
        if ((p->flag & need) != need) continue;
        s32 ids[5] = {};
        GetPLYIDToListIDTbl(ids, pl, 1);
        for (s32 id : ids)
            if (id > 0 && id < int(SAVEDATA_PLAYERS) && Savedata_ChkPlayerFlag(id, 2)) return true;
    }
    return false;
}

bool isWazaAwakeLevel(int level, int player, int move) {
    for (int n = 0; g_SvMaster.awake_tbl && n < g_SvMaster.awake_num; n++) {
        // A 68-byte row is 17 words: the player, eight moves open from level 1 and eight open from
        // level 3. Moves not listed for the player need level 2, as do players without a row; a
        // zero player ends the table.
        const u8* r = g_SvMaster.awake_tbl + n * 68;
        if (be32_at(r, 0) == 0) break;
        if (be32_at(r, 0) != player) continue;
        for (int i = 0; i < 8; i++) {
            if (be32_at(r, 1 + i) == move) return level >= 1;
            if (be32_at(r, 9 + i) == move) return level >= 3;
        }
        break;
    }
    return level >= 2;
}

// ---- other state -------------------------------------------------------------------------------

void Savedata_GetBonus(s8 mask, int slot) {
    SAVEDATA_USR* t;
    if (slot >= 4) t = &g_Savedata_Usr;
    else if (slot >= 0 && Savedata_IsSavedataUse(slot)) t = &g_Savedata.usr[slot];
    else return;
    // The mask is compared as a whole number, not bit by bit. Each block starts with the points,
    // followed by item and count pairs: mask 2 has points in word 1830 and its first pair in 1831
    // and 1832.
    int word = mask == 1 ? 1800 : mask == 2 ? 1830 : mask == 3 ? 1860 : -1;
    if (word < 0) return;
    t->point = s32(std::min<long>(long(t->point) + gparam(word), SAVEDATA_POINT_MAX));
    for (int i = 0; i < 100; i++) {
        s32 item = gparam(word + 1 + i * 2), n = gparam(word + 2 + i * 2);
        // A negative item ends the list. Beyond the parameter block gparam gives item 0 with count
        // 0, which adds nothing.
        if (item < 0 || item >= int(SAVEDATA_ITEMS)) break;
        t->item[item] = s8(std::min<long>(long(t->item[item]) + n, SAVEDATA_ITEM_MAX));
    }
}

void Savedata_SetNickname(const char* name, short face) {
    SAVEDATA_SYS& s = g_Savedata.sys;
    if (name) {
        s.online.nick_face = face;
        std::memset(s.online.nickname, 0, sizeof s.online.nickname);
        std::strncpy(s.online.nickname, name, sizeof s.online.nickname - 1);
        s.flag = s.flag | 1u;
    } else {
        // A null name clears the bit but leaves the stored nickname and face alone.
        s.flag = s.flag & ~1u;
    }
}

bool Savedata_IsCaravanMapClear(unsigned map) {
    unsigned b = map % 64;
    // Only the low six bits' worth of the map number counts, and eight maps have a bit: 67 becomes
    // 3, while 72 becomes 8 and is never clear.
    return b < 8 && (usr().work_67788.map_clear >> b & 1);
}
void Savedata_SetCaravanMapClear(unsigned map) {
    unsigned b = map % 64;
    if (b < 8) usr().work_67788.map_clear = u8(usr().work_67788.map_clear | 1u << b);
}

void Savedata_InitFlagSaveData(SV_TEAM_INFO& team) {
    for (const auto& m : team.member) {
        u32 id = m.player;
        if (id == 0 || id >= SAVEDATA_PLAYERS) continue;
        // These two are the kind 0 and kind 1 flags written by number. Kind 2 goes through
        // Savedata_SetPlayerFlag because that also enables the player's moves.
        Savedata_SetFlag(int(id) + 103, true);
        Savedata_SetFlag(int(id) + 416 + 103, true);
        Savedata_SetPlayerFlag(int(id), 2, true);
        usr().player[id].flag = usr().player[id].flag | 0x4;
    }
    for (int f = 50; f <= 72; f++)
        if (f != 67) Savedata_SetFlag(f, true);
    // Team 14 maps to uniform 13, so this sets flag 1925 + 13 = 1938.
    Savedata_SetUniformFlagFromTeamID(14, 2, true);
    for (int f = 82; f <= 102; f++)
        if (f != 100) Savedata_SetFlag(f, true);
    // Word 101 starts at flag 3232, so the mask sets 3249, 3250 and 3258 to 3260: in
    // Savedata_GetSupporterFlag these belong to ids 281, 282 and 278 to 280.
    usr().flags[101] = usr().flags[101] | 0x1C060000u;
}

// ---- autosave ----------------------------------------------------------------------------------

namespace {
bool g_snapshotStale = false;  // the last autosave failed: the next request writes again
}

// The snapshot is taken when a save is requested, so after a failure it already equals the record.
// Without this mark the next request would find no change and skip the write.
void Savedata_MarkAutosaveFailed() { g_snapshotStale = true; }

void Savedata_ReqAutosave() {
    if (app_wk.flag & 0x8000) return;
    if (!(app_wk.flag & 0x4000)) {
        cprintf("*** Cancel Autosave because NotEnable Autosave ***\n");
        return;
    }
    u32 h = usr().play_hour, un = usr().play_unit;
    u32 th = g_Savedata_Tmp.play_hour, tu = g_Savedata_Tmp.play_unit;
    // Play time keeps advancing, so it is zeroed in both copies for the byte comparison and
    // restored below before any return. Play time alone therefore does not cause a save.
    usr().play_hour = 0;
    usr().play_unit = 0;
    g_Savedata_Tmp.play_hour = 0;
    g_Savedata_Tmp.play_unit = 0;
    bool same = std::memcmp(&g_Savedata_Usr, &g_Savedata_Tmp, sizeof g_Savedata_Usr) == 0 &&
                std::memcmp(&g_Savedata.sys, &g_Savedata_Systmp, sizeof g_Savedata_Systmp) == 0;
    usr().play_hour = h;
    usr().play_unit = un;
    g_Savedata_Tmp.play_hour = th;
    g_Savedata_Tmp.play_unit = tu;
    if (same && !g_snapshotStale) return;
    g_snapshotStale = false;
    std::memcpy(&g_Savedata_Tmp, &g_Savedata_Usr, sizeof g_Savedata_Tmp);
    std::memcpy(&g_Savedata_Systmp, &g_Savedata.sys, sizeof g_Savedata_Systmp);
    app_wk.flag |= 0x10000;
}

void Savedata_ExecAutosave() {
    // A pending request is dropped if saving has been disabled since it was raised.
    if ((app_wk.flag & 0x10000) && ((app_wk.flag & 0x8000) || !(app_wk.flag & 0x4000))) app_wk.flag &= ~0x10000u;
    if (app_wk.flag & 0x4000) SAVETASK::Exec();
    u32 units = usr().play_unit + u32(klvwk.frame_step);
    u32 hours = usr().play_hour;
    // Exactly one full hour is not carried until the next step. At 999 hours both values stay at
    // their limits. One hour at most is carried per call, so frame_step must stay below an hour.
    if (units > SAVEDATA_PLAYTIME_HOUR) {
        if (hours < 999) {
            hours++;
            units -= SAVEDATA_PLAYTIME_HOUR;
        } else {
            hours = 999;
            units = SAVEDATA_PLAYTIME_HOUR;
        }
    }
    usr().play_unit = units;
    usr().play_hour = hours;
}

int Savedata_IsAutosaveExec() { return (app_wk.flag & 0x2000) && SAVETASK::IsSaving() ? 1 : 0; }

void Savedata_SetRoomToRIM(SAVEDATA_RIM* rim) { SetRimData(rim, -1); }
