// Caravan task steps: the steps the map and its event chains run on the mode's task stack.
#pragma once

// X(name) for every step the chains name (the map's control step apart).
#define CARAVAN_TASK_LIST(X)                                                                            \
    X(Task_TurnMovePlayer) X(Task_StopPlayer) X(Task_WaitFadeIn)                  \
    X(Task_StartSprite) X(Task_StartCamera) X(Task_StartCameraWait) X(Task_ReturnCaravan)                \
    X(Task_EffectStartMatch) X(Task_LoadNameTexture) X(Task_CharaStartMatch) X(Task_CommentStartMatch)   \
    X(Task_VsDialogueIn) X(Task_AskStartMatch) X(Task_AskStartReMatch) X(Task_CharaStartAssist)          \
    X(Task_CommentStartAssist) X(Task_CommentEndAssist) X(Task_PresentAnimAssist) X(Task_AskGetItem)     \
    X(Task_PreStartConditionShuffle) X(Task_WaitStartConditionShuffle) X(Task_StartConditionShuffle)     \
    X(Task_StartConditionUp) X(Task_ChangeConditionUp) X(Task_EffectConditionUp)                          \
    X(Task_DispConditionUp) X(Task_AskJumpMap) X(Task_DispOpenRoute) X(Task_AskOpenRoute)                 \
    X(Task_AskStopRoute) X(Task_RandomRouletteStart) X(Task_RandomRoulette01) X(Task_RandomRoulette02)    \
    X(Task_RandomRoulette03) X(Task_RandomRouletteEnd) X(Task_RandomRouletteOut)                          \
    X(Task_RandomShufflePreStart) X(Task_RandomShuffleIn) X(Task_RandomShuffleStart)                      \
    X(Task_RandomShuffle01) X(Task_RandomShuffle02) X(Task_RandomShuffle03) X(Task_RandomShuffleEnd)      \
    X(Task_RandomShuffleOut) X(Task_RandomSlotStart) X(Task_RandomSlot01) X(Task_RandomSlot02)            \
    X(Task_RandomSlot03) X(Task_RandomSlotEnd) X(Task_RandomSlotOut)

#define CARAVAN_TASK_DECL(n) void n(int phase, void* work);
CARAVAN_TASK_LIST(CARAVAN_TASK_DECL)
#undef CARAVAN_TASK_DECL

void Task_ControlPlayer(int phase, void* work);
void set_target_marker();
void play_marker_cb();
