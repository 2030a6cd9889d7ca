// Character work, display and animation records, and the character services the hooks call.
#pragma once
#include "platform/types.h"

namespace nw4r { namespace g3d { class KlvScnMdl; class ScnMdlExpand; class ScnObj; } }

struct _PDISP;
struct _PANM;

struct FACE_ANM {
    s16 cur;
    s16 next;
};

struct _PDISP {
    u16 flag;
    s8 used;
    _PDISP* link;
    f32 pos[3];
    f32 ang;
    nw4r::g3d::KlvScnMdl* mdl;        // current model
    nw4r::g3d::ScnMdlExpand* mdlx;    // current expanded model
    nw4r::g3d::KlvScnMdl* mdl_near;
    nw4r::g3d::KlvScnMdl* mdl_far;
    nw4r::g3d::ScnMdlExpand* mdlx_near;
    nw4r::g3d::ScnMdlExpand* mdlx_far;
    f32 lod_dist;
    nw4r::g3d::ScnObj* attach[4];
    _PANM* anm;
    FACE_ANM face;
};

struct _PANM {
    s16 active;
    u16 speed;
    u16 flag;
};

typedef void (*PWORK_CB)(void* arg);

struct _PWORK {
    s16 act;
    u16 flag;
    u32 ctrl;
    f32 pos[3];
    f32 dir;
    PWORK_CB cb;
    void* cb_arg;
    u32 colli_res;
    _PDISP* disp[2];
};

extern _PWORK pwk[96];

_PDISP* pw_get_pdisp(_PWORK* pw);
void pd_update_pos(_PWORK* pw);
int pw_change_anm2face(_PWORK* pw);
void klvGetSceneDirLight();
const char* getNodeNameHead();
const char* getNodeNameMant();
void pwk_clr();
void panm_clr();
void pdsp_clr();
void Blur_FreeWork();
void CrossFade_FreeWork();
void pw_anm_snd_cb(long id, const char* label, u32 param, void* panm);
