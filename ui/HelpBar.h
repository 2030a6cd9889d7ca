// The help bar: the strip at the foot of menu screens that explains the buttons. A three-slot
// sprite animation (in, loop, out) whose placeholder part draws a message-table text with one
// user's button icons; screens set the text by id, stack ids for a sub-screen, and show or hide it.
#pragma once
#include "ui/SprAnim.h"

class cTASK;

namespace HELPBAR {

// The part callback: draws the current text at a part of callback id 1.
class CSetCallback : public SpriteAnimationCallback {
public:
    s32 nTextId = 0;
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};

constexpr int ID_STACK = 4;

struct WORK {
    CSprAnim* pSprAnim;  // slots 0 in, 1 loop, 2 out
    cTASK* pTask;
    CSetCallback* pCb;
    s32 nStackIdx;  // top of the id stack, ID_STACK when empty
    s32 aIdStack[ID_STACK];
    s32 nOT;
    s32 nUser;
    char szAddText[128];
    u8 bDisp;
    u8 bDispLoop;
    u8 bAddText;
};

// Test seams: the work (null before HelpBar_Init), and a work with an empty player for tests that
// run without the disc.
const WORK* GetWork();
// The message the bar draws: its text in the form of its user's controller.
int ShownTextId();
void InitWithoutData();

}  // namespace HELPBAR

void HelpBar_Init();
void HelpBar_Term();
void HelpBar_Exec();
void HelpBar_Draw();
void HelpBar_Start(int textId);
void HelpBar_Show();
void HelpBar_Hide();
void HelpBar_Stop();
int HelpBar_SetTextID(int id);
int HelpBar_GetTextID();
void HelpBar_Push(int id);
void HelpBar_Pop();
void HelpBar_AddText(int id);
int HelpBar_SetUser(int user);
int HelpBar_GetUser();
void HelpBar_SetOT(int ot);
int HelpBar_IsDisp();
int HelpBar_IsDispLoop();

// The form of help text `id` that names the buttons of a controller type (1 Nunchuk, 2 Classic
// Controller, anything else the Wii Remote held alone): the message tables hold the Nunchuk's form
// under the text's own id and the two others under their own ids. Ids without other forms are
// returned as they are. The bar draws its text in the form of its user's controller.
int HelpBar_PadText(int id, int contype);
// The same for a user's controller, for a button text drawn outside the bar.
int HelpBar_UserText(int id, int user);
