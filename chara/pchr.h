// Character works, display and animation records and their pools; building player models;
// animation binding and partial blends; the character services the application hooks call.
#pragma once
#include <cstdint>

#include "platform/nw4r/g3d/g3d.h"
#include "platform/types.h"

namespace nw4r {
namespace g3d {
class KlvScnMdl;
class ScnMdlExpand;
class ScnObj;
class AnmObjChrBlend;
class ResFile;
class ResMdl;
class Camera;
}  // namespace g3d
}  // namespace nw4r

struct _PDISP;
struct _PANM;
struct _PWORK;
struct PCHRDT;
struct PLAYER_DEF;
namespace colli { struct _PressResult; struct CMPKHeader; }

// A row of a cloth layout table: one chain hanging from a node (the table ends at a null name).
struct PD_CLOTH_ROW {
    const char* node;
    s32 length;  // centimetres
    s32 count;   // vertices
    s32 mass;    // 100 = 1 kg
};

// A row of a string definition table: one bone of a hair or ribbon string (four rows a string at
// most; a bone named "null" ends a string early).
struct PD_STRING_ROW {
    const char* bone;
    s32 mass;   // percent
    s32 kind;   // 0-3
    s32 group;  // collision channel that pushes the node
    s32 neck;   // percent
};

// Display record of one model instance (pool pdsp).
struct _PDISP {
    s8 use;
    u8 node;          // node index on the parent model this record hangs from
    u16 flag;         // 0x1 hidden, 0x2 quaternion, 0x4 quaternion alone, 0x8/0x10 force near/far,
                      // 0x20/0x40/0x80 material override, 0x100 scale left alone (node-scale callback),
                      // 0x200 not updated, 0x1000 depth scale, 0x2000 owns a private model file,
                      // 0x4000/0x8000 update class (0x8000 alone: fixed +90 degree turn)
    _PDISP* next;     // a face record's body; the record an extra part or a child hangs from
    f32 ang;          // facing, about the library's z axis
    f32 ang_x, ang_y; // turns about the library's x and y axes
    f32 quat[4];      // orientation x, y, z, w (attachment, replay)
    f32 pos[3];
    void* mdlfile;    // model file data, a private copy or the registry's
    nw4r::g3d::KlvScnMdl* mdl;        // current model
    nw4r::g3d::ScnMdlExpand* mdlx;    // current expansion object
    nw4r::g3d::KlvScnMdl* mdl_near;
    nw4r::g3d::KlvScnMdl* mdl_far;
    nw4r::g3d::ScnMdlExpand* mdlx_near;
    nw4r::g3d::ScnMdlExpand* mdlx_far;
    f32 lod_dist;     // camera distance beyond which the far model is used
    f32 lod_val2;
    nw4r::g3d::ScnObj* attach[4];     // draw procedures
    _PANM* anm;
    f32 radius;
    f32 height;
    f32 scale[3];
    f32 zscale;       // depth scale
    f32 scale2;       // 1.3 x the radius for single models; a player body's head scale
    const u8* nodepos;  // the character's node-position table (20-byte entries)
    s32 nodepos_null;   // its entries named "null"
    colli::CMPKHeader* pack;          // motion pack (collision spheres of cloth and strings), or null
    const PD_CLOTH_ROW* cloth;        // cloth layout table of an extra part, or null
    const PD_STRING_ROW* strings;     // string definition rows, or null
    s32 string_num;                   // number of strings in them
    s32 mdl_ext;        // value of the 12-byte character table
    _PDISP* extra;      // extra body part of a body record
    void* resfile;      // the model file read by the 3D library (ResFileData), released with the record
    void* texres[4];    // the texture set's files read by the 3D library, released with the record
};

// Animation record (pool panm).
struct _PANM {
    s16 use;
    u16 speed;        // 128 normal
    u16 flag;         // 0x1 wrapped, 0x2 one-shot ended, 0x10 cross-fade running, 0x1000 root motion through
                      // the end, 0x2000 frozen, 0x4000 a partial blend is active, 0x8000 switch at once
    s16 no;           // requested animation
    s16 old_no;       // previous animation, the blend source
    s16 mix_no;       // animation mixed below a node, -1 none
    s16 blend_cnt;    // frame-step units since the change
    s16 anm_num;
    void** snd;       // sound player per animation, or null
    s32 fade_len;     // 60 Hz frames
    s32 pw_no;        // pwk slot of the owner
    s32 anm_on;       // 1 for a player's body
    nw4r::g3d::AnmObjChrBlend* blend;
    f32* frames;      // length of each animation in frames
    f32 weight;
    f32 val01;
    f32 last_frame;
    f32 move[3];      // root movement since the last update, 3D library frame
    void* res[4];     // the animation files read by the 3D library (ResFileData)
    // Online sync pause: the blend it holds at rate 0 and the rate it gives back at the pause's end.
    nw4r::g3d::AnmObjChrBlend* held;
    f32 held_rate;
};

