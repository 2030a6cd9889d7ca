// Sprite builders: PRIM_SPR from texture cuts and layout cells, texture rectangles, scaling about
// a box and the circular gauge.
#pragma once
#include "platform/types.h"

// Forward declarations are enough because the functions below take these types by pointer only.
struct PRIM_SPR;
struct KLV_TEXCUT;
struct STRUC_LAYOUT;

u32 sprt_kind_attr(int kind);
void make_sprtprim(const KLV_TEXCUT* cut, PRIM_SPR* prim, int x, int y, s8 flags, f32 alpha);
void make_sprt_layout2(const STRUC_LAYOUT* layout, PRIM_SPR* prim, s8 flags);
void make_sprt_layout(const STRUC_LAYOUT* layout, PRIM_SPR* prim, s8 flags, int x, int y, f32 alpha);
void set_tcut_to_uv(const KLV_TEXCUT* cut, PRIM_SPR* prim, int mode);
// Reads prim->attr to choose the uv form, so fill in attr first.
void set_tcut_to_uv2(const KLV_TEXCUT* cut, PRIM_SPR* prim, int mode);
void set_lot_to_uv(const STRUC_LAYOUT* layout, PRIM_SPR* prim, int mode);
void set_uv_to_prm(PRIM_SPR* prim, int u, int v, int w, int h, int mode);
void set_lot_to_xyuw(PRIM_SPR* prim, const STRUC_LAYOUT* layout);
void set_spr_cut(PRIM_SPR* prim, const KLV_TEXCUT* cut);
void set_spr_cut2(PRIM_SPR* prim, const KLV_TEXCUT* cut);
// x, y, w and h describe the box at 100 percent; pass the same ones each time, not the previous
// result.
void set_prim_scale(PRIM_SPR* prim, int x, int y, int w, int h, int percent);
// The template is copied for each piece and stays unchanged. A max below 8 draws nothing.
void dsp_Circlegage(int value, int max, int anticlockwise, const PRIM_SPR* prim, int no_draw);
