// The per-screen source of a front-end screen: what the screen loads (texture pages, the sprite set
// and files of its play slots) and its sprite animations in a compact form, which mkscreen turns
// into sprite-animation files (tools/lib/ssa_build.h) named after the animations.
//
// Source (one statement a line, '#' starts a comment; frames at 60 a second, pixels of the wide
// 852 x 480 layout):
//   screen NAME
//   texture LABEL PAGE                  a texture file the screen loads into a page
//   slot N set ID ANIM                  play slot N holds sprite set ID, whose file is ANIM
//   slot N file LABEL ANIM              play slot N holds file LABEL, made from ANIM
//   anim NAME FRAMES                    starts an animation of FRAMES frames
//   sprite NAME PICTURE X Y W H at CX CY [from F] [fade N] [until F] [out N] [blink N]
//          [zoom S N] [slide DX DY N] [callback ID A B C]
//       a picture's rectangle centred at (CX, CY): shown from frame F (fading in over N frames),
//       until frame F (fading out over N), blinking with a period of N frames, growing from scale
//       S to 1 over N frames, sliding in from (CX + DX, CY + DY) over N frames; its part callback
//       is called with key ID (user-data word 2) and the arguments (words 3 to 5) from frame F on
//   key NAME ID at CX CY [from F] [slide DX DY N] [args A B C]
//       an undrawn point whose part callback carries key ID (user-data word 2) and the arguments
//       (words 3 to 5) from frame F on; it may slide like a sprite
// Statements after an anim line belong to it. Names are unique within their kind.
#pragma once
#include <string>
#include <vector>
#include "platform/types.h"

struct ScreenTexture {
    s32 label = 0, page = 0;
};

struct ScreenSlot {
    s32 slot = 0;
    s32 set = 0;    // a sprite set (the texture-list row names its file), else 0
    s32 label = 0;  // a file label, else 0
    std::string anim;
};

struct ScreenPart {
    bool key = false;  // an undrawn key point
    bool callback = false;  // a drawn part that calls the part callback with id and args
    std::string name;
    s32 picture = 0;
    s32 image[4] = {0, 0, 0, 0};
    s32 at[2] = {0, 0};
    s32 from = 0, fade = 0, until = -1, out = 0, blink = 0;
    double zoom = 1.0;
    s32 zoomLen = 0;
    s32 slide[2] = {0, 0};
    s32 slideLen = 0;
    s32 id = 0;
    s32 args[3] = {0, 0, 0};
};

struct ScreenAnim {
    std::string name;
    s32 frames = 1;
    std::vector<ScreenPart> parts;
};

struct ScreenSource {
    std::string name;
    std::vector<ScreenTexture> textures;
    std::vector<ScreenSlot> slots;
    std::vector<ScreenAnim> anims;
    const ScreenAnim* anim(const std::string& n) const;
    const ScreenSlot* slot(s32 n) const;
};

// Parses a source; false with "FILE:LINE: why" for a malformed statement, a value out of range, a
// name used twice, a slot naming an animation the file lacks or a timing past the animation's end.
bool screenParse(const std::string& text, const std::string& file, ScreenSource* out, std::string* err);
// The animation in mkssa's source form (ssa_build.h), ready for ssaParseSource.
std::string screenAnimSsaSource(const ScreenAnim& a);
// The sprite-animation file of an animation; empty with the reason when the writer refuses it.
std::vector<u8> screenAnimFile(const ScreenAnim& a, const std::string& file, std::string* err);