typedef void (*PW_PROC)(void* pw, uintptr_t arg);
typedef void (*PW_ANMSND_CB)(_PWORK* pw, const u8* entry, PCHRDT* body);

// kind bits
enum : u16 {
    PW_KIND_SLEEP = 0x0001,
    PW_KIND_AREA = 0x0002,
    PW_KIND_PLAYER = 0x0004,
    PW_KIND_HEAD = 0x0008,
    PW_KIND_SIDE0 = 0x0020,
    PW_KIND_NOFREEZE = 0x0080,
};
// flag bits
enum : u32 {
    PW_HIDE = 0x1,
    PW_NOCOLLI = 0x2,
    PW_ACT_TMP = 0x4,
    PW_NOSMOKE = 0x8,
    PW_MIXANM = 0x10,
    PW_HEROTIME = 0x20,
    PW_FREEZE = 0x80,
    PW_KEYMAN = 0x100,
    PW_CORV = 0x200,
    PW_RESOBJ = 0x20000,
    PW_FACE_ANM = 0x40000,
};
// area bits
enum : u16 {
    PW_AREA_BALLHIT = 0x0004,
    PW_AREA_NOFLOOR = 0x0008,
    PW_AREA_ATTR_NEG = 0x0010,
    PW_AREA_ATTR30 = 0x0020,
    PW_AREA_YPLUS = 0x0040,
    PW_AREA_ATTR29 = 0x0080,
    PW_AREA_ATTR28 = 0x0100,
    PW_AREA_ATTR26 = 0x0200,
    PW_AREA_XPLUS = 0x0400,
    PW_AREA_XMINUS = 0x0800,
};

// Character work.
struct _PWORK {
    u32 guid;         // allocation serial, never 0
    _PDISP* disp;     // main display record; a player's face, whose next is the body
    f32 pos[3];       // library frame, z up
    f32 mvec[3];      // this frame's move; character collision adds it and clears it
    f32 dir;
    f32 radius;
    f32 height;
    u8 team_id;
    s8 member;        // index in the side's list
    u8 side;
    u8 colli_pri;
    colli::_PressResult* colli_res;
    s16 pchr;         // character id of disp; above 0 while in use
    u16 kind;
    u32 flag;
    u32 floor_attr;   // attribute of the floor polygon under the character, 0 when none
    u16 area;
    s16 sub_id;
    s16 ply_id;
    s16 face_no;
    s16 field_pos;
    s16 field_pos_def;
    u8 info_flag;
    u8 face_base;
    u8 def_style;
    s8 nscale_slot;
    s16 touch[8];     // pwk slots of the characters touched this frame
    s16 touch_num;
    s32 res_obj;
    u32 mix_id;
    void* mparam;
    const u8* prec96;
    PW_ANMSND_CB anmsnd_cb;
    PW_PROC proc;
    uintptr_t proc_arg;
    // The user area: each user keeps its own fields from here.
    union {
        struct {  // match players
            u8 team, team_no, ply_no, user, level, gp_fast;
            f32 hero_time, act_tm2;
            u8 off_sp_time, def_sp_time, shoot_lv, gk_sp_time;
            f32 def_sp_tm, gk_waza_power;
            s32 role, act;
            u32 act_req, act_flag;
            u32 act_w0, act_tm, act_w1, act_w2, act_w3, act_w4, act_w5;
            u8 cam_flag, dmg_flag;
            u32 tech_eff;  // the running effect of a dribble technique
            s32 sp_phase;  // the kick-off taker's phase
            f32 sp_tm;
            f32 ball_dir, shoot_power, corv_power;
            u8 corv_lv, corv_no, dshoot_flag, slow_flag;
            f32 run_trg[3];  // the run target of the role
        };
        struct {  // the ball
            s32 ball_wait;     // frames the last player keeps his touch
            u8 ball_kicker;    // global index of the last player who played it, 100 when nobody has
            u8 ball_kicked;    // played since the end of the last ball update
            u8 ball_eff_bound; // the ball effect ends at the first bounce
            u8 ball_eff_on[2];
            u32 ball_eff[2];   // effect handles
            u8 ball_se_on[2];
            s32 ball_se[2];    // sound handles
            s32 ball_se_id[2];
        };
        struct {  // the caravan map's characters
            s8 crv_dir;           // direction it last moved in, -1 none
            s8 crv_trg_cell[2];   // the cell it walks to (column, row)
            u8 crv_face;
            s16 crv_cell[2];      // the cell it stands on (column, row)
            f32 crv_heading;      // towards the walk's target
            f32 crv_trg[3];       // the walk's target position
            f32 crv_home[2];      // a cell character's home: its cell's centre
            s32 crv_anm;          // caravan animation kind
        };
        u8 user_area[128];
    };
};

