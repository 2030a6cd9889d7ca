// Model builder: models (scenes of nodes, materials, boxes and planes, one skin per model) and
// node animations, written as a glTF 2.0 binary with the extras of platform/nw4r/g3d/FORMAT.md.
// A text description (parseModelText) drives it, so new models are data, not code.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace mdlb {

struct V3 {
    float x = 0, y = 0, z = 0;
};

struct Material {
    std::string name;
    float color[4] = {1, 1, 1, 1};
    std::string tev = "mat";     // mat, color0, color1
    std::string pass = "opa";    // opa, xlu
    bool falloff = false, lit = true, fog = false, dstalpha = false, doubleSided = false;
    int color0[4] = {255, 255, 255, 255};
    int color1[4] = {255, 255, 255, 255};
};

struct Node {
    std::string name;
    int parent = -1;
    V3 t;
    V3 rotDeg;  // x, then y, then z
    bool visible = true;
};

// A box or a flat quad: vertices follow their node (rigid) or are skinned to it (skin).
struct Part {
    int node = 0;
    int mat = 0;
    bool skin = false;
    bool quad = false;  // a quad in the node's x-z plane, facing +y
    int div = 1;        // each face split into div x div quads
    V3 size, at;
    V3 rotDeg;
};

struct Key {
    float frame;
    V3 v;
};
struct Track {
    std::string node;
    std::vector<Key> trans, rot;  // rot in degrees
};
struct Anim {
    std::string name;
    float frames = 0;
    bool loop = false;
    int contact = -1;  // frame of the kick's contact
    std::vector<Track> tracks;
};

struct Model {
    std::string name;
    std::vector<Node> nodes;
    std::vector<Material> mats;
    std::vector<Part> parts;
    std::vector<Anim> anims;
};

struct File {
    std::string name;  // output file name
    std::vector<Model> models;
};

// The description's grammar is in data/models/README.md. Throws std::runtime_error with the line.
std::vector<File> parseModelText(const std::string& text);
// The .glb image of a file.
std::vector<unsigned char> writeGlb(const File& f);

}  // namespace mdlb
