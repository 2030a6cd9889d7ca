// The scene light direction read every frame from the 3D scene's lights.
#include <cmath>

#include "chara/pchr.h"
#include "library/klv_scene.h"
#include "library/klv_work.h"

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
