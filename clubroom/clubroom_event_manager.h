// The club room's event data (container 40089: actions, character positions, command scripts,
// held items, initial teams, tuning values) and its event state, which lives between programs and
// tells the next visit of the room what happened elsewhere; plus the room's fields of the save.
#pragma once
#include "platform/endian.h"
#include "platform/os/os.h"
#include "platform/types.h"

struct SV_TEAM_INFO;
struct SV_ROOM_SYUGYO;

enum BST_STARTUP {
    BST_STARTUP_NONE = -2,
    BST_STARTUP_DEBUG = -1,
    BST_STARTUP_0 = 0,  // the tournament child menu
    BST_STARTUP_1 = 1,  // the match child menu
    BST_STARTUP_2 = 2,  // the special training
    BST_STARTUP_3 = 3,  // the training journey
    BST_STARTUP_4 = 4,  // the item box introduction
    BST_STARTUP_5 = 5,  // the signboard introduction
    BST_STARTUP_6 = 6,  // the rival challenge
    BST_STARTUP_7 = 7,  // saving
};
enum EVE_TEAM_PARM { EVE_TEAM_RESULT, EVE_TEAM_POSSESSION, EVE_TEAM_GOALS, EVE_TEAM_CONCEDED,
                     EVE_TEAM_FREEKICK, EVE_TEAM_CORNER, EVE_TEAM_OFFSIDE, EVE_TEAM_FOUL, EVE_TEAM_PARM_NUM };

// Records of container 40089 (big-endian, read in place).
struct stRoomAction {
    be<s32> anm, next, pick, end_mode, loops, loops_rnd, time_rnd, face, facial, head, emote, emote_keep, w48;
    be<s32> item[2];  // held-item kinds, left and right hand (-1 none)
    be<s32> item_anm;
};
struct stRoomCharAct {
    be<s32> who, pos_type;
    be<s32> variant[3][4];  // three candidate actions, then the selector
};
struct stRoomIdx {
    be<s32> first, count;
};
struct stRoomCharPos {
    be<s32> order, chance, type, node, facing, pair_node, pair_facing, script[2];
};
struct stRoomTokkunPos {
    be<s32> node, act, facing, act_2000, facing_2000, selector;
};
struct stRoomCmdIdx {
    be<s32> start, size;  // start in 16-bit units, size in bytes
};
struct stRoomInitTeamMember {
    be<s32> head[3];  // team word, coach, manager
    struct {
        be<s32> id, number, word, flags;
    } member[16];
};
static_assert(sizeof(stRoomAction) == 64 && sizeof(stRoomCharAct) == 56 && sizeof(stRoomCharPos) == 36 &&
              sizeof(stRoomTokkunPos) == 24 && sizeof(stRoomInitTeamMember) == 268);

class ClubroomEventManager {
public:
    // A placement slot: the place (a CharPosTbl index, or a TokkunPosTbl row in mode 2), the
    // partner's slot and the mode (0 alone or first of a pair, 1 second, 2 special training).
    struct Slot {
        s32 pos, partner, mode;
    };
    enum {
        TBL_ACT, TBL_CHARACT, TBL_CHARACT_IDX, TBL_CHARPOS, TBL_CHARPOS_IDX, TBL_TOKKUNPOS, TBL_CMD_DATA,
        TBL_CMD_IDX, TBL_PAIRCHAR, TBL_JOINTITEM, TBL_INITTEAM, TBL_ROOMPARAM, TBL_NUM
    };
    static constexpr int ACTION_MAX = 655;  // action ids lie below
    static constexpr int POSSET_NUM = 27, CHARKIND_NUM = 4, TOKKUN_TYPES = 9, JOINTITEM_KINDS = 11;
    static constexpr int NODE_MAX = 100, ROOMPARAM_NUM = 140;
    static constexpr int SLOTS = 18, MEMBERS = 16, PLAYER_PARMS = 7, SYUGYO_SLOTS = 5;

    // Event data.
    static void loadResData();
    static void releaseResData();
    static bool isResData() { return s_evtmgr.table[TBL_ROOMPARAM] != nullptr; }
    static const stRoomAction* getActTbl(int action);
    static const stRoomCharPos* getCharPosTbl(int i);
    static const stRoomIdx* getCharPosIdxTbl(int set);
    static const u8* getJointItemDataTbl(int item);
    static const be<s32>* getRoomParamTop();
    static int getRoomParam(int i);
    static int getActionCommandIdxTblMax();
    static const be<s16>* getActionCommandData(int script);
    static int getActionCommandDataSize(int script);
    // The command opcodes of the scripts and their sizes in bytes (0 for any other opcode).
    enum { CMD_LOOP, CMD_LINK, CMD_SET, CMD_STAY, CMD_MOVE_TO_POINT, CMD_TURN, CMD_NUM };
    static int getCommandSize(int op);
    static int getTableCount(int table) { return s_evtmgr.count[table]; }
    static const u8* getTable(int table) { return s_evtmgr.table[table]; }

