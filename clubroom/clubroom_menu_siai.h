// The club room's friendly matches: the match result bookkeeping, the board of opponents, and the
// steps the tournament menu shares with it at the whiteboard.
#pragma once
#include "platform/types.h"

struct stClubroomComment;

namespace NSClubroomMenu {

// What the last match left per side and slot: bit 0 took part, and the goals scored.
struct MATCH_TALLY {
    s32 took_part;
    s32 goals;
};
const MATCH_TALLY& MatchTally(int side, int slot);
// The manager's voice before a match (-1: he has none).
int StartVoice(int manager);
// A comment step's line has rested (or there is none to show): the step may end.
bool CommentRested(const stClubroomComment* c);
// The medal grade of a win at a computer level (0-2) by a goal margin: 1, 2, 3, or 4 at level 2 by
// three goals or more.
int MedalGrade(int level, int margin);

}  // namespace NSClubroomMenu

class cTASK;
struct stClubroomComment;

namespace NSClubroomMenu {

// The friendly-match board's top: the 24 opponents, the visit's steps, the unlock notices after a
// win, the level and beginner course, and the start of a match.
class CClubroomMenuGameTop {
public:
    static constexpr int kBoard = 24, kColumns = 8;
    static const s16 m_sTeamTable[kBoard];
    static const char* const m_szTeamMess[kBoard];
    static const s8 m_sTeamLevels[kBoard];
    static const s16 m_sMedalModel[5];

    // An announcement queue: ids with a read position.
    struct Queue {
        s16 id[3] = {};
        s8 num = 0, pos = 0;
        void clear() { num = pos = 0; }
        void push(int v) {
            if (num < 3) id[num++] = s16(v);
        }
        int next() { return pos < num ? id[pos++] : 0; }
    };
    // Wins, losses and draws as the board shows them: wins and losses at most 999, draws the rest
    // of the games within 0-999.
    struct Shown {
        int games, wins, losses, draws;
    };
    static Shown ShownRecord(int team);
    // One step of the medal's spin: the speed slows by 4% down to 1 degree; the angle stops at 0.
    static void MedalSpin(f32* angle, f32* speed, f32 factor);

    u8 m_active = 0;
    cTASK* m_task = nullptr;
    stClubroomComment* m_commentWin = nullptr;  // not owned
    s16 m_ot = 0, m_ot2 = 0;
    u8 m_medalWindow = 0;
    s16 m_cursor = -1;
    s8 m_level = 0;
    s16 m_scoutMess = 2378;
    Queue m_manager, m_kantoku, m_jersey, m_stadium;
    u8 m_levelOpen = 0, m_medal = 0, m_anySelectable = 0;
    s16 m_team[kBoard] = {};  // the team shown at each position (0 not selectable)
    const char* m_comment = nullptr;  // the last label the comment jumped to
    s32 m_notice[2] = {};             // the open notice's two lines (message ids)
    s32 m_noticeArg = 0;              // the name id the first line is formatted with
    f32 m_spinAngle = 0, m_spinSpeed = 0;
    f32 m_medalPos[2] = {};  // where on screen the medal is placed (pixels)
    bool m_medalModel = false;

    void Load();
    void Init();
    void OnExec();
    void OnDraw();
    void CheckScount();
    // The medal of the cursor opponent's best grade, small and translucent in front of the camera
    // at the kept screen position, facing the camera; its spin starts at a sixth of a turn a frame.
    void MedalInit();
    // One spin step of the placed medal, which turns with it.
    void MedalTurn(f32 factor);
    // Moves the cursor by the pad words (fresh presses wrap, repeats stop at the edges); 1 when it
    // moved.
    int HitCheck(u32 fresh, u32 repeat);
    // Records the match to start in the save and match setting; the manager's next mode (51).
    int GoToGame();
    bool Selectable(int pos) const { return pos >= 0 && pos < kBoard && m_team[pos] != 0; }
    void Jump(const char* label);

    static void AlgoLoop(int phase, void* self);
    static void AlgoBack(int phase, void* self);
    static void AlgoIn(int phase, void* self);
    static void Algo1st(int phase, void* self);
    static void AlgoWin(int phase, void* self);
    static void AlgoLose(int phase, void* self);
    static void AlgoDraw(int phase, void* self);
    static void AlgoLevelSelectOpen(int phase, void* self);
    static void AlgoNewTeam(int phase, void* self);
    static void AlgoMedalWait(int phase, void* self);
    static void AlgoMedalGet(int phase, void* self);
    static void AlgoMedalGetWait(int phase, void* self);
    static void AlgoWait(int phase, void* self);
    static void AlgoManager(int phase, void* self);
    static void AlgoKantoku(int phase, void* self);
    static void AlgoJersy(int phase, void* self);
    static void AlgoStadium(int phase, void* self);
    static void AlgoScout(int phase, void* self);
    static void AlgoDecideTeam(int phase, void* self);
    static void AlgoConfirmStart(int phase, void* self);
    static void AlgoLevelSelect(int phase, void* self);
    static void AlgoMedalIn(int phase, void* self);
    static void AlgoToBeginner(int phase, void* self);
    static void AlgoFromBeginner(int phase, void* self);
    static void AlgoStartVoice(int phase, void* self);
    static void AlgoOut(int phase, void* self);
};

}  // namespace NSClubroomMenu

namespace UtilityKit {
struct CModeSwitch;
}
struct stClubroomComment;

namespace NSClubroomMenu {

// A child menu a host hosts at the whiteboard (the manager: the tournament, the friendly match;
// the coach: the training journey): he stands at the board doing `action`, raised by the room
// parameter heightParam + his supporter index, the menu runs, a short pause, back to the room.
// `run` starts (first) and steps the menu, false once it has ended.
void WhiteboardMenuExec(UtilityKit::CModeSwitch& sw, stClubroomComment* comment, int titleTex,
                        bool (*run)(bool first), int action = 8, int heightParam = 19, bool nearNode = false);

// The match menu's part of the room menu layer.
struct ClubroomMenuSiai {
    s16 ot = 0, ot2 = 0;
    CClubroomMenuGameTop* top = nullptr;
    void init(short ot, short ot2);
    void regist();
    void term();
};
ClubroomMenuSiai& SiaiPart();

}  // namespace NSClubroomMenu
