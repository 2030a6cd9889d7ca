// Character work, display and animation records, and the character services the hooks call.
#pragma once
#include "platform/types.h"

namespace nw4r { namespace g3d { class KlvScnMdl; class ScnMdlExpand; class ScnObj; } }

struct _PDISP;
struct _PANM;

namespace colli { struct CMPKHeader; }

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

struct FACE_ANM {
    s16 cur;
    s16 next;
};

namespace nw4r { namespace g3d { class AnmObjChrBlend; } }

// Display record of one model instance; the fields the library and the hooks use, in order.
struct _PDISP {
    u16 flag;         // 0x1 not placed, 0x2 quaternion, 0x4 quaternion alone, 0x8/0x10 force near/far,
                      // 0x20/0x40/0x80 material override, 0x100 scale left alone, 0x200 not updated,
                      // 0x1000 depth scale, 0x4000 no alpha id, 0x8000 fixed +90 degree turn
    s8 used;
    _PDISP* link;     // the record this one is joined to
    f32 ang;          // heading about the library's z axis
    f32 ang_x, ang_y; // turns about the library's x and y axes
    f32 quat[4];      // orientation x, y, z, w
    f32 pos[3];
    nw4r::g3d::KlvScnMdl* mdl;        // current model
    nw4r::g3d::ScnMdlExpand* mdlx;    // current expanded model
    nw4r::g3d::KlvScnMdl* mdl_near;
    nw4r::g3d::KlvScnMdl* mdl_far;
    nw4r::g3d::ScnMdlExpand* mdlx_near;
    nw4r::g3d::ScnMdlExpand* mdlx_far;
    f32 lod_dist;     // near/far switch distance
    f32 lod_val2;
    nw4r::g3d::ScnObj* attach[4];
    _PANM* anm;
    f32 scale[3];
    f32 zscale;       // depth scale
    colli::CMPKHeader* pack;          // motion pack (collision spheres of cloth and strings), or null
    const PD_CLOTH_ROW* cloth;        // cloth layout table, or null
    const PD_STRING_ROW* strings;     // string definition rows, or null
    s32 string_num;                   // number of strings in them
    FACE_ANM face;
};

// Animation record of one model.
struct _PANM {
    s16 active;
    u16 speed;        // 128 normal
    u16 flag;         // 0x1 wrapped, 0x2 one-shot ended, 0x10 cross-fade, 0x1000 root motion through the end,
                      // 0x2000 paused, 0x4000 secondary plays too, 0x8000 switch at once
    s16 req, play, sub;
    s16 fade_cnt;     // frame-step units
    s16 anm_num;
    void** snd;       // sound player per animation, or null
    s32 fade_len;     // 60 Hz frames
    nw4r::g3d::AnmObjChrBlend* blend;
    f32* len;         // frames per animation
    f32 weight;
    f32 val01;
    f32 last_frame;
    f32 move[3];      // root movement since the last update, 3D library frame
};

typedef void (*PWORK_CB)(void* arg);

namespace colli { struct _PressResult; }

struct _PWORK {
    s16 act;
    u16 flag;         // 0x1 hidden from the per-frame updates; 0x2/0x4 pitch-area bits kept (0x2, 0x20 side-0
                      // orientation); 0x8 face changes allowed
    u32 ctrl;         // 0x1/0x2 out of collision (position driven elsewhere); 0x4 collides with walls of
                      // attribute bit 25; 0x60000 face changes allowed
    f32 pos[3];
    f32 mvec[3];      // this frame's move; character collision adds it and clears it
    f32 dir;
    f32 radius;       // collision radius
    f32 height;       // collision height
    u8 colli_pri;     // collision priority
    PWORK_CB cb;
    void* cb_arg;
    colli::_PressResult* colli_res;  // the press record of the frame's collision pass
    u32 floor_attr;   // attribute of the floor polygon under the character, 0 when none
    u16 area;         // contact and pitch-area bits: 0x2 another character, 0x4 the ball, 0x8 a wall or no
                      // floor; 0x10/0x20/0x80/0x100/0x200 floor attribute bits 31/30/29/28/26; 0x40, 0x400,
                      // 0x800 the half and side of the pitch
    s16 touch[8];     // keys (pwk indices) of the characters touched
    s16 touch_num;
    _PDISP* disp[2];
};

extern _PWORK pwk[96];

_PDISP* pw_get_pdisp(_PWORK* pw);
void pd_update_pos(_PWORK* pw);
// After the collision pass: the pitch-area and floor bits, then the display position.
void pw_update_pos(_PWORK* pw);
int pw_change_anm2face(_PWORK* pw);
void klvGetSceneDirLight();
const char* getNodeNameHead();
const char* getNodeNameMant();
void pwk_clr();
void panm_clr();
void pdsp_clr();
struct PLAYER_DEF;
// The model record of a player's face: the first of the three candidates that is registered
// (the third when neither of the first two is).
int get_regist_facemdl(const PLAYER_DEF* p);
void Blur_FreeWork();
void CrossFade_FreeWork();
void pw_anm_snd_cb(long id, const char* label, u32 param, void* panm);
// Index 0-3 of the first empty scene-procedure slot of d, -1 when all are used or d is null.
int scnproc_alloc(_PDISP* d);
// Entry index of the node-scale table, or null when that entry is not in use.
const f32* get_node_scale(int index);
// The node-scale table index of a character, -1 when it has none.
int pw_get_node_scale_idx(const _PWORK* pw);
// The texture slot of cape index `mant` in cape texture table `table` (0 colour, 1 reflection),
// -1 when there is none.
int pchr_get_cape_tex(int table, int mant);
