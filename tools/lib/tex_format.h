// Texture files of the game: "KVTX" pictures and one-image TPL files, and the GPU's tiled
// texel layouts. Pure byte work (no files), so the build-time picture generator can use it too.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace texfmt {

// A picture as 0xAARRGGBB words, rows from the top.
struct Image {
    int w = 0;
    int h = 0;
    std::vector<uint32_t> argb;
    uint32_t at(int x, int y) const { return argb[size_t(y) * w + x]; }
    uint32_t& at(int x, int y) { return argb[size_t(y) * w + x]; }
};

// The KVTX kinds, by their two-letter codes.
enum class Kvtx { ST, MI, FS, F4, FF, FB };
bool parseKvtxKind(const std::string& code, Kvtx* kind);

// An indexed KVTX from a 256-entry palette (0xAARRGGBB) and one index per texel.
// ST and MI must be 256 x 256; F4 indices must be below 16. Returns empty and sets err on misuse.
std::vector<uint8_t> makeKvtxIndexed(Kvtx kind, int w, int h, const uint32_t palette[256],
                                     const std::vector<uint8_t>& indices, std::string* err);
// Any KVTX from a picture: indexed kinds build a palette of the picture's distinct colours
// (at most 256, or 16 for F4) and fail when there are more.
std::vector<uint8_t> makeKvtx(const Image& img, Kvtx kind, std::string* err);

// GPU texel formats (the values of the platform's GXTexFmt).
enum Fmt { I4 = 0, I8 = 1, IA4 = 2, IA8 = 3, RGB565 = 4, RGB5A3 = 5, RGBA8 = 6, C4 = 8, C8 = 9 };
bool parseFmt(const std::string& name, Fmt* fmt);
int blockWidth(Fmt f);
int blockHeight(Fmt f);
int bitsPerTexel(Fmt f);
// Bytes of a tiled picture of w x h (padded to whole tiles).
size_t tiledSize(Fmt f, int w, int h);

// RGB5A3 as the tools write it: fully opaque texels use the 5-5-5 form.
uint16_t toRgb5a3(uint32_t argb);
// Intensity of a colour (for I4, I8, IA4, IA8).
uint8_t intensity(uint32_t argb);

// A direct-colour picture in the GPU's tiled layout (not C4/C8).
std::vector<uint8_t> encodeTiled(const Image& img, Fmt f, std::string* err);
// Indices in the tiled C4 or C8 layout.
std::vector<uint8_t> encodeTiledIndices(int w, int h, const std::vector<uint8_t>& indices, Fmt f);

// Wrap and filter values of the TPL image header (the platform's GXTexWrapMode/GXTexFilter).
struct TplParams {
    uint32_t wrapS = 0;      // 0 clamp, 1 repeat, 2 mirror
    uint32_t wrapT = 0;
    uint32_t minFilter = 1;  // 0 nearest, 1 linear
    uint32_t magFilter = 1;
    float lodBias = 0.0f;
    uint8_t edgeLod = 0;
    uint8_t minLod = 0;
    uint8_t maxLod = 0;
};
// Offsets of the one-image TPL the tools write (big-endian numbers).
constexpr size_t TPL_IMAGE_TABLE = 0x0C;
constexpr size_t TPL_IMAGE_HEADER = 0x14;
constexpr size_t TPL_DATA = 0x40;
constexpr uint32_t TPL_MAGIC = 0x0020AF30;
std::vector<uint8_t> makeTpl(const Image& img, Fmt f, const TplParams& params, std::string* err);

}  // namespace texfmt