    // Room, season and start-up.
    static int getMapLabel();
    static int getRoomType();
    static void setRoomType(int type);
    static void changeRoomType();
    static int getSeason();
    static void setSeason(int season);
    static void setStartMapType(int type);
    static int getStartMapType();
    static void resetStartMapType();
    static void setBstStartUpMode(BST_STARTUP mode);
    static BST_STARTUP getBstStartUpMode();
    static void resetBstStartUpMode();

    // Event flags and parameters.
    static void initEventFlag();
    static void setEventFlag(int bits);
    static void clrEventFlag(int bits);
    static bool isEventFlag(int bits);
    static void setEventTeamParam(EVE_TEAM_PARM p, int value);
    static int getEventTeamParam(EVE_TEAM_PARM p);
    static int getEventPlayerParam(int slot, int p);
    static void setEventPlayerParam(int slot, int p, int value);
    // Counts a club-room event of a player (the match's special moves and conceded goals); only in
    // the room's own matches (game modes 4, 5 and 7).
    static void addEventPlayerParamFromID(int ply_id, int p);
    static void initEventPlayerParam();
    static void resetEventParamAll();
    static void resetPossetParam();
    static void setTokkunType(int type);
    static int getTokkunType();
    static void setTokkunPlayerID(int k, int id);
    static int getTokkunPlayerID(int k);
    static void setTrophyClass(int trophy, int value);
    static int getTrophyClass(int trophy);

    // Placement: the position set of a visit, who stands at which place of it and what he does there.
    static void checkSpecialPossetFromParam();
    static int makePossetNo(int mapType, int roomType);
    // Members left over when a pass places nobody stay unplaced.
    static void makePossetData(int set, bool debug);
    static void resetPossetPlayerFlag();
    // A slot without a matching action choice takes action -1 (the manager's 0) and no script.
    static void settingCharPossetData(int slot, int variant, int* action, int* node, int* facing, int* selector, int* script);
    static int getPosActNameMsg(int slot, int* name, int* partner);
    static bool isPairPosAct(int type) { return type >= 27 && type <= 29; }
    static bool isUseEventItem(int set);
    static const char* getChpossetName(int set);
    static const Slot* getPossetSlot(int slot) { return slot >= 0 && slot < SLOTS ? &s_evtmgr.slot[slot] : nullptr; }

    // Team data.
    static void keepSaveData();
    static bool isSaveDataPlayerIDChangeAll();
    static void initTeamInfoFromData(SV_TEAM_INFO* info, const stRoomInitTeamMember* src);
    static int FillSpaceTeamData(SV_TEAM_INFO* info);
    static void InitFavoriteData();
    // Initial team i (null outside the table or without the event data).
    static const stRoomInitTeamMember* getInitTeam(int i);

    // Away trainings.
    static void setSyugyo(int slot, int hours, int minutes);
    static void updateSyugyoState();
    static void getSyugyoRestTime(const SV_ROOM_SYUGYO* slot, int* hours, int* minutes);
    static void correctSyugyoDisableTime();
    static void resetSyugyo(int slot);
    static void resetSyugyoAll();
    static void addSyugyoExpBonusCount(int slot, int kind);
    static bool isSyugyoLeaveState(int state);
    // The console clock the away trainings read (tests put a clock of their own here).
    static OSTime (*s_clock)();

    // Debug.
    static void setDbgIn(bool on);
    static bool isDbgIn();
    static void setDbgPossetNo(int set);
    static int getDbgPossetNo();
    static int* getForceActPlayer();
    static int* getForceActKantoku();
    static int* getForceActManager();
    static int getForceCharRotationDeg();
    static void setForceCharRotationDeg(int deg);
    static void setDbgTableOnObject(int v);
    static int getDbgTableOnObject();
    static int getDbgCharPosDataPosIdx(int slot);
    static int getDbgCharPosDataMode(int slot);
    static void setDbgCharPosData(int slot, int posIdx, int mode);
    static void setDbgBSTType(int v);
    static int getDbgBSTType();
    static void setDbgSSNType(int v);
    static int getDbgSSNType();
    static void setDbgTokkunType(int v);
    static int getDbgTokkunType();

    static void initialize();

    struct Record {
        Slot slot[SLOTS];
        s32 startup;
        s32 start_map;
        u16 flags;
        s32 team_parm[EVE_TEAM_PARM_NUM];
        s32 player_parm[MEMBERS][PLAYER_PARMS];
        s32 tokkun_type, tokkun_id[4];
        u8 dbg_in;
        s32 dbg_posset, force_act[3], force_deg, dbg_table_on;
        Slot dbg_slot[MEMBERS];
        s32 dbg_bst, dbg_season, dbg_tokkun;
        s32 count[TBL_NUM];
        const u8* table[TBL_NUM];
    };
    static Record s_evtmgr;
    static const s32 s_mapLabel[2][4];
};

// Checks a relocated container 40089 of `size` bytes: the twelve tables inside the block and every
// action, script, node and set number they hold in range; fatal naming the container otherwise.
void ClubroomEventData_Check(const void* blk, u32 size);
