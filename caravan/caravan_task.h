// Caravan task steps: the steps the map and its event chains run on the mode's task stack.
#pragma once

// X(name) for the steps of the event chains.
// The assist character: entrance, first comment, present, last comment and exit.
#define CARAVAN_ASSIST_TASK_LIST(X)                                                                      \
    X(Task_CharaStartAssist) X(Task_CommentStartAssist) X(Task_PresentAnimAssist)                        \
    X(Task_CommentEndAssist) X(Task_WaitEndAssist)
// The condition shuffle and the condition up.
#define CARAVAN_CONDITION_TASK_LIST(X)                                                                   \
    X(Task_PreStartConditionShuffle) X(Task_WaitStartConditionShuffle) X(Task_StartConditionShuffle)     \
    X(Task_ChangeConditionShuffle) X(Task_DispConditionShuffle) X(Task_BonusConditionShuffle01)          \
    X(Task_BonusConditionShuffle02) X(Task_EndConditionShuffle) X(Task_StartConditionUp)                 \
    X(Task_ChangeConditionUp) X(Task_EffectConditionUp) X(Task_DispConditionUp)
// The item event and the slot's and the roulette's steps.
#define CARAVAN_ITEM_TASK_LIST(X)                                                                        \
    X(Task_AskGetItem) X(Task_RandomRouletteStart) X(Task_RandomRoulette01) X(Task_RandomRoulette02)      \
    X(Task_RandomRoulette03) X(Task_RandomRouletteEnd) X(Task_RandomRouletteOut) X(Task_RandomSlotStart)  \
    X(Task_RandomSlot01) X(Task_RandomSlot02) X(Task_RandomSlot03) X(Task_RandomSlotEnd)                  \
    X(Task_RandomSlotOut) X(Task_RandomShufflePreStart) X(Task_RandomShuffleIn) X(Task_RandomShuffleStart)  \
    X(Task_RandomShuffle01) X(Task_RandomShuffle02) X(Task_RandomShuffle03) X(Task_RandomShuffleEnd)      \
    X(Task_RandomShuffleOut)

// The route gate: opening, and the walk back from a shut one.
#define CARAVAN_GATE_TASK_LIST(X) X(Task_DispOpenRoute) X(Task_AskOpenRoute) X(Task_AskStopRoute)

#define CARAVAN_TASK_DECL(n) void n(int phase, void* work);
CARAVAN_ASSIST_TASK_LIST(CARAVAN_TASK_DECL)
CARAVAN_GATE_TASK_LIST(CARAVAN_TASK_DECL)
CARAVAN_ITEM_TASK_LIST(CARAVAN_TASK_DECL)
CARAVAN_CONDITION_TASK_LIST(CARAVAN_TASK_DECL)
#undef CARAVAN_TASK_DECL

// The in-map menu's screens: the map select, the item use and the team information.
#define CARAVAN_MENU_SCREEN_LIST(X)                                                                     \
    X(Task_SelectMapIn) X(Task_SelectMap) X(Task_SelectMapL) X(Task_SelectMapR) X(Task_SelectMapDecide)  \
    X(Task_SelectMapChangeMap) X(Task_SelectMapOut) X(Task_DispItemStart) X(Task_DispItem)               \
    X(Task_DispItemDecide) X(Task_DispItemStatusIn) X(Task_DispItemSelectPlayer) X(Task_DispItemConfirmUse) \
    X(Task_DispItemStatusUpdate) X(Task_DispItemStatusOut) X(Task_DispItemSelectNotUse)                  \
    X(Task_DispItemConfirmEndingUse) X(Task_DispItemEndingUse) X(Task_DispItemEnd) X(Task_DispInfoStart) \
    X(Task_DispInfo) X(Task_DispInfoEnd) X(Task_DispWaza) X(Task_DispKizuna) X(Task_SelectChangePlayer)  \
    X(Task_ChangeCtrlPlayerPre) X(Task_ChangeCtrlPlayer)
#define CARAVAN_TASK_DECL(n) void n(int phase, void* work);
CARAVAN_MENU_SCREEN_LIST(CARAVAN_TASK_DECL)
#undef CARAVAN_TASK_DECL

