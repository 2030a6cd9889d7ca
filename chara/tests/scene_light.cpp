// The scene light direction read back from the scene root's lights.
#include <gtest/gtest.h>

#include "chara/pchr.h"
#include "library/tests/g3d_testing.h"

using namespace nw4r::g3d;

// Sets up two scene lights per case and checks which vector becomes the unit light direction: the
// first enabled light with a non-zero position or direction wins, its position ahead of its
// direction.
TEST(SceneDirLight, FirstEnabledLightWithAPositionOrADirection) {
    g3dtest::startScene();
    LightObj* lights = klvGetScnRoot()->GetLightSetting().GetLightObjArray();
    struct Light {
        bool on;
        Vec pos, dir;
    };
    struct Case {
        const char* what;
        Light l0, l1;
        f32 want[3];  // library frame
    } cases[] = {
        {"nothing to read leaves it", {true, {0, 0, 0}, {0, 0, 0}}, {false, {0, 0, 0}, {0, 0, 0}}, {0.6f, 0.0f, 0.8f}},
        {"the position first", {true, {0, 0, 5}, {0, -1, 0}}, {false, {0, 0, 0}, {0, 0, 0}}, {1, 0, 0}},
        {"a disabled light is passed over", {false, {0, 0, 5}, {0, 0, 0}}, {true, {0, 0, 0}, {0, -2, 0}}, {0, 0, -1}},
        {"zero vectors are passed over", {true, {0, 0, 0}, {0, 0, 0}}, {true, {3, 0, 4}, {0, 0, 0}}, {0.8f, 0.6f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reseeded for each case, so a result left by the previous one cannot pass for the
        // untouched direction the first case expects.
        klvwk.light_dir[0] = 0.6f, klvwk.light_dir[1] = 0.0f, klvwk.light_dir[2] = 0.8f;
        for (int i = 0; i < 2; i++) {
            const Light& l = i ? c.l1 : c.l0;
            lights[i].Clear();
            lights[i].pos = l.pos, lights[i].dir = l.dir;
            if (l.on) lights[i].Enable();
        }
        klvGetSceneDirLight();
        // The axes turn as well as the length: position (3, 0, 4) has length 5, and (z, x, y) / 5
        // gives (0.8, 0.6, 0).
        for (int k = 0; k < 3; k++) EXPECT_NEAR(klvwk.light_dir[k], c.want[k], 1e-6f) << k;
    }
}