extern _PWORK pwk[96];

// The node-scale world-matrix callback of a slot (scale in the 3D library's axis order).
class appScnMdlCallback : public nw4r::g3d::ICalcWorldCallback {
public:
    appScnMdlCallback() : node(0), active(0) { scale[0] = scale[1] = scale[2] = 1.0f; }
    ~appScnMdlCallback() override {}
    void ExecCallbackA(nw4r::g3d::ChrAnmResult* r, nw4r::g3d::ResMdl mdl, nw4r::g3d::FuncObjCalcWorld* f) override;
    f32 scale[3];
    u32 node;
    s8 active;
};
extern appScnMdlCallback gCBNodeScale[24];

// Partial blend entry.
struct PW_MIX {
    s32 no;
    s32 mix_no;
    u32 node;
    _PDISP* disp;
    u32 serial;  // 0 free
};
extern PW_MIX pw_mix_tbl[8];
extern u32 pw_guid;  // allocation serial counter, never 0

// ---- works and pools ----
_PWORK* pw_aloc(_PWORK* pw, short pchr, u8 flags);
void pw_free(_PWORK* pw);
void pwk_clr();
_PDISP* pd_aloc();
_PANM* pa_aloc();
void pdsp_clr_sub(_PDISP* d);
void panm_clr_sub(_PANM* a);
void pdsp_clr();
void panm_clr();
int scnproc_alloc(_PDISP* d);
// The node-scale slot of a character, -1 when it has none.
int pw_get_node_scale_idx(const _PWORK* pw);
// The texture slot of cape index `mant` in cape texture table `table` (0 colour, 1 reflection),
// -1 when there is none.
int pchr_get_cape_tex(int table, int mant);
void pw_set_pos(_PWORK* pw, f32 x, f32 y, f32 z);
void pw_set_dir(_PWORK* pw, float rad);
void pw_set_dir(_PWORK* pw, int n);
_PDISP* pw_get_pdisp(_PWORK* pw);
void pd_update_pos(_PWORK* pw);
void pw_update_pos(_PWORK* pw);
void pw_freeze_one(_PWORK* pw, bool on);
void pw_freeze(bool on);
void pchr_node_set_scale(int slot, float x, float y, float z);
const f32* get_node_scale(int slot);
int pw_get_nodepos(_PWORK* pw, int index, float* out);
bool pw_check_inner(_PWORK* pw, const float* eye, const float* target, float scale, bool point);
nw4r::g3d::Camera* SetCameraObj(const float* eye, const float* target);
void DeleteCameraObj(nw4r::g3d::Camera* cam);
void CnvScreenMenu(void* camera, const float* pos, float* out);
void appEffSetPos(u32 effect, const float* pos, float a, float b, float c);

// ---- player models ----
_PWORK* pw_aloc_id(const PLAYER_DEF* def, _PWORK* pw, int ply_id, int side, u8 flags);
_PWORK* pw_aloc_id(_PWORK* pw, int ply_id, int side, u8 flags);
void create_mdl(_PDISP* disp, PCHRDT* own, PCHRDT* other, u8 flags);
void MdlSwapTexture(const PLAYER_DEF* def, nw4r::g3d::KlvScnMdl* mdl, PCHRDT* chr);
const char* pchr_tex_name(int index);  // texture-name table entry, "" when absent
int get_regist_facemdl(const PLAYER_DEF* p);
u32 pchr_get_bodychild_num(u32 n, int ply_id);
int pchr_get_anmid_to_pchr(const PCHRDT* chr);
const char* getNodeNameHead();
const char* getNodeNameMant();
const char* pchr_name(int index);  // resident name table entry, "" when absent

