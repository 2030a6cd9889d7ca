// The stadium map model: creation, scale, scene camera animations and the named node groups
// hidden for restarts seen from close.
#pragma once
#include "platform/types.h"

struct _PDISP;
namespace nw4r { namespace g3d { class AnmScn; } }

enum { MAP_ROW_NUM = 39, MAP_LIST_NUM = 11, MAP_PITCH_WORDS = 14 };
enum : u32 { APPF_MAP_SCNANM = 0x20, APPF_MAP_SCNANM_SET = 0x40 };

// Per map number: where each node-name list starts in the resident name table (0 none). Columns:
// 0 general, 1-4 corner kicks 0-3, 5 corner kick < 0, 6-9 throw-ins 0-3, 10 throw-in < 0.
extern const s32 SysStr_HideNode[MAP_ROW_NUM][MAP_LIST_NUM];

// The stadium map's state.
struct MAP_WORK {
    _PDISP* disp;                   // the map's display record (the file's last model)
    s32 map;                        // map number, 0 none
    s32 list[MAP_LIST_NUM];         // the map's row of SysStr_HideNode
    s32 anm[5];                     // resource ids: character, texture SRT, colour, pattern, visibility
    s32 scale;                      // thousandths
    s32 base[MAP_PITCH_WORDS];      // the pitch dimensions as loaded (game parameter words 1-14)
    u8 base_set;
    // The general list is hidden. Kept here, not in an application flag: the match reads the
    // application's bit 0x1000 as its fusion switch, which the broadcast view's hiding must not
    // throw.
    u8 hidden;
};
extern MAP_WORK map_wk;

void MAPCreate(int map, bool scene_anm);
void MAPDestroy();
void MAPSetScale(float scale, bool show_nets);
void MAPHideNode(bool hide);
void MAPHideCenterLineNode(bool hide);
void MAPHideShadowNode(bool hide);
void MAPHideCornerKickNode(bool hide, int corner);
void MAPHideFreeKickNode(bool hide, int goal);
void MAPHideThrowinNode(bool hide, int pos);
void MDLSet_AnmScn(int stadium, bool half_time);
// Unbinds and destroys the scene animation in the application's slot (a screen leaving that set one).
void MDLClear_AnmScn();
