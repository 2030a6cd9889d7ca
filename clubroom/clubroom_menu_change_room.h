// The change-room menu (the room's mode 31): two buttons, one per room type; the other type,
// once confirmed, is saved and the room is rebuilt for it.
#pragma once
#include "app/task.h"
#include "platform/types.h"
#include "ui/SSManager.h"
#include "ui/UtilityKit.h"

class cPopup;

class ClubroomMenuChangeRoom {
public:
    class ButtonCB : public SpriteAnimationCallback {
    public:
        ClubroomMenuChangeRoom* owner = nullptr;
        s32 button = 0;
        u8 selectable = 1;
        int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                             PRIM_SPR* prim) override;
    };
    static constexpr s32 kTexLabel[4] = {30325, 30326, 30327, 30316};

    void init(short ot, short popupOt);
    void regist();
    void registAsync();
    // The mode step over the room menu's switch; the next manager mode once done, else -1.
    int exec(UtilityKit::CModeSwitch& sw, bool first);
    void draw();
    void term();
    static int CSSMCallbackFunc(void* user, const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y,
                                f32 alpha, PRIM_SPR* prim);

    static void _task_IconSelectIn(int phase, void* work);
    static void _task_IconSelectLoop(int phase, void* work);
    static void _task_IconSelectDecide(int phase, void* work);
    static void _task_ChangeRoomConfirm(int phase, void* work);
    static void _task_IconSelectOut(int phase, void* work);

    cTASK m_task;
    cPopup* m_popup = nullptr;
    CSSManager* m_ssm = nullptr;
    ButtonCB m_button[2];
    s32 m_tex[4] = {-1, -1, -1, -1};
    s16 m_ot = 3858, m_popupOt = 3890;
    u8 m_changed = 0;
    s32 m_roomType = 0;
    s32 m_cursor = 0;

private:
    void placeButtons();
};
