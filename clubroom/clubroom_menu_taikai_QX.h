// The tournament menu (nine rallies on a carousel of cups) and the rally record's constants.
#pragma once
#include "platform/types.h"

namespace NSClubroomMenu {

// The rally record's flags.
enum : u16 { RALLY_ENDED = 0x1, RALLY_VICTORY = 0x2, RALLY_SUSPENDED = 0x4, RALLY_EASY = 0x8, RALLY_KEPT = 0xFF00 };
constexpr int RALLY_RANKS = 9;
constexpr int RALLY_TROPHY_FLAG = 2002;  // + rank: the rank's trophy won
constexpr int RALLY_TABLE_DC = 40093;
constexpr u32 RALLY_GAME_SIZE = 16;      // a game record: team, second value, raw level, parameter level

// The rally table's records (section 0 of its container), checked to lie in the block.
const u8* RallyTable_Check(const void* blk, u32 size, u32* count);
// A rank outside 0-8 reads as no rally: the ended and suspended flags are cleared. False then.
bool RallyIsSane();

}  // namespace NSClubroomMenu

class cTASK;
class cPopup;
struct stClubroomComment;
struct SSAL_PARTS;
struct SSAL_USER_DATA;
struct PRIM_SPR;

namespace NSClubroomMenu {

// The tournament menu's top: the carousel of the nine rallies, the visit's steps, the start,
// resumption or giving up of a rally and the trophy presentation.
class CClubroomMenuTaikaiTop {
public:
    static const s16 m_sRallyTable[RALLY_RANKS * 3];
    static const char* const m_szRallyStartMess[RALLY_RANKS];
    static const char* const m_szRallyRestartMess[RALLY_RANKS];
    static constexpr int kGroupStart[3] = {24, 44, 64};

    // The rank shown at carousel position n (1-5) around the centred rank c.
    static int PositionRank(int n, int c);

    u8 m_active = 0;
    cTASK* m_task = nullptr;
    const u8* m_table = nullptr;  // the rally table's records
    u32 m_tableNum = 0;
    s16 m_cursor = -1, m_game = 0, m_suspended = -1, m_suspendedGame = 0;
    s16 m_firstNew = 0;            // name text of the first newly opened rally (0 none)
    u8 m_anyOpen = 0, m_refresh = 0;
    s8 m_emblemTeam[RALLY_RANKS][3] = {};  // the cup emblems' teams (0 locked, -1 not known)
    s8 m_trophyShown = -1;         // the centre icon's trophy rank (-1 none)
    u8 m_turning = 0;              // the carousel turns this frame
    const char* m_comment = nullptr;
    s32 m_notice = 0;              // the open notice's message
    cPopup* m_popup = nullptr;     // the open question (owned)

    void Load();
    void Init();
    // Turns the carousel by the pad words; 1 when it turned.
    int HitCheck(u32 pad);
    // Starts the decided rank's rally (or resumes the suspended one): the manager's next mode (50).
    int GoToGame();
    bool Open(int rank) const;
    // The team of a rank's game as the panel shows it (rank 8: the suspended rally's draws).
    int GameTeam(int rank, int game) const;
    const char* RankLabel(int rank) const;
    void Jump(const char* label);
    s32 TableTeam(int index) const;

    static void AlgoLoop(int phase, void* self);
    static void AlgoBack(int phase, void* self);
    static void AlgoIn(int phase, void* self);
    static void Algo1st(int phase, void* self);
    static void AlgoNew(int phase, void* self);
    static void AlgoRestart(int phase, void* self);
    static void AlgoVictory(int phase, void* self);
    static void AlgoWin(int phase, void* self);
    static void AlgoLose(int phase, void* self);
    static void AlgoWait(int phase, void* self);
    static void AlgoTrophyIn(int phase, void* self);
    static void Algo9thOpen(int phase, void* self);
    static void AlgoDecide(int phase, void* self);
    static void AlgoConfirmStart(int phase, void* self);
    static void AlgoConfirmRetire(int phase, void* self);
    static void AlgoNotBeginner(int phase, void* self);
    static void AlgoToBeginner(int phase, void* self);
    static void AlgoFromBeginner(int phase, void* self);
    static void AlgoStartVoice(int phase, void* self);
    static void AlgoOut(int phase, void* self);

    static void AlgoArrowL(int phase, void* self);
    static void AlgoArrowR(int phase, void* self);

    stClubroomComment* m_commentWin = nullptr;  // not owned
    s16 m_ot = 0, m_ot2 = 0;
    bool m_sprites = false;  // the carousel's sprites are loaded (LoadSprites)
    s8 m_centreAlpha = -1;   // the centre cup's alpha byte (-1 leaves the parts' own)
    void OnDraw();
    void OnExec();

    // The carousel's sprite files, cut tables and layout; FreeSprites undoes it.
    void LoadSprites();
    static void FreeSprites();
    // The top's parts: cup places (kind 4), the centre plate (5), its alpha (6), the second arrows (7).
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha, PRIM_SPR* prim);
    // Cup position n (1-5) at (x, y): its icon takes the rank there with that rank's emblems.
    void SetEmblemOffset(int n, int x, int y, int alpha);
    // The opponent's emblem of the cursor rank's shown game, loaded into its texture slot.
    void LoadEmblem();
    // The information panel (layout 30282) of the cursor rank's shown game.
    void DrawTeamInfo();
    void ShowSprites();
};

// The tournament menu's part of the room menu layer.
struct ClubroomMenuTaikai {
    s16 ot = 0, ot2 = 0;
    CClubroomMenuTaikaiTop* top = nullptr;
    void init(short ot, short ot2);
    void regist();
    void term();
};
ClubroomMenuTaikai& TaikaiPart();

}  // namespace NSClubroomMenu
