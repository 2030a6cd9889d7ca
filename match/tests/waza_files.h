// Files of a special-move scene as the loader leaves them: a scene file whose camera flies for the
// given frames (with prop models and textures when asked) and a sound track with user events.
#pragma once

#include <utility>
#include <vector>

#include "platform/types.h"
#include "tools/lib/model_build.h"
#include "tools/lib/sndarc_build.h"

namespace wztest {

inline std::vector<u8> scene_glb(float frames, const std::vector<mdlb::Model>& props = {}, const std::vector<mdlb::Texture>& tex = {}) {
    mdlb::File f;
    f.textures = tex;
    mdlb::Model m;
    m.name = "stage";
    m.nodes = {{"root", -1, {}, {}, true}};
    mdlb::Material mat;
    mat.name = "m";
    m.mats.push_back(mat);
    mdlb::Part box;
    box.node = 0;
    box.size = {0.2f, 0.2f, 0.2f};
    m.parts.push_back(box);
    f.models.push_back(m);
    for (const mdlb::Model& p : props) f.models.push_back(p);
    mdlb::SceneAnim s;
    s.name = "WAZA_cam";
    s.frames = frames;
    mdlb::SceneObj cam;
    cam.kind = "camera";
    cam.mode = "aim";
    cam.keys["pos"] = {{0, {-5, 1.5f, 5}}, {frames, {5, 1.5f, 5}}};
    cam.keys["aim"] = {{0, {0, 1, 0}}};
    cam.keys["fovy"] = {{0, {40}}};
    cam.keys["near"] = {{0, {0.5f}}};
    cam.keys["far"] = {{0, {300}}};
    s.objs.push_back(cam);
    f.scenes.push_back(s);
    const std::vector<unsigned char> g = mdlb::writeGlb(f);
    return std::vector<u8>(g.begin(), g.end());
}

inline std::vector<u8> track(u32 frames, const std::vector<std::pair<s32, u32>>& keys) {
    std::vector<AnmSndRef> refs;
    std::vector<AnmSndEvent> events;
    for (const auto& [frame, value] : keys) {
        AnmSndEvent e;
        e.userParam = value;
        refs.push_back({frame, frame + 1, 0x1 | 0x2, 0, 0, u32(events.size())});
        events.push_back(e);
    }
    return sndBuildAnimSound(frames, refs, events);
}

}  // namespace wztest
