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
    std::string tex;  // the file's texture sampled with the colour, "" none
};

// A picture of the file: one colour, with squares of a second colour when checker > 0.
struct Texture {
    std::string name;
    int w = 4, h = 4;
    int color[4] = {255, 255, 255, 255};
    int checker = 0;
    int color2[4] = {0, 0, 0, 255};
    std::vector<unsigned> rgba;  // w x h pixels 0xRRGGBBAA, row by row, in place of the colours when given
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
    bool draw = true;    // false: collision only (cbox, cquad)
    bool colli = false;  // part of the collision mesh of the octrees that use the model
    unsigned attr = 0;   // its polygons' attribute bits
};

struct Key {
    float frame;
    V3 v;
};
struct Track {
    std::string node;
    std::vector<Key> trans, rot;  // rot in degrees
};
// Keys of the extras' animations: a frame and its values.
struct VKey {
    float frame;
    std::vector<float> v;
};
using Curve = std::vector<VKey>;

struct Anim {
    std::string name;
    float frames = 0;
    bool loop = false;
    int contact = -1;  // frame of the kick's contact
    std::vector<Track> tracks;
    std::map<std::string, Curve> vis;                              // node: [frame, 0|1]
    std::map<std::string, std::map<std::string, Curve>> color;     // material: target: [frame, r, g, b, a]
    std::map<std::string, Curve> pattern;                          // material: [frame, texture index]
    std::map<std::string, Curve> srt;                              // material: [frame, sx, sy, rot, tx, ty]
};

// A scene animation of the file's cameras, lights, ambient lights and fog, by reference number.
struct SceneObj {
    std::string kind;  // camera, light, ambient, fog
    int ref = 0;
    std::string mode;  // camera: aim or rot; fog: its type
    std::map<std::string, Curve> keys;
};
struct SceneAnim {
    std::string name;
    float frames = 0;
    bool loop = false;
    std::vector<SceneObj> objs;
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
    std::vector<Texture> textures;
    std::vector<SceneAnim> scenes;
};

// A collision octree made of the collision parts of models placed in the 3D library's frame.
struct Use {
    std::string model;
    V3 at, rotDeg;
};
struct OctreeDesc {
    std::string name;  // output file name
    int depth = 4;     // level of every leaf
    std::vector<Use> uses;
};

struct Desc {
    std::vector<File> files;
    std::vector<OctreeDesc> octrees;
};

// A collision triangle in the 3D library's frame, counter-clockwise seen from its front.
struct ColliTri {
    V3 v[3];
    unsigned attr;
};

// The description's grammar is in data/models/README.md. Throws std::runtime_error with the line.
Desc parseModelDesc(const std::string& text);
std::vector<File> parseModelText(const std::string& text);
// The collision triangles of an octree's placed models (rest pose).
std::vector<ColliTri> collisionTriangles(const Desc& d, const OctreeDesc& o);
// The collision block of one octree of a description, its triangles turned from the 3D library frame
// (x, y, z) to the collision frame (-z, y, x), every leaf at level depth (what mkoctree writes).
std::vector<unsigned char> buildCollisionOctree(const Desc& d, const OctreeDesc& o, int depth);
// The .glb image of a file.
std::vector<unsigned char> writeGlb(const File& f);

}  // namespace mdlb
