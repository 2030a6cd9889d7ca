// The staff roll: credit strips scrolling up over the ending scene, the team and its two runners
// moved by the scene's nodes and the sound animation's events, then the photo room.
#pragma once
#include "library/klv_pspr.h"
#include "platform/nw4r/g3d/g3d.h"
#include "platform/types.h"
#include "ui/UtilityKit.h"

struct _PWORK;
namespace nw4r {
namespace g3d { class AnmScn; class AnmObj; }
namespace snd { namespace detail { class AnimSoundImpl; } }
}

// The credits' texture list (texture-list table) and the final card.
constexpr int STAFFROLL_STRIP_LIST = 1789;
constexpr int STAFFROLL_CARD_TEX = 30087;
constexpr int STAFFROLL_STRIP_MAX = 63;  // strips, the card after them

struct STAFFROLL_STRIP {
    s32 y;      // top, 1/16 pixel
    u32 slot;   // texture page
    u32 tex;    // texture label
    u8 loaded;
};

struct STAFFROLL_RUNNER {
    _PWORK* pw;
    nw4r::g3d::AnmObj* anm[4];
    s32 anm_no;  // character animation last set (-1 none)
    s32 slot;    // animation object last bound (-1 none)
};

class CMapCallback : public nw4r::g3d::IScnObjCallback {
public:
    ~CMapCallback() override {}
    void ExecCallback_CALC_WORLD(Timing timing, nw4r::g3d::ScnObj* obj, u32 param, void* info) override;
};

struct stStaffRollWork {
    static constexpr int kChars = 13;

    UtilityKit::CModeSwitch mode;  // states 0-6
    // Credit strips.
    s32 strip_num;
    s32 speed;  // 1/16 pixel per frame
    s32 card;   // index of the final card (strip_num)
    PRIM_SPR spr;
    STAFFROLL_STRIP strip[STAFFROLL_STRIP_MAX + 1];
    // Team.
    s32 ply_id[kChars];
    s32 uniform[kChars];
    s32 team[kChars];
    s32 place[kChars];  // slot on the path
    _PWORK* chr[kChars];
    STAFFROLL_RUNNER runner[2];
    _PWORK* scene_mdl;
    _PWORK* mdl3879;
    _PWORK* mdl3921;
    nw4r::g3d::AnmScn* scn;
    // Sound animation.
    nw4r::snd::detail::AnimSoundImpl* snd;
    u8* snd_data;
    f32 time, end_time;
    u32 outline_col;
    CMapCallback* map_cb;

    // The strips of list `labels` (zero-terminated), the first three loaded into pages 133-135.
    void regist_img(const s32* labels);
    void regist_img();
    // True when no strip is loaded any more.
    bool scroll_img();
    void render_img();
    int exec(bool);
    void preExec();
    void term();
    void RESLoad();
    void cb_evt_func(int id);
    void RunnerUpdate();
    static void staffroll_loop4();
};

extern stStaffRollWork* gpStaffRollWork;

// A sound event's runner (0 or 1), character animation and animation slot; false when the event
// moves no runner.
bool StaffRoll_EventAnim(int id, int* runner, int* anm, int* slot);
void ending_cb_snd_anim(void* handle, int id, const char* name, int param);

void StaffRoll_Init();
void StaffRoll_RESLoad();
void StaffRoll_preExec();
int StaffRoll_Exec();
void StaffRoll_Draw();
void StaffRoll_Term();
