// Club room and club room menu services the application core calls.
#pragma once

namespace NSClubroomResThread {
int isCanUseHomeButton_BstLoadThread();
}

enum BST_STARTUP { BST_STARTUP_0 = 0, BST_STARTUP_1 = 1 };

struct SV_TEAM_INFO;
struct SAVEDATA_RIM;

class ClubroomEventManager {
public:
    // The starting team of a new user, favourites, away training, the event data.
    static void initTeamInfoFromData(SV_TEAM_INFO& team);
    static void InitFavoriteData();
    static void resetSyugyoAll();
    static void loadEventData();
    static void releaseEventData();
    static void setBstStartUpMode(BST_STARTUP mode);
    static void setStartMapType(int type);
    static int getMapLabel();
    // The main menu's way into the room starts it afresh.
    static void resetBstStartUpMode();
    static void resetStartMapType();
    static void resetEventParamAll();
    static void initEventFlag();
    static void initEventPlayerParam();
    // Counts a club-room event of a player (the match's special moves and conceded goals).
    static void addEventPlayerParamFromID(int ply_id, int kind);
    // True for the away-training states whose members are away from the club (away, back but
    // not collected).
    static bool isSyugyoLeaveState(int state);
};
// What the club-room event placeholder was given (it keeps the calls until the events are built).
struct CLUBROOM_EVENT_LOG {
    int num;
    int ply_id, kind;  // the latest call
};
extern CLUBROOM_EVENT_LOG clubroom_event_log;
// The map calls the placeholder keeps until the club room's maps are built: the type last set and
// the label getMapLabel answers (0 unless a test sets another).
struct CLUBROOM_MAP_LOG {
    int set_num, type;
    int get_num, label;
    int startup;  // the start-up mode last set (-1 none)
};
extern CLUBROOM_MAP_LOG clubroom_map_log;

// A character of the room; what the comment window reads and writes of it, and its model's
// reloads (the placeholder records them until the room's models are built).
class ClubroomActor {
public:
    enum { TALK_NONE = 0, TALK_IDLE = 1, TALK_LOUD = 2, TALK_SOFT = 3 };
    int playerId = 0;
    int talkState = 0;    // 2 and 3 are talking
    int talkRequest = 0;  // 0, 1, 2 or 3
    // The model as last requested.
    int uniform = 0, body = 0, variantFlag = 0, variant = 0;
    bool loading = false;
    int reloadNum = 0, releaseNum = 0;

    void release(bool full);
    void reqReLoad(int player, int uniform, int body, int variantFlag, int variant);
};

// The room: members 0-15, then the two staff actors 16 and 17.
class ClubroomManager {
public:
    static constexpr int kActors = 18;
    static ClubroomManager* getInstance();
    ClubroomActor* getActor(int n) { return n >= 0 && n < kActors ? &actor[n] : nullptr; }
    // True when every actor's model has loaded; the placeholder finishes the requested loads at
    // the first poll unless holdLoads is set.
    bool isAllActorLoaded();
    ClubroomActor actor[kActors];
    bool holdLoads = false;
};

namespace NSClubroomMenu {
void MatchEnd();
// The rally's rank and the index of the team met (1 the first).
int GetRallyRank();
int GetRallyTeamIndex();
void RallyInterruptOff();
void RallyInterruptOn(long n);
int RallyCanInterrupt(long n);
int RallyIsNextGame();
int RallyNextGame();
int RallyIsVictory();
void RallyGetTrophy();
// The rally's stage and level (0 until the rally is built) and its easy mode.
void RallyGetLevel(int* stage, int* level);
int RallyIsEasyMode();
// The running rally's rank (0-9), the 1-based index of its coming game, a game's opponent (-1
// none) and the rank of a won rally.
int RallyGetRank();
int RallyGetTeamIdx();
int RallyGetTeamID(long game);
void RallyGetVictoryParam(long& rank, long& value);
// The special training the club room started (0 none): the mini-game it plays.
int BSTTrainingType();
// Special training: the kind under way (0 none) and its level.
int TokkunGetKind();
int TokkunGetLevel();

// What the rally placeholders answer and what they were told (tests set the answers).
struct RALLY_STANDIN {
    int can_interrupt;
    int easy;
    int level;
    int interrupt_on_num, interrupt_off_num;
    int rank;             // the running rally's rank (0-9)
    int team_idx;         // 1-based index of its coming game (0 read as the first)
    int team[3];          // the opponents by game (0 read as none)
    int victory_rank;     // rank of the won rally (trophy index)
    int bst_training;     // the special training under way (0 none): its mini-game number
};
extern RALLY_STANDIN rally_standin;

// The room's texture queue, also serving the match: loads queued from the main thread, run in
// order on the queue's own loader thread.
void ChildMenu_TexInit();
// Waits for the loader thread and frees the pages it was given.
void ChildMenu_TexRel();
// Queues a texture load; the page (a negative page: the page already holding the label, else a
// free one of the room's range), or -1 for a label of 0 or less or no free page.
int ChildMenu_TexSyncLoadEntry(int label, int page);
// Queues the opening of a load-cache block for the loads queued after it.
void ChildMenu_SyncLoadMcbEntry(int id);
void ChildMenu_TexSyncLoadStart();
// 1 while the loader thread is not running (idle, or its queue done).
int ChildMenu_TexSyncIsLoaded();
constexpr int CHILDMENU_PAGE_FIRST = 286;
constexpr int CHILDMENU_PAGE_LAST = 421;  // the last page the texture table holds
}

// The room's team mode: the club-room team setting run as the room's menus will run it (least
// form until those menus are built). loadRegistModeTeam builds the screen and queues its textures
// on the room's texture queue, registLoad2 is true once they are in, startModeTeam opens it on an
// entry (0 the command menu, 1 the member change, 2 the favourites); execModeTeam returns 1 while
// it runs and on its end frees the screen's textures, reloads the staff actors whose ids changed
// and notes the organisation branch; terminate ends the screen and releases the queue's pages.
struct stNameWindow;
class ClubroomMenu {
public:
    static void loadRegistModeTeam(stNameWindow* nameWindow);
    static bool registLoad2();
    static void startModeTeam(int entry);
    static int execModeTeam();
    static void drawModeTeam();
    static void terminate();
    static bool isOrganize() { return organize; }
    // The menu camera of the coach and manager views (ClubroomMenuCamera.cpp).
    static void setMenuCameraParm_ManagerKantoku(float distance);

private:
    static int coach, manager;
    static bool organize;
    static bool running;
};

void mpprg_clubroom(int step);
void mpprg_clubroom_view(int step);
void mpprg_clubroomFirstTutorial(int step);
void mpprg_riverbedFirstTutorial(int step);

// Packs the user's club room team into a Wii Remote team record (-1: the user's own team).
void SetRimData(SAVEDATA_RIM* rim, int team);

// The room's resource thread: items entered from the main thread run in order on a thread of its
// own once started; a release asks a running item to stop, skips the items not yet run, waits for
// the thread's end and forgets the items (their owners delete them).
class ClubroomThread {
public:
    struct item {
        virtual ~item() = default;
        virtual void exec() = 0;
        bool done = false;  // set by the thread once exec has returned
    };
    static constexpr int ITEM_MAX = 32;

    static void initialize();
    // True from the start until the thread has run its last item.
    static bool isExec();
    // False when the queue is full or the thread is running.
    static bool entryItem(item* it);
    // Starts the thread on the items entered; with `wait` returns only once they have run.
    static void start(bool wait);
    static void release();
    // True once a release asked the running item to stop; long items poll it.
    static bool isStopRequest();
    static int itemCount();
};