// ---- animation ----
// Resource files of scene models that have no display record to hold them (the special-move and
// goal scenes' participants, their textures and capes): kept until the scene releases its resource
// objects, then released together.
void pchr_keep_resfile(nw4r::g3d::ResFile f);
void pchr_release_resfiles();
// The costume join of the players who wear a cape: the part model (made by the special-move scene's
// model service when `body` is null) with its texture variant by the player's costume kind; null
// when the part cannot be made.
nw4r::g3d::KlvScnMdl* pchr_join_bodymdl_mavik(const PLAYER_DEF* def, int part, u32* count, _PDISP* body,
                                              nw4r::g3d::ScnMdlExpand* x, nw4r::g3d::KlvScnMdl* face);
int MDLBind_rcha(nw4r::g3d::ResFile& file, nw4r::g3d::ResMdl& mdl, nw4r::g3d::KlvScnMdl* scn, const char* name);
int MDLBind_rcha(nw4r::g3d::ResFile& file, nw4r::g3d::ResMdl& mdl, nw4r::g3d::KlvScnMdl* scn, int index);
int MDLBind_rvia(nw4r::g3d::ResFile& file, nw4r::g3d::ResMdl& mdl, nw4r::g3d::KlvScnMdl* scn, const char* name);
int MDLBind_rvia(nw4r::g3d::ResFile& file, nw4r::g3d::ResMdl& mdl, nw4r::g3d::KlvScnMdl* scn, int index);
int MDLBind_rcla(nw4r::g3d::ResFile& file, nw4r::g3d::ResMdl& mdl, nw4r::g3d::KlvScnMdl* scn, const char* name);
int MDLBind_rcla(nw4r::g3d::ResFile& file, nw4r::g3d::ResMdl& mdl, nw4r::g3d::KlvScnMdl* scn, int index);
int MDLBind_rtpa(nw4r::g3d::ResFile& file, nw4r::g3d::ResMdl& mdl, nw4r::g3d::KlvScnMdl* scn, const char* name);
int MDLBind_rtpa(nw4r::g3d::ResFile& file, nw4r::g3d::ResMdl& mdl, nw4r::g3d::KlvScnMdl* scn, int index);
int MDLBind_rtsa(nw4r::g3d::ResFile& file, nw4r::g3d::ResMdl& mdl, nw4r::g3d::KlvScnMdl* scn, const char* name);
int MDLBind_rtsa(nw4r::g3d::ResFile& file, nw4r::g3d::ResMdl& mdl, nw4r::g3d::KlvScnMdl* scn, int index);
bool IsMDLBind_rtsa(void* scn);
// One animation of a file bound to a model and set on it: its resource handle, or -1 when it does
// not bind to the model.
int MDLBind_rcha_sub(nw4r::g3d::ResMdl& mdl, nw4r::g3d::KlvScnMdl* scn, nw4r::g3d::ResAnmChr& res);
int MDLBind_rcla_sub(nw4r::g3d::ResMdl& mdl, nw4r::g3d::KlvScnMdl* scn, nw4r::g3d::ResAnmClr& res);
int MDLBind_rtsa_sub(nw4r::g3d::ResMdl& mdl, nw4r::g3d::KlvScnMdl* scn, nw4r::g3d::ResAnmTexSrt& res);
int MDLBind_rtpa_sub(nw4r::g3d::ResMdl& mdl, nw4r::g3d::KlvScnMdl* scn, nw4r::g3d::ResAnmTexPat& res);
int MDLBind_rvia_sub(nw4r::g3d::ResMdl& mdl, nw4r::g3d::KlvScnMdl* scn, nw4r::g3d::ResAnmVis& res);
void pa_set_anm(_PANM* a, int no);
void pw_ini_anm(_PWORK* pw, int no, int face_record);
void pw_mix_anm(_PWORK* pw, int no, int mix_no, int face_record, const char* node);
void pw_rebind_node(_PWORK* pw);
int pw_change_anm2face(_PWORK* pw);
void pw_change_face(_PWORK* pw, int face);
void pw_anm_snd_cb(long id, const char* label, u32 param, void* anm);

// ---- fall-off, scene light, goal mark ----
void Falloff_Play(_PWORK* pw, const char* name, bool flag);
void Falloff_Set(_PWORK* pw, u32 index, float rate);
void klvGetSceneDirLight();
extern u8 GoalFlag;
void GNEffect_GoalGudgment();

void Blur_FreeWork();
void CrossFade_FreeWork();
