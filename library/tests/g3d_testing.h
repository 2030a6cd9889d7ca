// Shared set-up of the 3D tests: the library's heaps and graphics, the scene, and models made by
// the model builder from a description.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/klv_calc.h"
#include "library/klv_scene.h"
#include "library/klv_work.h"
#include "library/tests/lib_testing.h"
#include "platform/nw4r/g3d/g3d.h"
#include "tools/lib/model_build.h"

namespace g3dtest {

// Heaps, graphics and the scene of the boot path.
inline void startScene() {
    if (klvsys.scn_root) return;
    // a suite may have set up the heaps and the 2D layer already
    if (klvsys.mem1_heap == nullptr) libtest::start2D();
    wiiSetWideMode(0);
    ASSERT_EQ(klvCreateScene(256, 512, 8, 8), 1);
}

// The first file of a description, read as a resource file.
inline nw4r::g3d::ResFile build(const std::string& text, std::vector<unsigned char>* keep = nullptr) {
    std::vector<mdlb::File> files = mdlb::parseModelText(text);
    std::vector<unsigned char> glb = mdlb::writeGlb(files.at(0));
    if (keep) *keep = glb;
    std::string err;
    nw4r::g3d::ResFileData* d = nw4r::g3d::ResFile::Parse(glb.data(), (u32)glb.size(), files[0].name.c_str(), &err);
    EXPECT_NE(d, nullptr) << err;
    return nw4r::g3d::ResFile(d);
}

// A model with a root "trn" moving 1 unit along z per frame over 10 frames, looping.
inline const char* kWalker =
    "file walker.glb\n"
    "model walker\n"
    "node trn - 0 0 0\n"
    "node body trn 0 1 0\n"
    "mat m color 1 1 1 1\n"
    "box body m 0.5 1 0.5 skin\n"
    "anim walk 10 loop\n"
    "key trn trans 0 0 0 0\n"
    "key trn trans 10 0 0 10\n"
    "anim stand 10 loop\n"
    "key body rot 0 0 0 0\n"
    "key body rot 10 0 0 0\n"
    "anim jump 10\n"
    "key body trans 0 0 1 0\n"
    "key body trans 10 0 2 0\n";

}  // namespace g3dtest
