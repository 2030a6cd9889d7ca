// The staff roll: credit strips scrolling up over the ending scene, the team and its two runners
// moved by the scene's nodes and the sound animation's events, then the photo room.
#pragma once
#include "library/klv_pspr.h"
#include "match/PlayerDef.h"
#include "scene/Photo.h"
#include "platform/nw4r/g3d/g3d.h"
#include "platform/types.h"
#include "ui/UtilityKit.h"

struct _PWORK;
struct SV_TEAM_INFO;
namespace nw4r {
namespace g3d { class AnmScn; class AnmObj; }
namespace snd { namespace detail { class AnimSoundImpl; } }
}

// The ending's models: the path, the runners' path, the ground.
constexpr int STAFFROLL_MDL_PATH = 3920, STAFFROLL_MDL_RUN = 3921, STAFFROLL_MDL_GROUND = 3879;
constexpr int STAFFROLL_PLACES = 13;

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
    s32 place;  // 11 or 12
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
    PLAYER_DEF def[kChars];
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
    // Team steps 1-4 of RESLoad and the scene of preExec.
    void SetTeam(const SV_TEAM_INFO& team);
    void RegistTeam();
    void CreateScene();
    void CreateTeam();
    void ReleaseScene();
    static void staffroll_loop4();
};

extern stStaffRollWork* gpStaffRollWork;

// A sound event's runner (0 or 1), character animation and animation slot; false when the event
// moves no runner.
bool StaffRoll_EventAnim(int id, int* runner, int* anm, int* slot);
void ending_cb_snd_anim(void* handle, int id, const char* name, int param);
// Team step 1 over the room list `team`: players, uniform and team values of places 0-12 (0 empty).
// `own_uniform(id)` is the player's own uniform value.
void StaffRoll_SetPlaces(const SV_TEAM_INFO& team, s32 ply_id[STAFFROLL_PLACES], s32 uniform[STAFFROLL_PLACES],
                         s32 team_val[STAFFROLL_PLACES], s32 (*own_uniform)(s32));
// Team step 3: the slot on the path of each place (`pose_kind(place)`; -1 for an empty place).
void StaffRoll_AssignSlots(const s32 ply_id[STAFFROLL_PLACES], s32 (*pose_kind)(s32 place), s32 slot[STAFFROLL_PLACES]);

void StaffRoll_Init();
void StaffRoll_RESLoad();
void StaffRoll_preExec();
int StaffRoll_Exec();
void StaffRoll_Draw();
void StaffRoll_Term();
