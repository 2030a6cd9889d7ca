// The online nickname and face: the name entry, then the face select window sliding in; the pair is
// stored in the save, written to flash and, when logged in, checked by the online service.
#pragma once
#include "app/task.h"
#include "platform/types.h"
#include "ui/FaceSelectWindow.h"
#include "ui/NameWindow.h"
#include "ui/Popup.h"
#include "ui/SprAnim.h"

namespace WIFI_NICKNAME {

namespace SAVEICON {
// The slide animations' tagged part carries the face window: its place is kept, the part not drawn.
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override;
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace SAVEICON

constexpr int NICKNAME_BYTES = 20;

struct WORK {
    cTASK task;
    CSprAnim spr;  // slot 0 the face window sliding in, slot 1 sliding out
    SAVEICON::CSetCallback spr_cb;
    stNameWindow name_win;
    stFaceSelectWindow face_win;
    cPopup popup_check;
    cPopup popup_error;
    s32 face_x;  // pixels; 852 (off the screen) at each slide-in
    s32 face_y;  // written by the callback, not read
    u8 name_shown;
    u8 face_shown;
    s32 face;
    char nickname[NICKNAME_BYTES];
};
extern WORK* mpMenu_Nickname_Work;

void Task_NameInput_In(int phase, void* work);
void Task_NameInput_Exec(int phase, void* work);
void Task_NameInput_Result(int phase, void* work);
void Task_NameInput_Out(int phase, void* work);
void Task_SelectFace_Start(int phase, void* work);
void Task_SelectFace_Exec(int phase, void* work);
void Task_SelectFace_Result(int phase, void* work);
void Task_SelectFace_Out(int phase, void* work);
void Task_Check(int phase, void* work);
void Task_Error(int phase, void* work);

}  // namespace WIFI_NICKNAME
