// Character shadows: blob spots on the ground under a display record's nodes or on the floor under
// it, and the render-to-texture silhouettes of groups of characters.
#pragma once
#include "chara/pchr.h"

namespace colli { struct _Vec3D; }

enum : u32 { SHADOW_TAG = 0x4B414745, SHADOW_CLOTH_TAG = 0x4D414E54 };
enum { SHADOW_NODE_NUM = 4, SHADOW_RTT_NUM = 4, SHADOW_RTT_TEX_BYTES = 32768 };

// The blob shadow record (36 bytes, the owner as a console address).
struct SHADOW_REC {
    u32 tag;
    u32 owner;       // _PDISP*
    u8 node_mode;    // 1 spots under the nodes, 0 one spot on the floor
    u8 resolved;     // node indices looked up
    u8 enabled;
    u8 floor_check;
    f32 offset;      // floor spot height
    s32 node[SHADOW_NODE_NUM];
    u32 rgba;
};
static_assert(sizeof(SHADOW_REC) == 36);

// A render-to-texture shadow work.
struct RenTexShadowWork {
    u8 tex[SHADOW_RTT_TEX_BYTES];   // 128 x 128 RGB565
    _PDISP* disp[4];
    u32 grey;                        // grey in the three colour bytes, alpha 0
    nw4r::g3d::ScnProc* proc;
    s32 num;
    f32 quad[4][3];                  // ground corners (library frame): the texture's (0,0), (1,0), (1,1), (0,1)
    u8 drawn;
    u8 enabled;
};
extern RenTexShadowWork* RenTexShadowWorkTbl[SHADOW_RTT_NUM];
extern f32 ShadowOffset;

void Shadow_InitOffset();
int Shadow_Init(_PDISP* disp, bool bounding, bool node_mode, int priority, bool floor_check);
void Shadow_SetOffset(_PWORK* p, float offset);
void Shadow_SetRGBA(_PWORK* p, u32 rgba);
void Shadow_Enable(_PWORK* p);
void Shadow_Disable(_PWORK* p);
// The same on a display record directly (its joined record when there is one).
void Shadow_SetRGBA(_PDISP* d, u32 rgba);

void Shadow_InitTexDrawOrtho();
void Shadow_CleanupTexDrawOrtho();
void Shadow_SetTexDrawOrtho(u8 grey, _PDISP* a, _PDISP* b, _PDISP* c, _PDISP* d);
void Shadow_ClrTexDrawOrtho(_PDISP* disp);
void Shadow_ClrAllTexDrawOrtho();
void Shadow_DisableTexDrawOrtho(_PDISP* disp);
void Shadow_TexDrawOrthoExec();
// Prepares the 256 x 256 render target at the frame buffer's corner: black, depth at the far end.
void Shadow_ClearDrawArea();
// Draws a work's characters along `light` (library frame) into its texture and finds the ground
// quad the texture lies on; false when none of them is shown.
bool Shadow_TexDrawOrtho(RenTexShadowWork* w, const f32* light);

// Where a node at `pos` casts its spot: the line along `light` cut with the ground plane at
// `height` (library frame, z up); false when the light runs parallel to the ground.
bool Shadow_CalcNodeSpot(const f32* pos, const f32* light, f32 height, f32* out);
