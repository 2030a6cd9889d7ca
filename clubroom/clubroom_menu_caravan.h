// The caravan select (the room's mode 19): a carousel of the three caravan maps; the decided map
// goes to the user record and the room leaves for the caravan.
#pragma once
#include "app/task.h"
#include "platform/types.h"
#include "ui/SSManager.h"
#include "ui/UtilityKit.h"

class cPopup;
struct KLV_TEXCUT;

class ClubroomMenuCaravan {
public:
    static constexpr s32 kSsa[6] = {33427, 33423, 33428, 33424, 33425, 33426};
    static constexpr s32 kTexLabel[5] = {30349, 30350, 30358, 30351, 30228};
    static constexpr s32 kMapTex[2][3] = {{30350, 30351, 30352}, {30353, 30354, 30355}};
    static constexpr int kSaveByte = 0x6778E;

    void init(short layer, short layer2);
    void regist();
    void registAsync();
    // The mode step; the next manager mode once done, else -1.
    int exec(UtilityKit::CModeSwitch& sw, bool first);
    void draw();
    void term();
    static int CSSMCallbackFunc(void* user, const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y,
                                f32 alpha, PRIM_SPR* prim);

    static void _task_SelectIn(int phase, void* work);
    static void _task_SelectLoop(int phase, void* work);
    static void _task_SelectOut(int phase, void* work);
    static void _task_SelectSlideL(int phase, void* work);
    static void _task_SelectSlideR(int phase, void* work);
    static void _task_SelectDecide(int phase, void* work);

    cTASK m_task;
    cPopup* m_popup = nullptr;
    CSSManager* m_ssm = nullptr;
    KLV_TEXCUT* m_cut = nullptr;
    s32 m_cutNum = 0;
    s32 m_tex[5] = {-1, -1, -1, -1, -1};
    s32 m_mapTex[2][3] = {{-1, -1, -1}, {-1, -1, -1}};
    s16 m_layer = 3858, m_layer2 = 3938;
    s16 m_index = 0;
    s16 m_decided = 0;
};
