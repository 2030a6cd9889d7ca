// Byte layouts of the effect project ("KEFP") and the texture project ("KEFT"); FORMAT.md
// describes them. Shared with the effect builder in tools/.
#pragma once
#include <cstddef>

#include "platform/endian.h"

namespace nw4r {
namespace ef {

enum : u32 { KEFP_MAGIC = 0x4B454650, KEFT_MAGIC = 0x4B454654, EF_FORMAT_VERSION = 1 };
enum : u32 { EF_NAME_LEN = 32, EF_TEXNAME_LEN = 16, EF_MAX_CHILD = 2, EF_NO_TEXTURE = 0xFFFFFFFF };
enum : u8 { EF_BLEND_ALPHA = 0, EF_BLEND_ADD = 1 };

struct ProjectHeader {  // both kinds
    be<u32> magic;
    be<u16> version;
    be<u16> count;      // emitters or textures
    be<u32> fileSize;
    be<u32> recordOffset;
    u8 reserved[16];
};
static_assert(sizeof(ProjectHeader) == 32);

struct EmitterData {
    char name[EF_NAME_LEN];
    char texture[EF_TEXNAME_LEN];  // empty: untextured
    be<u16> emitFrames;            // frames of emission; 0 = until retired
    be<u16> life;                  // frames a particle lives (at least 1)
    be<u16> lifeRandom;            // each particle lives up to this many frames less
    be<u16> reserved0;
    be<f32> rate;                  // particles per frame
    be<f32> velocity[3];           // per frame, in the emitter's frame (3D library axes)
    be<f32> velocityRandom[3];     // each component gains up to ± this
    be<f32> gravity[3];            // added to the velocity every frame, world axes
    be<u32> colour0;               // 0xRRGGBBAA at birth
    be<u32> colour1;               // 0xRRGGBBAA at the end of life
    be<f32> size0, size1;          // half the quad's side at birth and at the end of life
    be<f32> radius;                // particles are born within this distance of the emitter
    u8 blend;                      // EF_BLEND_*
    u8 numChild;                   // emitters started with this one (root only)
    u8 child[EF_MAX_CHILD];        // their record indices
    be<u32> seed;                  // the emitter's random numbers start here
    be<u32> binding;               // written by Relocate: texture project number << 16 | index
};
static_assert(sizeof(EmitterData) == 128);
static_assert(offsetof(EmitterData, emitFrames) == 48 && offsetof(EmitterData, rate) == 56);
static_assert(offsetof(EmitterData, colour0) == 96 && offsetof(EmitterData, blend) == 116);
static_assert(offsetof(EmitterData, seed) == 120);

struct TextureData {
    char name[EF_TEXNAME_LEN];
    be<u16> width, height;
    be<u32> format;      // a GXTexFmt
    be<u32> dataOffset;  // from the file's start, a multiple of 32
    be<u32> dataSize;
};
static_assert(sizeof(TextureData) == 32);

}  // namespace ef
}  // namespace nw4r
