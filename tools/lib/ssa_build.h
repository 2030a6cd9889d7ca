// Sprite-animation files ("SSAD", little-endian tagged chunks): the writer, a reader of what it
// writes, and a readable source with a dump back into it.
//
// The writer refuses what the game's player cannot show as meant: part 0 must be the root (type
// 1); every other part i has id i - 1 and a parent id that is written always (-1 at top level) and
// names an earlier part; a drawn part's picture rectangle gets one texel of AREA margin on each side
// (the player samples one texel inside the AREA); keys ascend; a Bezier key cannot be the last;
// texts are zero-terminated within 256 bytes; and the parts fit the player's scratch pools (with any
// parent in the file every part is evaluated twice).
//
// Source (one statement a line, '#' starts a comment; values are decimals in pixels, radians,
// scale factors or transparency; colours hexadecimal words as the file holds them, 0xAABBGGRR):
//   anim end FRAMES [rate N] [unit N]
//   root NAME
//   part NAME [parent NAME] [type T] [picture P] [image X Y W H] [origin X Y] [blend B]
//   key CHANNEL FRAME VALUE [step | linear | hermite OUT IN | bezier T0 V0 T1 V1]
//        CHANNEL: prio posx posy angl scax scay tran imgx imgy imgw imgh orfx orfy
//   flag CHANNEL FRAME VALUE                    CHANNEL: hide flph flpv
//   inherit CHANNEL [RATE]                      rate in 1/10000, default 10000
//   colour FRAME none | one C | corners C C C C  [op N] [curve as for key]
//   vertex FRAME X0 Y0 X1 Y1 X2 Y2 X3 Y3 [curve]   corners top-left, top-right, bottom-right, bottom-left
//   user FRAME [callback ID [ARG ARG ARG]] [sound LABEL] [point X Y]
// Statements after a root or part line belong to it. A callback switches on ID (user-data word 2);
// ARGs are words 3 to 5.
#pragma once
#include <string>
#include <vector>
#include "platform/types.h"

struct SsaKey {
    s32 frame = 0;
    s32 value = 0;  // fixed point over the file's value unit
    s32 curve = 1;  // 0 step, 1 linear, 2 Hermite, 3 Bezier
    s32 param[4] = {0, 0, 0, 0};
};
struct SsaFlagKey {
    s32 frame = 0;
    s32 value = 0;
};
struct SsaColourKey {
    s32 frame = 0;
    s32 kind = 0;  // 0 none, 1 one colour, 2 per corner
    s32 op = 0;
    s32 curve = 1;
    s32 param[4] = {0, 0, 0, 0};
    u32 colour[4] = {0, 0, 0, 0};  // top-left, top-right, bottom-left, bottom-right
};
struct SsaVertexKey {
    s32 frame = 0;
    s32 offset[4][2] = {};  // top-left, top-right, bottom-right, bottom-left
    s32 curve = 1;
    s32 param[4] = {0, 0, 0, 0};
};
struct SsaUserKey {
    s32 frame = 0;
    s32 flags = 0;  // 2 callback, 8 sound
    s32 rect[4] = {0, 0, 0, 0};  // callback id, its three arguments
    s32 point[2] = {0, 0};
    std::string text;
};
template <class K> struct SsaChannel {
    s32 inherit = 0;  // follows the parent part
    s32 rate = 10000;
    std::vector<K> keys;
    bool written() const { return inherit != 0 || !keys.empty(); }
};

enum SsaDataChannel { SSAK_PRIO, SSAK_POSX, SSAK_POSY, SSAK_ANGL, SSAK_SCAX, SSAK_SCAY, SSAK_TRAN, SSAK_IMGX, SSAK_IMGY,
                      SSAK_IMGW, SSAK_IMGH, SSAK_ORFX, SSAK_ORFY, SSAK_DATA_NUM };
enum SsaFlagChannel { SSAF_HIDE, SSAF_FLPH, SSAF_FLPV, SSAF_FLAG_NUM };

struct SsaPart {
    std::string name;
    s32 type = 0;  // 1 root, 2 and 3 untextured
    s32 id = 0;
    s32 parent = -1;
    s32 picture = 0;
    bool hasArea = false;
    s32 area[4] = {0, 0, 0, 0};  // left, top, right, bottom, the margin included
    s32 origin[2] = {0, 0};
    s32 blend = 0;
    SsaChannel<SsaKey> data[SSAK_DATA_NUM];
    SsaChannel<SsaFlagKey> flag[SSAF_FLAG_NUM];
    SsaChannel<SsaUserKey> user;
    SsaChannel<SsaColourKey> colour;
    SsaChannel<SsaVertexKey> vertex;
};

struct SsaAnim {
    u32 endFrame = 1;
    u32 frameRate = 60;
    u32 valueUnit = 1000;
    std::vector<SsaPart> parts;
};

const char* ssaDataChannelName(int c);  // "prio" .. "orfy"
const char* ssaFlagChannelName(int c);  // "hide", "flph", "flpv"

// Checks an animation against the writer's rules: errors name the file and the part.
bool ssaCheck(const SsaAnim& a, const std::string& file, std::vector<std::string>* errors,
              std::vector<std::string>* warnings);
// The file's bytes; empty (with the first error in *err) when the animation is refused.
std::vector<u8> ssaWrite(const SsaAnim& a, const std::string& file, std::string* err,
                         std::vector<std::string>* warnings = nullptr);
// Reads a file of the format back (any chunk order; unknown chunks are refused).
bool ssaRead(const std::vector<u8>& bytes, SsaAnim* a, std::string* err);
// Source text <-> animation.
bool ssaParseSource(const std::string& text, const std::string& file, SsaAnim* a, std::string* err);
std::string ssaSourceText(const SsaAnim& a);
