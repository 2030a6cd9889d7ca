// A player's special moves as the menus show them: the moves he may use sorted by category and
// level, the chosen move of each of the nine slots (read from and written to the user's save
// data), the fusion forms with their faces; and the move names of container 40005.
#pragma once
#include "platform/endian.h"
#include "platform/types.h"

struct PLAYER_DEF;

// Move names: loaded by the menus that show moves and released by them. The table holds the
// names' 32-bit addresses inside container 40005.
extern const be<u32>* pWazaStr;
extern s32 nWazaStr;
void loadWazaStr();
void relWazaStr();
// The name of move text `index`; "" when the names are not loaded or the index lies outside them.
const char* getWazaStr(int index);
// Points the names at a relocated container 40005 of `size` bytes; a broken block is fatal.
void setWazaStr(const u8* blk, u32 size);

constexpr int HISSATSU_CATEGORIES = 4;
constexpr int HISSATSU_LEVELS = 4;
constexpr int HISSATSU_CELL_MAX = 16;
constexpr int HISSATSU_MOVE_LAST = 476;  // the highest move id the lists scan
constexpr int HISSATSU_SLOTS = 9;

// The nine cells a move can be chosen for and the save entry each keeps.
struct HissatsuSlot {
    s8 category, level, entry;
};
extern const HissatsuSlot g_HissatsuSlot[HISSATSU_SLOTS];

// A move's level inside its category (0..3), -1 when the move has none.
int Hissatsu_GetLevel(int move);

struct stHissatsuWazaList {
    s16 num[HISSATSU_CATEGORIES][HISSATSU_LEVELS];
    s16 id[HISSATSU_CATEGORIES][HISSATSU_LEVELS][HISSATSU_CELL_MAX];

    void genWazalist(int playerId, bool useSave, bool fusion);
    void genWazalistForScout(int playerId, bool useSave, bool fusion);
};

struct stHissatsuWazaData : stHissatsuWazaList {
    PLAYER_DEF* def;
    s32 set[HISSATSU_CATEGORIES][HISSATSU_LEVELS];
    s32 setView[HISSATSU_CATEGORIES][HISSATSU_LEVELS];
    s32 tp, tpMaxShown;
    s32 tpCap;
    s32 element;
    s32 position;
    s32 playerId;
    s32 partnerId;
    s32 facePage;
    s32 formPage[3];
    s32 iconKind;
    u8 useSave;
    u8 scout;
    u8 faceReq;
    u8 faceLoading;
    s32 awakeLevel;

    void init(PLAYER_DEF* def, bool useSave);
    void initForScout(PLAYER_DEF* def);
    void setFromSaveData();
    void writeSaveData();
    void dbgSet();
    int acceptCTrance();
    void createWazList();
    void registCorvFaceTex();

private:
    void initCommon(PLAYER_DEF* def);
    void initForm();
};
