// Octree builder: collision triangles (collision frame, y up) to the stadium octree block
// (big-endian, colli/FORMAT.md).
#pragma once
#include <cstdint>
#include <vector>

namespace octb {

struct Tri {
    float v[3][3];  // counter-clockwise seen from the front
    uint32_t attr;
};

struct Options {
    int depth = 4;  // every leaf lies at this level (0: the root is the only node); at most 5
};

// Throws std::runtime_error when the mesh does not fit the format (65,535 polygons, vertices,
// normals and nodes at most, so a depth of 5 at most) or has no triangle with an area.
std::vector<uint8_t> buildOctree(const std::vector<Tri>& tris, const Options& opt);

}  // namespace octb
