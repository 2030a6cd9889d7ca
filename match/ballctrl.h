// Ball controller: the one ball as a rigid sphere in a real physics scene and a prediction scene
// run 90 steps ahead every frame; placement, launches, bounces and net hits, node attachment, the
// save image, and the trajectory logs of the trail.
#pragma once
#include "colli/phys_simple.h"
#include "platform/types.h"

struct _PWORK;
namespace colli {
struct _RigidBody;
struct _PhysScene;
struct _Vec3D;
struct _Vec4D;
}  // namespace colli
namespace nw4r { namespace g3d { class ScnProc; } }

constexpr int BCTRL_FUTURE_NUM = 90;
constexpr int BCTRL_LOG_NUM = 4;
constexpr int BCTRL_LOG_PT_NUM = 15;
constexpr int BCTRL_LOG_RING_NUM = 30;

// The trail's texture.
enum BallTailType : s32 {
    BALL_TAIL_01 = 0,
    BALL_TAIL_02 = 1,
    BALL_TAIL_03 = 2,
    BALL_TAIL_04 = 3,
    BALL_TAIL_05 = 4,
    BALL_TAIL_06 = 5,
    BALL_TAIL_MG1P = 6,
    BALL_TAIL_MG2P = 7,
    BALL_TAIL_MG3P = 8,
    BALL_TAIL_MG4P = 9,
    BALL_TAIL_MGCOM = 10,
    BALL_TAIL_NUM = 11,
};

// One recorded trajectory: a ring of the ball's last positions (collision frame) and the tube
// built from them.
struct BCTRL_LOG {
    u8 use;    // recording or fading
    u8 age;    // 250 while free; counts down while fading
    s32 num;   // points, at most 15
    s32 top;   // ring index of the newest point
    f32 pt[BCTRL_LOG_PT_NUM][3];
    s32 ring_num;
    f32 alpha;
    s32 tail;  // BallTailType
    f32 ring_pos[BCTRL_LOG_RING_NUM][9][3];
    f32 ring_uv[BCTRL_LOG_RING_NUM][9][2];
};

struct BCTRL_LOGWORK {
    s32 cur;    // log being recorded, -1 none
    u8 enable;  // trails are drawn
    BCTRL_LOG logs[BCTRL_LOG_NUM];
};

struct BCTRL_WORK {
    u8 active;       // the per-frame update runs
    u8 touch;        // launched since the last trail draw
    u8 kick;         // a kick started a trail since the last trail draw
    u8 future_on;    // the prediction runs
    u8 visible;
    u8 gravity_on;
    u8 friction_on;
    u8 step_on;      // 0: the next update skips its physics step once
    u8 attached;     // the ball follows a character node
    u8 reflect_tmp;  // a temporary restitution waits for the next bounce
    s8 last_idx;
    _PWORK* pw;
    f32 radius;
    _PWORK* attach_pw;
    const char* attach_name;
    u32 attach_node;
    f32 attach_ofs[3];  // 3D-library frame
    colli::_RigidBody* body;
    colli::_RigidBody* fbody;
    colli::_PhysScene* scene;
    colli::_PhysScene* fscene;
    f32 future_pos[BCTRL_FUTURE_NUM][3];  // library frame; entry k is (k + 1)/30 s ahead
    f32 last_pos[4][3];                    // collision frame
    BCTRL_LOGWORK* log;
    // The bound record, the real body's user work that its stadium contacts write: bound_skip,
    // bound_touch, bound_hit, bound_material, bound_pos, bound_normal, bound_speed.
    colli::_RBodyContactReport bound;
};
extern BCTRL_WORK bctrl;

// Life cycle.
void bctrl_work_alloc(int scenes);
void bctrl_work_init();
void bctrl_work_reinit();
void bctrl_mapchg_init();
bool bctrl_ball_init(_PWORK* pw, bool shadow, int shadow_priority);
void bctrl_update();
void bctrl_draw();

// Launches and placements (library frame in).
void bctrl_set_pass(const float* from, const float* to, float time, float spin, bool loft, bool kick, BallTailType tail);
void bctrl_set_shoot(const float* from, const float* vel, float spin, bool kick, BallTailType tail);
void bctrl_set_pos(const float* pos, const float* rot, bool = false);
void bctrl_set_pos_tr(const float* pos, const float* rot);
void bctrl_execute(const float* pos, const float* rot);
void bctrl_ball_pw_set(const colli::_Vec3D* pos, const colli::_Vec4D* rot);

// Queries.
void bctrl_get_pos(float* pos, float* rot);
float bctrl_get_speed();
bool bctrl_get_move_vec(float* v);
void bctrl_get_future_pos(long n, float* out);
u8 bctrl_chk_bound();
s8 bctrl_get_bound_material();
u8 bctrl_get_touch();
u8 bctrl_get_kick();
f32 bctrl_get_ball_radius();
_PWORK* bctrl_get_pw();
colli::_RigidBody* bctrl_get_rbody();
BCTRL_LOGWORK* bctrl_get_logwork();
BCTRL_WORK* bctrl_get_cnst_work();

// Switches.
void bctrl_start();
void bctrl_disable_future();
void bctrl_updata_skip();
void bctrl_show_ball();
void bctrl_hide_ball();
void bctrl_enable_gravity();
void bctrl_disable_gravity();
void bctrl_enable_friction();
void bctrl_disable_friction();
void bctrl_set_net_hit();
void bctrl_set_ontime_reflection(float r);

// Node attachment.
bool bctrl_attach_node(_PWORK* chr, const char* node, const float* ofs);
bool bctrl_attach_exec();
void bctrl_detach_node();
u8 bctrl_chk_attach_node();

// Save image (pointers included: it stays within the process).
void bctrl_get_work(BCTRL_WORK* w);
void bctrl_set_work(BCTRL_WORK* w);

// Trajectory logs and the trail.
void bctrl_log_set_start(BallTailType tail);
void bctrl_log_set_pos(const colli::_Vec3D* pos);
void bctrl_log_update();
void bctrl_log_init_tr();
void bctrl_log_init_tr2();
void bctrl_enable_ball_effect();
void bctrl_disable_ball_effect();
void bctrl_ball_effect_draw(nw4r::g3d::ScnProc* proc, bool opa);
void bctrl_ball_effect_drawsub(BCTRL_LOG* log);
extern const char* const tail_tex_file[BALL_TAIL_NUM];
