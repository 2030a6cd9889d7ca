// Mode menu services: the mini-game character and game select, the special-move dictionary's
// program (menu/MenuWazaVisualDictionary.cpp).
#pragma once
#include <atomic>

#include "library/wii_thread.h"
#include "platform/types.h"

struct _stMenuWork;
struct PLAYER_DEF;

// ---- The model loader ----
// A load request: switch the load cache to block a (kind 0), register character a for player b
// (1), register model a with the menu's animation set of kind b (2); each skipped when the
// character is registered already.
enum : long { MGCS_REQ_BLOCK = 0, MGCS_REQ_CHARACTER = 1, MGCS_REQ_MODEL = 2 };
struct MGCS_LOAD_REQ {
    long kind, a, b;
};
constexpr int MGCS_REQ_MAX = 64;

class MenuMgCharacterSelectThread {
public:
    // Queues the loads a picked player needs (its team and uniform name the second model's block);
    // the number queued.
    int queuePlayer(const PLAYER_DEF& def, int teamId, bool secondUniform);
    bool queue(long kind, long a, long b);
    // 1 when a run was started: requests were pending and the last run had ended.
    int start();
    void threadExec();
    bool isFinished();
    // Stops before the next request and waits for the run to end; the queue is dropped.
    void release();

    alignas(32) u8 stack[0x8000];
    KLV_THREAD thread;
    std::atomic<u8> running;
    std::atomic<u8> stop;
    long workingNum;
    MGCS_LOAD_REQ working[MGCS_REQ_MAX];
    long pendingNum;
    MGCS_LOAD_REQ pending[MGCS_REQ_MAX];

    static MenuMgCharacterSelectThread* s_pThread;
};

int MenuMgCharacterSelectThread_loadFunc(void* self);
// False while a run goes on: the HOME button menu waits.
int MenuMgCharacterSelectThread_isCanUseHomeButton();
void mpprg_waza_visual_dictionary(int step);

// Character select of the mini-games: least form until it is built. It runs one frame and ends
// with Minigame_SetResult of the code a test set.
void MenuMgCharacterSelect_TaskStart(_stMenuWork* work);
struct MENU_MG_STANDIN {
    s8 character = 1;  // negative: back
    int character_num = 0;  // starts
};
extern MENU_MG_STANDIN menu_mg_standin;
