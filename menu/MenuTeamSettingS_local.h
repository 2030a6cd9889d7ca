// The team setting hub's panels and their part callbacks, shared by the hub's files.
#pragma once
#include "ui/SprAnim.h"

namespace FIELD::SSCB {
class CSetCallback : public SpriteAnimationCallback {
public:
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR*) override;
};
}  // namespace FIELD::SSCB

namespace TEAMNAME::SSCB {
class CSetCallback : public SpriteAnimationCallback {
public:
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR*) override;
};
}  // namespace TEAMNAME::SSCB

namespace SUPPORTER::SSCB {
class CMatchCallback : public SpriteAnimationCallback {
public:
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR*) override;
};
class CBtnCallback : public SpriteAnimationCallback {
public:
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR*) override;
};
// The opponent panel: the shown side's coach and manager plates from the match setting.
class CEnemyCallback : public SpriteAnimationCallback {
public:
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR*) override;
};
// The club room's panel: the picked coach and manager with their attribute cuts.
class CRoomCallback : public SpriteAnimationCallback {
public:
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR*) override;
};
}  // namespace SUPPORTER::SSCB

namespace PLATE {
namespace SSCB_PLATE {
class CSetCallback : public SpriteAnimationCallback {
public:
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR*) override;
};
}  // namespace SSCB_PLATE
namespace SSCB_TEXT {
class CSetCallback : public SpriteAnimationCallback {
public:
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR*) override;
};
}  // namespace SSCB_TEXT
}  // namespace PLATE

// Loads a picture into a texture slot unless a page holds it already (that page is then not the
// hub's to free).
void TeamSettingS_SlotLoad(int label, int slot);
// Panels of the hub (field, team name, guide sprite, supporter panel, decide plate).
void TeamSettingS_PanelsInit();
void TeamSettingS_PanelsTerm();
void TeamSettingS_PanelsExec();
void TeamSettingS_PanelsDraw();
// Starts the leave animations; the second reports them done.
void TeamSettingS_PanelsOut();
bool TeamSettingS_PanelsOutDone();
void TeamSettingS_PanelsOutEnd();
void TeamSettingS_TeamName(bool in);
void TeamSettingS_ShowGuide(bool on);
void TeamSettingS_SetRollover(int state);
void Task_FieldIn(int phase, void* work);
void Task_TeamName_In(int phase, void* work);
void Task_TeamName_Out(int phase, void* work);
// The assist button's pressed animation: started / given back; the second reports it played.
void TeamSettingS_AssistButtonPress(bool on);
bool TeamSettingS_AssistButtonPressed();
// `dx`: layout pixels the field is moved by (the other side's field on a 4:3 screen).
void TeamSettingS_FieldAnim(int slot, int dx = 0);
bool TeamSettingS_FieldAnimEnded(int slot);
void TeamSettingS_SupporterAnim(int slot);
bool TeamSettingS_SupporterAnimEnded(int slot);
// The opponent panel's entry (0), rest (1) or exit (2), the others ended.
void TeamSettingS_EnemyAnim(int slot);
bool TeamSettingS_EnemyAnimEnded(int slot);
// The supporter panel's sprite players: the pre-match panel with the opponent's, or the club room's.
void setup_supporter();
void setup_supporter_room();
void Task_SupporterOut(int phase, void* work);
void Task_SupporterIn(int phase, void* work);

// Shared by the hub's sub-screen steps (MenuTeamSettingS_sub.cpp).
void TeamSettingS_HandOver();
void TeamSettingS_OpenCommandMenu();
// The works of the key player, kicker and opponent information screens.
void TeamSettingS_SubInit();
// The club room's reserve list: the second member-change work, shown with the favourite line-ups.
void setup_member_change_bottom();
void TeamSettingS_ReserveExec();
void TeamSettingS_ReserveDraw();
void TeamSettingS_SubTerm();
void TeamSettingS_SubExec();
void TeamSettingS_SubDraw();
// Pushes the steps of a command menu entry this file hosts; false for another entry.
bool TeamSettingS_PushSubScreen(int command);
// Club room: the pages handed over again, the panels' entry (true once done; the supporter
// panel then loops), its buttons, and the exit's end.
void TeamSettingS_PanelsPreExec();
void TeamSettingS_PanelsIn();
bool TeamSettingS_PanelsInDone();
void TeamSettingS_RoomButtons();
bool TeamSettingS_RoomOutDone();
void TeamSettingS_RoomOutEnd();

// Hub steps and set-up shared with the club-room variant.
void Task_AllOut(int phase, void* work);
void setup_ot();
void setup_popup();
void setup_menu_tactics();
bool TeamSettingS_SetRolloverCB(int user, int x, int y, int index, bool changed);
void TeamSettingS_ResRolloverCB(int user, int index);
