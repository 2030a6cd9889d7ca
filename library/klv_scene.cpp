// The scene root: made once at boot with its default light; lights and fog follow klvwk each frame.
#include "library/klv_scene.h"

#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "library/wii_memory.h"

using namespace nw4r::g3d;

namespace {
// Library frame (x, y on the ground, z up) to the 3D library's frame.
Vec to_g3d(const f32* v) { return Vec{v[1], v[2], v[0]}; }
GXColor rgb_of(u32 c) { return GXColor{(u8)(c >> 16), (u8)(c >> 8), (u8)c, 255}; }

// Light 0 of light set 0 and its ambient light take the klvwk light: its direction (the light
// stands far back along it from the eye), colour and ambient colour.
void light_from_work(ScnRoot* r) {
    LightSetting& ls = r->GetLightSetting();
    LightSet set = ls.GetLightSet(0);
    int li = set.GetLightObjIdx(0);
    if (li >= 0 && (u32)li < ls.GetNumLightObj()) {
        LightObj& l = ls.GetLightObjArray()[li];
        Vec d = to_g3d(klvwk.light_dir), e = to_g3d(klvwk.cam_eye);
        l.InitLightDir(d.x, d.y, d.z);
        l.InitLightPos(e.x + d.x * -100000.0f, e.y + d.y * -100000.0f, e.z + d.z * -100000.0f);
        l.InitLightColor(rgb_of(klvwk.light_col));
    }
    int ai = set.GetAmbLightObjIdx();
    if (ai >= 0 && (u32)ai < ls.GetNumLightObj()) {
        GXColor a = rgb_of(klvwk.ambient_col);
        ls.GetAmbLightObjArray()[ai] = AmbLightObj{a.r, a.g, a.b, 255};
    }
}
}  // namespace

// The library's own light: white, slanting down, over a grey ambient light.
void klvLightDefault() {
    klvwk.light_col = 0xFFFFFF;
    klvwk.ambient_col = 0x404040;
    klvwk.light_dir[0] = 1.0f;
    klvwk.light_dir[1] = 0.5f;
    klvwk.light_dir[2] = -2.0f;
    klvCalNormal(klvwk.light_dir);
}

ScnRoot* klvGetScnRoot() { return static_cast<ScnRoot*>(klvsys.scn_root); }

int klvCreateScene(u32 maxChildren, u32 maxScnObj, u32 numLightObj, u32 numLightSet) {
    u32 size = 0;
    ScnRoot* r = ScnRoot::Construct(klvGetAllocator(1), &size, maxChildren, maxScnObj, numLightObj, numLightSet);
    if (!r) return 0;
    r->SetCurrentCamera(0);
    klvsys.scn_root = r;
    klvSceneLightInit();
    return 1;
}

// Light set 0: light object 0 in slot 0, the other slots empty, ambient light 0. Every light and
// ambient light starts as the root made it (a scene animation may have coloured, moved or switched
// off any of them), then light 0 and the ambient light take the klvwk light.
void klvSceneLightInit() {
    ScnRoot* r = klvGetScnRoot();
    if (!r) return;
    LightSetting& ls = r->GetLightSetting();
    LightSet* set = ls.GetLightSetPtr(0);
    if (!set || ls.GetNumLightObj() == 0) return;
    for (u32 i = 0; i < ls.GetNumLightObj(); i++) {
        ls.GetLightObjArray()[i].Clear();
        ls.GetAmbLightObjArray()[i] = AmbLightObj{0, 0, 0, 0};
    }
    set->SelectLightObj(0, 0);
    for (u32 i = 1; i < 8; i++) set->SelectLightObj(i, -1);
    set->SelectAmbLightObj(0);
    LightObj& l = ls.GetLightObjArray()[0];
    l.Clear();
    l.InitLightColor(GXColor{255, 255, 255, 255});
    l.InitLightAttnA(1.0f, 0.0f, 0.0f);
    l.InitLightAttnK(1.0f, 0.0f, 0.0f);
    l.Enable();
    // A scene that no scene animation lights, and whose program lights nothing itself, starts in
    // the library's light rather than a light without a direction, which draws every lit model black.
    light_from_work(r);
}

void klvScenePushBack(void* obj) {
    ScnRoot* r = klvGetScnRoot();
    if (!obj || !r) sys_err_prt("FAILED klv_scene:%d Lines", __LINE__);
    r->PushBack(static_cast<ScnObj*>(obj));
}

void klvSceneFrameBegin() {
    ScnRoot* r = klvGetScnRoot();
    if (!r) return;
    for (u32 n = r->Size(); n > 0; n--) r->Remove(n - 1);
    // Fog 0 follows the klvwk fog and camera planes; materials that ask for fog use it.
    Fog fog = r->GetFog(0);
    fog.SetGXFogType(GX_FOG_PERSP_LIN);
    fog.SetZ(klvwk.fog_start, klvwk.fog_end);
    fog.SetNearFar(klvwk.cam_near, klvwk.cam_far);
    fog.SetFogColor(rgb_of(klvwk.fog_col));
    if (klvwk.mode & 0x10) return;  // the application lights the scene itself
    light_from_work(r);
}
