// Scene programs and front-end menus called by the program scheduler.
#pragma once
#include "app/task.h"
#include "library/klv_pspr.h"
#include "platform/types.h"
#include "ui/SprAnim.h"

struct _PWORK;
namespace nw4r { namespace g3d { class AnmScn; class AnmObj; class AnmObjChrRes; class AnmObjChrBlend; } }

void mpprg_sys_title(int step);
void mpprg_sys_strap(int step);
void mpprg_sys_firstsave(int step);
void mpprg_movie(int step);
void mpprg_exhibition(int step);
void mpprg_opposing_team(int step);
void mpprg_mainmenu(int step);
void mpprg_staffroll(int step);
void mpprg_game_setting(int step);
void mpprg_training_record(int step);
void mpprg_minigame(int step);
void mpprg_setting(int step);
void mpprg_tutorial(int step);
void mpprg_tournament(int step);
void mpprg_selectsavedata(int step);
void mpprg_victory(int step);
void mpprg_photo(int step);
void mpprg_kizuna_result(int step);
void mpprg_deb_00(int step);
void mpprg_deb_01(int step);
void mpprg_deb_02(int step);
void mpprg_deb_04(int step);
void mpprg_deb_05kit(int step);
void mpprg_deb_prev_se(int step);
void mpprg_deb_prev_bgm(int step);
void mpprg_deb_prev_voice(int step);
void mpprg_deb_prev_voice_chara(int step);
void mpprg_deb_prev_wazase(int step);
void mpprg_deb_ssaprev(int step);
void mpprg_deb_maptest(int step);
void mpprg_deb_goaldirect(int step);
void mpprg_deb_tga_prev(int step);
void mpprg_deb_alltex_prev(int step);
void mpprg_deb_mess_prev(int step);
void mpprg_deb_staffroll_cap(int step);
void mpprg_deb_mdlview(int step);

// The strap: the boot notice while the resident data loads.
namespace STRAP {
struct STRAP_WORK {
    s32 min_count;   // step units before the picture may be left (60 frames)
    s32 alt_timer;   // step units since the last picture swap
    s32 max_count;   // step units until the picture ends by itself (20 s)
    PRIM_SPR spr;    // page 133 or 134, in 1/16 pixel
    cTASK task;      // 12 entries
    u8* file;        // "/strap.bin" in the work pool
    u32 file_size;
    s8 draw;
};
extern STRAP_WORK* gpStrap_Work;
void mpTOPLOOP();
void Loading(int phase, void* work);
void Strap(int phase, void* work);
void FadeOut(int phase, void* work);
void Finish(int phase, void* work);
void thStrapLoad();
// Everything resident from power-on: archives, master data, sound, the boot registrations, the
// save module. Clears the loader word of app_wk as its last act.
void thDataLoad();
// The entry that the picture's step starts on the loader thread (thDataLoad; tests put another).
extern void (*pfnDataLoad)();
}  // namespace STRAP

// The title: the 3D stage with two players and a ball, the logo and the press-start prompt.
namespace TTL {
constexpr s32 kPromptNone = -1000;
constexpr s32 kIdleUnits = 115200;  // a minute of step units without decide plays movie 1
struct TTL_WORK {
    s32 prompt;  // controller kind whose prompt is shown; kPromptNone: none yet
    s32 timer;   // step units: Ready's 480, Start's 5760
    s32 idle;    // step units left before the movie
    s8 show;     // the sprite player is advanced and drawn
    s8 voice;    // the title call has been played
    s8 place[3];  // placement states of player 0, player 1 and the ball
    s16 level;   // display level of the players and the ball
    _PWORK* stage[2];
    _PWORK* node;
    _PWORK* player[2];
    _PWORK* ball;
    nw4r::g3d::AnmScn* scene;
    nw4r::g3d::AnmObjChrRes* motion[2];
    nw4r::g3d::AnmObjChrBlend* blend;
    nw4r::g3d::AnmObj* stage_anm;  // animation kind 2 of the first stage model
    nw4r::g3d::AnmObj* stage_chr;  // its character animation
    nw4r::g3d::AnmObj* stage_vis;  // its animation kind 4
    CSprAnim* spr;
    cTASK task;
};
extern TTL_WORK* mpMapTemp;

class CSetCallback : public SpriteAnimationCallback {
public:
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};

void thDataLoad();
void mpTOPLOOP();
void mpLOOP3();
void title_loop4();
void Ready(int phase, void* work);
void Loop(int phase, void* work);
void Loop2(int phase, void* work);
void Start(int phase, void* work);
void Mchg(int phase, void* work);
}  // namespace TTL