// The in-map menu and the questions that leave the map.
void Task_ControlMenu(int phase, void* work);
void Task_MenuOut(int phase, void* work);
void Task_MenuIn(int phase, void* work);
void Task_AskJumpMap(int phase, void* work);
void Task_AskReturnBST(int phase, void* work);
void Task_ReturnBST(int phase, void* work);
// Easy mode and the save.
void Task_EasyModeOn(int phase, void* work);
void Task_EasyModeOff(int phase, void* work);
void Task_AskSaveCaravan(int phase, void* work);
void Task_SaveCaravan(int phase, void* work);

// The map's own steps: standing, walking, the start sequence and the camera.
void Task_ControlPlayer(int phase, void* work);
void Task_TurnMovePlayer(int phase, void* work);
void Task_StopPlayer(int phase, void* work);
void Task_WaitFadeIn(int phase, void* work);
void Task_StartCamera(int phase, void* work);
void Task_StartCameraWait(int phase, void* work);
void Task_StartSprite(int phase, void* work);
void Task_CaravanTips(int phase, void* work);
void Task_AdjustCamera(int phase, void* work);
void Task_BirdViewCamera(int phase, void* work);
// The staging of a match or duel.
void Task_EffectStartMatch(int phase, void* work);
void Task_LoadNameTexture(int phase, void* work);
void Task_CharaStartMatch(int phase, void* work);
void Task_CommentStartMatch(int phase, void* work);
void Task_VsDialogueIn(int phase, void* work);
void Task_VsDialogueOut(int phase, void* work);
void Task_CameraStartWait(int phase, void* work);
void Task_CameraStartMatch(int phase, void* work);
// The decision on the offer and a duel's change of player.
void Task_AskStartMatch(int phase, void* work);
void Task_AskStartReMatch(int phase, void* work);
void Task_ChangeMatchPlayerUIIn(int phase, void* work);
void Task_ChangeMatchPlayer(int phase, void* work);
void Task_ChangeMatchPlayerOut(int phase, void* work);
void Task_ChangeMatchPlayerMdlPre(int phase, void* work);
void Task_ChangeMatchPlayerMdl(int phase, void* work);
void Task_ChangeMatchPlayerIn(int phase, void* work);
void Task_ChangeMatchPlayerUIOut(int phase, void* work);
// Back from a match or duel: the win or loss and the checks of what a win unlocked.
#define CARAVAN_RETURN_TASK_LIST(X)                                                                      \
    X(Task_ReturnCaravan) X(Task_WinGame) X(Task_WinComment) X(Task_ClearPre) X(Task_Clear)              \
    X(Task_LoseGame) X(Task_LoseCommentClose) X(Task_ChkScout) X(Task_InfoScout) X(Task_ChkMatch)        \
    X(Task_ChkOrlith3rdMatch) X(Task_ChkRally) X(Task_ChkExhibition) X(Task_InfoExhibition)              \
    X(Task_ChkStadium) X(Task_InfoStadium) X(Task_ChkUniform) X(Task_InfoUniform)                        \
    X(Task_InfoOrlithUniform) X(Task_InfoJapanUniform) X(Task_ChkItemSet) X(Task_InfoItemSet)            \
    X(Task_InfoHiketsu) X(Task_ChkBouquet) X(Task_InfoBouquet)
#define CARAVAN_TASK_DECL(n) void n(int phase, void* work);
CARAVAN_RETURN_TASK_LIST(CARAVAN_TASK_DECL)
#undef CARAVAN_TASK_DECL
// What a cleared cell opens: roads here and on another map, an appearing team.
#define CARAVAN_ROUTE_TASK_LIST(X)                                                                       \
    X(Task_SetInitDispRoute) X(Task_InitDispRoute) X(Task_ChkDispRoute) X(Task_SetOtherMapRoute)          \
    X(Task_ChkOtherMapRoute) X(Task_ChkAppearTeam) X(Task_DispAppearMarker) X(Task_DispAppearTeam)        \
    X(Task_EndAppearTeam)
#define CARAVAN_TASK_DECL(n) void n(int phase, void* work);
CARAVAN_ROUTE_TASK_LIST(CARAVAN_TASK_DECL)
#undef CARAVAN_TASK_DECL
void set_target_marker();
void play_marker_cb();
