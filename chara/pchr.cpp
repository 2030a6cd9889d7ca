// Character services: placeholders until the character display is built.
#include "chara/pchr.h"

#include <cmath>
#include <cstring>

#include "app/file.h"
#include "app/work.h"
#include "colli/OctTree.h"
#include "library/klv_scene.h"
#include "library/klv_work.h"
#include "platform/nw4r/g3d/g3d.h"
#include "match/PlayerDef.h"

_PWORK pwk[96];

_PDISP* pw_get_pdisp(_PWORK* pw) {
    if (pw == nullptr) return nullptr;
    return pw->disp[1] != nullptr ? pw->disp[1] : pw->disp[0];
}

// Placeholder: copies the position the display follows.
void pd_update_pos(_PWORK* pw) {
    _PDISP* d = pw_get_pdisp(pw);
    if (d == nullptr) return;
    std::memcpy(d->pos, pw->pos, sizeof d->pos);
    d->ang = pw->dir;
}

// The pitch-area bits (halves and sides, floor attributes) for the kinds that keep them; a move onto
// a place without floor is taken back in x and y.
void pw_update_pos(_PWORK* pw) {
    if (pw->flag & 0x6) {
        pw->area &= 0xF00F;
        if (pw->flag & 0x22) {
            if (pw->pos[1] > 0.0f) pw->area |= 0x40;
            pw->area |= pw->pos[0] > 0.0f ? 0x400 : 0x800;
        } else if (pw->pos[1] < 0.0f) {
            pw->area |= 0x40;
            pw->area |= pw->pos[0] < 0.0f ? 0x400 : 0x800;
        }
        if (app_wk.colli_blk != nullptr) {
            colli::_ResultFloor f;
            if (colli::CheckFloor(app_wk.colli_blk, pw->pos[0], pw->pos[1], pw->pos[2] + 0.1f, &f)) {
                pw->floor_attr = f.attr;
                static const struct { u32 attr; u16 area; } bits[] = {
                    {0x80000000u, 0x10}, {0x40000000u, 0x20}, {0x20000000u, 0x80}, {0x10000000u, 0x100}, {0x04000000u, 0x200}};
                for (const auto& b : bits)
                    if (f.attr & b.attr) pw->area |= b.area;
            } else {
                pw->floor_attr = 0;
                pw->area |= 0x8;
                pw->pos[0] -= pw->mvec[0];
                pw->pos[1] -= pw->mvec[1];
            }
        }
    }
    pd_update_pos(pw);
}

// Placeholder: the pending face becomes current.
int pw_change_anm2face(_PWORK* pw) {
    _PDISP* d = pw_get_pdisp(pw);
    if (d == nullptr) return 0;
    d->face.cur = d->face.next;
    return 1;
}

// The scene light direction: the first enabled light of the scene root (lights of the second kind
// alone skipped) with a position, else with a direction, normalised into the library's frame.
void klvGetSceneDirLight() {
    nw4r::g3d::ScnRoot* r = klvGetScnRoot();
    if (r == nullptr) return;
    nw4r::g3d::LightSetting& ls = r->GetLightSetting();
    for (u32 i = 0; i < ls.GetNumLightObj(); i++) {
        const nw4r::g3d::LightObj& l = ls.GetLightObjArray()[i];
        if (!(l.flag & 0x1)) continue;  // disabled, or of the second kind only
        Vec v = l.pos;
        if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) v = l.dir;
        const f32 len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (!(len > 0.0f)) continue;
        // 3D library (x, y, z) is the library's (z, x, y)
        klvwk.light_dir[0] = v.z / len;
        klvwk.light_dir[1] = v.x / len;
        klvwk.light_dir[2] = v.y / len;
        return;
    }
}
const char* getNodeNameHead() { return "head"; }  // placeholder node names
const char* getNodeNameMant() { return "mant"; }

void pwk_clr() { std::memset((void*)pwk, 0, sizeof pwk); }
void panm_clr() {
    if (panm != nullptr) std::memset((void*)panm, 0, sizeof(_PANM) * panm_num);
}
void pdsp_clr() {
    if (pdsp != nullptr) std::memset((void*)pdsp, 0, sizeof(_PDISP) * pdsp_num);
}
void Blur_FreeWork() {}       // placeholder: nothing allocated
void CrossFade_FreeWork() {}  // placeholder: nothing allocated
void pw_anm_snd_cb(long, const char*, u32, void*) {}  // placeholder: no sound events

int get_regist_facemdl(const PLAYER_DEF* p) {
    if (MDLIsRegist(p->face_mdl[0])) return p->face_mdl[0];
    if (MDLIsRegist(p->face_mdl[1])) return p->face_mdl[1];
    return p->face_mdl[2];
}

int scnproc_alloc(_PDISP* d) {
    if (d == nullptr) return -1;
    for (int i = 0; i < 4; i++)
        if (d->attach[i] == nullptr) return i;
    return -1;
}
const f32* get_node_scale(int) { return nullptr; }   // placeholder: no node-scale table yet
int pw_get_node_scale_idx(const _PWORK*) { return -1; }  // placeholder: no node scales yet
int pchr_get_cape_tex(int, int) { return -1; }        // placeholder: no cape textures registered yet
