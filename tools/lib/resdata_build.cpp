// The texture pages' data of the sample disc (see resdata_build.h). The pictures are simple,
// deterministic drawings: a face is a skin-coloured oval with hair and eyes chosen from the player
// id; an emblem a shield in two colours of the team; a kit a shirt in the team's kit colours (the
// table below, which the 3D kits share). Emblem colours come from one fixed palette by team number
// (the master data's kit colours are its own).
//
// Files:
//   face%03d.tex      UI 36001..36411, 32x32 (FS)
//   dallip%d.tex      UI 32197, 32198, 32216, 32217: the fixed faces player 209 shows as keeper
//                     and in the field (the game names these labels itself)
//   emblem%02d.tex    UI 35200 + t, 32x32; emblemll%02d.tex UI 35400 + t, 64x64: the emblem table's
//                     teams (1-37, 39-57); past 24 in the team's own colours and pattern
//   kith%02d.tex, kita%02d.tex  UI 34400 + t, 34500 + t, 32x32 home and away shirts of the teams
//                     with kits of their own
//   bc%d.tex          UI 35001..35003 and 35011..35014: broadcast overlay bars; bc0.tex and
//                     bc10.tex UI 35000 and 35010: the two commentators' pictures (32x32)
//   nld.tex           UI 30016, now-loading ball (its animation, UI 32787, is data/sprites/nld.txt)
//   goalnet%d.tpl     model archive 4810 and 4811: the net's mesh (RGBA8 TPL)
//   balltail.glb      UI 34601: the ball trail's texture file ("ball_tail01" .. "ball_tail_mgcom"), slot 0
//                     of texture set 38
//   opt%d.tex         UI 34701..34709, 32x32: the option textures of texture pages 123..131
//   facetex%d.glb     GRP 11..18, the faces' texture sets: "expr" and "hair" in a skin tone and a
//                     hair colour; kit%d.glb GRP 19..22, the kits' texture sets: "shirt", "shorts",
//                     "sock" (home field, home keeper, away field, away keeper) and the uniform
//                     numbers "num00" ... "num99"; teamkit%d.glb GRP 6001..6048, the same for each
//                     team's own field kits (texture sets 39..86; GRP 6001 + 2 (t - 1) + u, past team 24 those of
//                     the other teams with kits, sets 88..137); capetex.glb GRP 24,
//                     the extra parts' set 13: "mavik_mant", "mavik_mant_b", "sorvald_mant_awey";
//                     roomemblem.glb GRP 7300, the wall emblem's set 87 (record 4000): its plate
//                     "rem_emblem", then every "GDS_emb_*" team emblem
//   dc40075.bin       container 40075 (file 40076), the registries, big-endian records: section 0
//                     model records (92 bytes, RES_MDL_NUM: the faces 1001..1008, the bodies
//                     1101..1136, the extra parts 3890..3905, the ball 3889 and the title's
//                     3917..3919, the character select's 3911..3916, the main menu's icons 4012..4017, the ending's 3878..3888, 3920
//                     and 3921; the others empty;
//                     see resdata_build.h), 1
//                     texture sets (40 bytes, sets 0..87; 1..8 the faces, 9..12 the kits, 38 the ball
//                     trail, 13 the extra parts), 2 animation sets (60 bytes, set 1 the players': anims.glb, and 64-92, the poses, the same file), 3 effects (28 bytes; effects 1 to 3 the match, goal and player
//                     projects, model archive labels 101/102, 103/104, 105/106), 6 stadium maps
//                     (24 bytes; maps 1..21, one per stadium id, share GRP 25 (maps 4, 7 and 8: GRP 34-36, map 20: GRP 7844,
//                     the shared map with their own parts) and its collision
//                     GRP 6), each with its "none" record 0; 10 the model builder's tables
//                     (builder_tables below); sections 4, 5 and 7 to 9 empty. The bodies' number
//                     texture is name 1, faces 1005..1008 have a face offset
//   (the texture-list table, container 40105, comes from data/disc/texlist.txt through mktexlist)
#include "tools/lib/resdata_build.h"

#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>

#include "platform/endian.h"
#include "tools/lib/container.h"
#include "tools/lib/model_build.h"
#include "tools/lib/tex_format.h"
#include "ui/MenuTpData.h"

namespace {

using texfmt::Image;

const u32 kTeamColours[12] = {0xFFC02020, 0xFF2040C0, 0xFF20A040, 0xFFE0C020, 0xFF802080, 0xFF20A0A0,
                              0xFFE07020, 0xFF404040, 0xFFF0F0F0, 0xFF8040A0, 0xFF60C0F0, 0xFFA06030};
u32 team_colour(int t, int k) { return kTeamColours[(t * 5 + k * 7) % 12]; }

Image blank(int size, u32 colour) {
    Image img;
    img.w = img.h = size;
    img.argb.assign(size_t(size) * size, colour);
    return img;
}

std::vector<u8> kvtx(const Image& img) {
    std::string err;
    std::vector<u8> t = texfmt::makeKvtx(img, texfmt::Kvtx::FS, &err);
    if (t.empty()) throw std::runtime_error("resdata: " + err);
    return t;
}

Image face_image(int id) {
    static const u32 skin[4] = {0xFFF0C8A0, 0xFFD8A878, 0xFFB07850, 0xFF805838};
    static const u32 hair[5] = {0xFF201810, 0xFF603010, 0xFFC09030, 0xFF909090, 0xFFA02010};
    Image img = blank(32, 0x00000000);
    const u32 s = skin[id % 4], h = hair[(id / 4) % 5];
    const int hairline = 9 + id % 4;
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            float dx = (x - 15.5f) / 12.0f, dy = (y - 16.5f) / 14.0f;
            if (dx * dx + dy * dy > 1.0f) continue;
            img.at(x, y) = y < hairline ? h : s;
        }
    for (int ex : {11, 19}) img.at(ex, 16) = img.at(ex + 1, 16) = 0xFF102030;
    for (int x = 13; x < 19; x++) img.at(x, 24) = 0xFF803030;
    return img;
}

std::vector<u8> face(int id) { return kvtx(face_image(id)); }

// The looks of the teams past 24: the emblem's two colours (ARGB) and its pattern, and for the
// teams with kits of their own the shirts and shorts (RGB) of the home and away kits (0: none).
enum EmblemPattern { kStripes, kBand, kDiagonal, kChevron, kQuarters, kBall, kRim, kCross };
struct TeamLook {
    int team;
    u32 a, b;
    EmblemPattern pattern;
    u32 home = 0, homeShorts = 0, away = 0, awayShorts = 0;
};
const TeamLook kTeamLooks[] = {
    {25, 0xFF1C2F6E, 0xFFE0B040, kChevron, 0x1C2F6E, 0xF2F2F2, 0xF0F0F0, 0x1C2F6E},
    {26, 0xFF6B3A1E, 0xFFF0E0C0, kBall, 0x6B3A1E, 0xF0E0C0, 0x3A6070, 0xF2F2F2},
    {27, 0xFF3A88D8, 0xFFF4F4F4, kDiagonal, 0x3A88D8, 0xF2F2F2, 0x202A40, 0x3A88D8},
    {28, 0xFF7A1E2E, 0xFFB0B0B8, kBand, 0x7A1E2E, 0xF2F2F2, 0xB0B0B8, 0x7A1E2E},
    {29, 0xFF202858, 0xFFD8D8E8, kBall, 0x202858, 0xD8D8E8, 0xD8D8E8, 0x202858},
    {30, 0xFFF08C10, 0xFF181818, kBand, 0xF08C10, 0x181818, 0x181818, 0xF08C10},
    {31, 0xFFC8962A, 0xFF5A2A10, kRim, 0xC8962A, 0x5A2A10, 0x5A2A10, 0xC8962A},
    {32, 0xFF28A0B8, 0xFFF2F2F2, kDiagonal, 0x28A0B8, 0xF2F2F2, 0xF2F2F2, 0x28A0B8},
    {33, 0xFFF4F4F4, 0xFF2A2A40, kCross, 0xF4F4F4, 0x2A2A40, 0x2A2A40, 0xF4F4F4},
    {34, 0xFFB01818, 0xFF202020, kQuarters, 0xB01818, 0x202020, 0x202020, 0xB01818},
    {35, 0xFFE86A10, 0xFF202020, kStripes, 0xE86A10, 0x202020, 0x203020, 0xE86A10},
    {36, 0xFF5A8AC8, 0xFFF0F0F0, kBall},
    {37, 0xFF3A1A50, 0xFFD0A030, kChevron},
    {39, 0xFFE0E0D0, 0xFF2050A0, kRim},
    {40, 0xFFD86020, 0xFF402010, kBall},
    {41, 0xFFE0E8F0, 0xFFC02030, kCross, 0xE0E8F0, 0xC02030, 0xC02030, 0xE0E8F0},
    {42, 0xFF50606E, 0xFF8EC8E8, kDiagonal, 0x50606E, 0xF2F2F2, 0x8EC8E8, 0x50606E},
    {43, 0xFF1A1A1A, 0xFFE8C020, kStripes, 0x1A1A1A, 0xE8C020, 0x7A3A9A, 0x1A1A1A},
    {44, 0xFF1E5A2A, 0xFFC8D048, kChevron, 0x1E5A2A, 0xC8D048, 0xC8D048, 0x1E5A2A},
    {45, 0xFF203040, 0xFFF0C040, kRim},
    {46, 0xFF9A3020, 0xFFE8E0D0, kQuarters},
    {47, 0xFF2A6A40, 0xFFF0F0E0, kBand},
    {48, 0xFF806040, 0xFFE0D0A0, kCross},
    {49, 0xFF60A0D0, 0xFF203050, kChevron},
    {50, 0xFF402070, 0xFFC0C0D0, kDiagonal},
    {51, 0xFF4A6A2A, 0xFFD8C080, kBall},
    {52, 0xFF183048, 0xFFD04030, kStripes},
    {53, 0xFF7A4A8A, 0xFFE8E8E8, kQuarters},
    {54, 0xFF2080A0, 0xFFF0E040, kBand},
    {55, 0xFFA07040, 0xFF302018, kRim},
    {56, 0xFF404848, 0xFFE05030, kCross},
    {57, 0xFF6A1A1A, 0xFFE0C080, kDiagonal},
    {58, 0, 0, kStripes, 0xF0EAD8, 0x2A2A2A, 0x2A2A2A, 0xF0EAD8},
    {59, 0, 0, kStripes, 0x901818, 0xF0EAD8, 0xF0EAD8, 0x901818},
    {60, 0, 0, kStripes, 0xB08848, 0x3A2A1A, 0x3A2A1A, 0xB08848},
    {81, 0, 0, kStripes, 0x7A7F88, 0x303848, 0x5A5F68, 0x303848},
    {82, 0, 0, kStripes, 0x6B7B3A, 0x2A2A20, 0x4B5B2A, 0x2A2A20},
    {83, 0, 0, kStripes, 0x7A2838, 0x202020, 0x5A1828, 0x202020},
    {84, 0, 0, kStripes, 0x2A8A8A, 0xF2F2F2, 0x1A6A6A, 0xF2F2F2},
    {86, 0, 0, kStripes, 0xC09A40, 0x1A2A5A, 0x1A2A5A, 0xC09A40},
    {93, 0, 0, kStripes, 0xD87A2A, 0x3A3A3A, 0xB85A1A, 0x3A3A3A},
    {94, 0, 0, kStripes, 0x9A82C8, 0x2A2A3A, 0x7A62A8, 0x2A2A3A},
};

constexpr int TEAM_LOOK_LIMIT = 95;  // the looks name teams below it

const TeamLook* team_look(int t) {
    for (const TeamLook& l : kTeamLooks)
        if (l.team == t) return &l;
    return nullptr;
}

int extrakit_index(int t) {
    for (int j = 0; j < RES_EXTRAKIT_TEAM_NUM; j++)
        if (RES_EXTRAKIT_TEAMS[j] == t) return j;
    return -1;
}

// A shield: straight top, sides narrowing to a point at the bottom; teams 1..24 striped in two
// colours of the palette, the others in their own colours and pattern.
Image emblem_image(int t, int size, u32 ground) {
    Image img = blank(size, ground);
    const TeamLook* l = t > 24 ? team_look(t) : nullptr;
    const u32 a = l ? l->a : team_colour(t, 0), b = l ? l->b : team_colour(t, 1);
    const EmblemPattern p = l ? l->pattern : kStripes;
    const int c = size / 2;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            int half = y < size / 2 ? size / 2 - 2 : (size - y) - 2;
            if (std::abs(2 * x - size + 1) > 2 * half) continue;
            const int dx = x - c, dy = y - c * 4 / 5;
            bool second = false;
            switch (p) {
            case kStripes: second = ((x * (l ? 6 : 4) / size) + t) % 2 == 0; break;
            case kBand: second = y >= size / 3 && y < size / 2 + size / 8; break;
            case kDiagonal: second = x > y; break;
            case kChevron: second = std::abs(dx) * 2 / 3 + size / 4 <= y && y < std::abs(dx) * 2 / 3 + size / 2; break;
            case kQuarters: second = (x < c) != (y < c * 4 / 5); break;
            case kBall: second = dx * dx + dy * dy <= size * size / 12; break;
            case kRim: second = std::abs(2 * x - size + 1) > 2 * half - size / 5 || y < size / 10; break;
            case kCross: second = std::abs(dx) < size / 10 || std::abs(dy) < size / 10; break;
            }
            img.at(x, y) = second ? b : a;
        }
    return img;
}

std::vector<u8> emblem(int t, int size) { return kvtx(emblem_image(t, size, 0x00000000)); }

// The club room's wall emblem's texture set: first the plate's own picture (an empty shield), bound
// where the model samples it, then every team emblem by its name in the team menus' table; the room
// binds the saved team's under the first name. Opaque on the plate's ground: the wall draws no alpha.
std::vector<u8> room_emblem_tex() {
    constexpr int kSize = 32;
    constexpr u32 kGround = 0xFFE8E0B0;
    mdlb::File f;
    f.name = "roomemblem.glb";
    auto add = [&](const char* name, const Image& img) {
        mdlb::Texture t;
        t.name = name, t.w = img.w, t.h = img.h;
        for (u32 c : img.argb) t.rgba.push_back(c << 8 | c >> 24);
        f.textures.push_back(t);
    };
    Image plain = blank(kSize, kGround);
    const Image shape = emblem_image(1, kSize, 0);
    for (size_t k = 0; k < plain.argb.size(); k++)
        if (shape.argb[k] != 0) plain.argb[k] = 0xFFA0A0A8;
    add(RES_ROOM_EMBLEM_TEX, plain);
    for (int i = 0; i < MENU_TP_DATA::EMBLEM_NUM; i++) {
        const MENU_TP_DATA::EmblemData* e = MENU_TP_DATA::GetEmblemData(i);
        if (e != nullptr && e->texture != nullptr) add(e->texture, emblem_image(e->emblem, kSize, kGround));
    }
    const std::vector<unsigned char> glb = mdlb::writeGlb(f);
    return std::vector<u8>(glb.begin(), glb.end());
}

// Field shirts by team (home, away), chosen apart from one another and from the keepers' kits.
const u32 kTeamKit[25][2] = {{0, 0},
                               {0xD02828, 0x10A088}, {0x2858D0, 0xD0E888}, {0x588870, 0x28D088}, {0xB8A028, 0xE82870},
                               {0x882888, 0x5828E8}, {0xE87028, 0x7088E8}, {0x282828, 0x10A088}, {0xE8E8E8, 0xE870E8},
                               {0x40B8E8, 0xD01070}, {0x882840, 0x7088E8}, {0x588828, 0xA0E810}, {0xD058A0, 0x8810D0},
                               {0x285888, 0xE82870}, {0xD0A070, 0x5828E8}, {0x70D0A0, 0x10A088}, {0xB85858, 0xA0E810},
                               {0x4010A0, 0xB810B8}, {0xA0A0B8, 0xE82870}, {0x107040, 0xD01070}, {0xE8A0B8, 0xD0E8A0},
                               {0x885810, 0x10A0B8}, {0x88D0E8, 0xD01070}, {0xA0D058, 0x58D028}, {0x7058B8, 0xD070E8}};

u32 brightness(u32 rgb) { return (3 * ((rgb >> 16) & 0xFF) + 6 * ((rgb >> 8) & 0xFF) + (rgb & 0xFF)) / 10; }

std::vector<u8> kit(int t, bool away) {
    Image img = blank(32, 0x00000000);
    const u32 body = 0xFF000000 | resTeamKitShirt(t, away), trim = 0xFF000000 | resTeamKitShorts(t, away);
    for (int y = 4; y < 30; y++)
        for (int x = 0; x < 32; x++) {
            bool sleeve = y < 14 && (x < 8 || x >= 24);
            bool torso = x >= 8 && x < 24;
            if (!sleeve && !torso) continue;
            img.at(x, y) = (y < 6 || (sleeve && y > 11)) ? trim : body;
        }
    return kvtx(img);
}

// Commentator k: a face in a headset, its microphone in front of the mouth; k picks the colours.
std::vector<u8> commentator(int k) {
    const u32 skin = k == 0 ? 0xFFE8C098 : 0xFFC09070, hair = k == 0 ? 0xFF303030 : 0xFF905020;
    const u32 set = k == 0 ? 0xFF2050C0 : 0xFFC03030;
    Image img = blank(32, 0x00000000);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            const float dx = (x - 15.5f) / 11.0f, dy = (y - 16.5f) / 13.0f;
            if (dx * dx + dy * dy <= 1.0f) img.at(x, y) = y < 10 ? hair : skin;
        }
    for (int x = 4; x < 28; x++) img.at(x, 3) = img.at(x, 4) = set;  // the band over the head
    for (int y = 3; y < 20; y++) img.at(3, y) = img.at(4, y) = img.at(27, y) = img.at(28, y) = set;
    for (int y = 14; y < 21; y++)
        for (int x = 1; x < 6; x++) img.at(x, y) = set;  // the ear pieces
    for (int y = 14; y < 21; y++)
        for (int x = 26; x < 31; x++) img.at(x, y) = set;
    for (int x = 6; x < 14; x++) img.at(x, 23) = set;  // the arm to the microphone
    for (int y = 22; y < 26; y++)
        for (int x = 13; x < 17; x++) img.at(x, y) = 0xFF202020;
    for (int ex : {11, 19}) img.at(ex, 15) = img.at(ex + 1, 15) = 0xFF102030;
    return kvtx(img);
}

std::vector<u8> bar(int i) {
    Image img = blank(64, 0xC0102040);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++)
            if (y < 4 || y >= 60) img.at(x, y) = 0xFFE0E0E0;
    for (int k = 0; k <= i; k++)
        for (int y = 20; y < 44; y++) img.at(6 + 8 * k, y) = img.at(7 + 8 * k, y) = 0xFFF0D020;
    return kvtx(img);
}

// Option texture k: a 32x32 check of two colours from the team palette, k + 1 dots on the diagonal.
std::vector<u8> opt_tex(int k) {
    Image img = blank(32, 0x00000000);
    const u32 a = team_colour(k, 0), b = team_colour(k, 1);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) img.at(x, y) = ((x / 8) + (y / 8)) % 2 ? a : b;
    for (int d = 0; d <= k; d++) img.at(2 + 3 * d, 2 + 3 * d) = 0xFFFFFFFF;
    return kvtx(img);
}

std::vector<u8> ball() {
    Image img = blank(32, 0x00000000);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            float dx = x - 15.5f, dy = y - 15.5f;
            float r = std::sqrt(dx * dx + dy * dy);
            if (r > 14.0f) continue;
            img.at(x, y) = (std::fabs(dx) < 3.0f && std::fabs(dy) < 3.0f) || r > 12.5f ? 0xFF202020 : 0xFFF8F8F8;
        }
    return kvtx(img);
}


char name_buf[64];
const char* fmt(const char* f, int n) {
    std::snprintf(name_buf, sizeof name_buf, f, n);
    return name_buf;
}

// A texture file of a texture set: a model file holding only pictures of one colour (with squares
// of a second), bound by name over the model's own.
struct Pic {
    const char* name;
    int w, h;
    u32 rgb, checker_rgb;
    int checker;
};
std::vector<u8> texfile(const std::string& name, const std::vector<Pic>& pics) {
    mdlb::File f;
    f.name = name;
    for (const Pic& p : pics) {
        mdlb::Texture t;
        t.name = p.name, t.w = p.w, t.h = p.h, t.checker = p.checker;
        for (int k = 0; k < 3; k++) t.color[k] = int((p.rgb >> (16 - 8 * k)) & 0xFF), t.color2[k] = int((p.checker_rgb >> (16 - 8 * k)) & 0xFF);
        f.textures.push_back(t);
    }
    const std::vector<unsigned char> glb = mdlb::writeGlb(f);
    return std::vector<u8>(glb.begin(), glb.end());
}

// The ball trail's texture file: one picture per trail kind, s along the trail (opaque at the ball,
// clear at the tail), t around the tube (brightest in the middle).
std::vector<u8> balltail() {
    struct Kind {
        const char* name;
        u32 rgb;
    };
    static const Kind kinds[11] = {{"ball_tail01", 0xFFFFFF}, {"ball_tail02", 0xFFD040}, {"ball_tail03", 0x40C0FF},
                                   {"ball_tail04", 0xFF6040}, {"ball_tail05", 0x80FF60}, {"ball_tail06", 0xC080FF},
                                   {"ball_tail_mg1p", 0xFF4040}, {"ball_tail_mg2p", 0x4080FF}, {"ball_tail_mg3p", 0xFFE040},
                                   {"ball_tail_mg4p", 0x40E060}, {"ball_tail_mgcom", 0xC0C0C0}};
    mdlb::File f;
    f.name = "balltail.glb";
    constexpr int W = 32, H = 16;
    for (const Kind& k : kinds) {
        mdlb::Texture t;
        t.name = k.name, t.w = W, t.h = H;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                const float along = 1.0f - float(x) / float(W - 1);
                const float around = 1.0f - std::fabs(float(y) - (H - 1) * 0.5f) / (H * 0.5f);
                const u32 a = u32(255.0f * along * (0.4f + 0.6f * around));
                t.rgba.push_back(k.rgb << 8 | a);
            }
        f.textures.push_back(t);
    }
    const std::vector<unsigned char> glb = mdlb::writeGlb(f);
    return std::vector<u8>(glb.begin(), glb.end());
}

// Face k: skin tone k % 4 and hair colour k / 2 % 4. The expression sheet is the bare skin: every
// side of the head shows the whole sheet, and the eyes and mouth are parts of their own, so any
// pattern on it would lie over the face.
std::vector<u8> facetex(int k) {
    static const u32 skin[4] = {0xF0C8A0, 0xD8A878, 0xB07850, 0x805838};
    static const u32 hair[4] = {0x201810, 0x603010, 0xC09030, 0xA02010};
    return texfile("facetex" + std::to_string(k + 1) + ".glb", {{"expr", 64, 16, skin[k % 4], 0, 0}, {"hair", 4, 4, hair[(k / 2) % 4], 0, 0}});
}

// Uniform number n (0..99) on a shirt colour: two digits of a 3 x 5 font at twice the size, light
// on dark shirts and dark on light ones, RES_NUM_TEX_SIZE square.
mdlb::Texture number_tex(int n, u32 shirt) {
    static const char* const kDigit[10] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111",
                                           "101101111001001", "111100111001111", "111100111101111", "111001001001001",
                                           "111101111101111", "111101111001111"};
    const int size = RES_NUM_TEX_SIZE;
    const u32 r = (shirt >> 16) & 0xFF, g = (shirt >> 8) & 0xFF, b = shirt & 0xFF;
    const u32 ink = (r * 3 + g * 6 + b) / 10 > 150 ? 0x181818FFu : 0xF8F8F8FFu;
    mdlb::Texture t;
    t.name = fmt("num%02d", n);
    t.w = t.h = size;
    t.rgba.assign(size_t(size) * size, (shirt << 8) | 0xFFu);
    for (int d = 0; d < 2; d++) {
        const char* glyph = kDigit[d == 0 ? n / 10 : n % 10];
        for (int y = 0; y < 10; y++)
            for (int x = 0; x < 6; x++)
                if (glyph[(y / 2) * 3 + x / 2] == '1') t.rgba[size_t(3 + y) * size + size_t(1 + 8 * d + x)] = ink;
    }
    return t;
}

// Kit k = 2u + keeper: shirt, shorts and socks of the home (u 0) and away (u 1) field players and
// keepers, and the numbers "num00" ... "num99" on the shirt's colour.
std::vector<u8> kittex(int k) {
    static const u32 kit[4][3] = {{0xC82828, 0xF2F2F2, 0xC82828},
                                  {0xE6C828, 0x202020, 0xE6C828},
                                  {0x2850C8, 0x1E1E3C, 0x2850C8},
                                  {0x28AA46, 0x202020, 0x28AA46}};
    mdlb::File f;
    f.name = "kit" + std::to_string(k + 1) + ".glb";
    const std::vector<Pic> pics = {{"shirt", 4, 4, kit[k][0], 0, 0}, {"shorts", 4, 4, kit[k][1], 0, 0}, {"sock", 4, 4, kit[k][2], 0, 0}};
    for (const Pic& p : pics) {
        mdlb::Texture t;
        t.name = p.name, t.w = p.w, t.h = p.h;
        for (int c = 0; c < 3; c++) t.color[c] = int((p.rgb >> (16 - 8 * c)) & 0xFF);
        f.textures.push_back(t);
    }
    for (int n = 0; n < 100; n++) f.textures.push_back(number_tex(n, kit[k][0]));
    const std::vector<unsigned char> glb = mdlb::writeGlb(f);
    return std::vector<u8>(glb.begin(), glb.end());
}

// Team t's field kit of uniform u: as above, in the team's colours.
std::vector<u8> teamkittex(const std::string& name, int t, int u) {
    const u32 shirt = resTeamKitShirt(t, u), shorts = resTeamKitShorts(t, u);
    mdlb::File f;
    f.name = name;
    const std::vector<Pic> pics = {{"shirt", 4, 4, shirt, 0, 0}, {"shorts", 4, 4, shorts, 0, 0}, {"sock", 4, 4, shirt, 0, 0}};
    for (const Pic& p : pics) {
        mdlb::Texture tx;
        tx.name = p.name, tx.w = p.w, tx.h = p.h;
        for (int c = 0; c < 3; c++) tx.color[c] = int((p.rgb >> (16 - 8 * c)) & 0xFF);
        f.textures.push_back(tx);
    }
    for (int n = 0; n < 100; n++) f.textures.push_back(number_tex(n, shirt));
    const std::vector<unsigned char> glb = mdlb::writeGlb(f);
    return std::vector<u8>(glb.begin(), glb.end());
}

// Section 10 of the registries: the model builder's tables, found through an index of ten words
// at its start (each an address and a count): 0 the texture-name table (string addresses by
// index), 8 the character table (12-byte entries: character id, a word, a value), 16 the
// (character id, node-position table index) pairs, 24 the node-position tables (one address each;
// a table is 20-byte rows {bone name, mass %, kind, collision group, neck %}, a string ended by a
// row named "null", the table by a row whose name address is 0), 32 the (character id, cloth
// definition address) pairs (16-byte rows {node name, length cm, vertices, mass}, ended by a 0
// name). Everything it points at lies in the section after the index.
DcSection builder_tables() {
    DcSection s;
    s.count = 1;
    s.data.assign(40, 0);
    auto word = [&](u32 v) {
        s.data.resize(s.data.size() + 4);
        put_be32(&s.data[s.data.size() - 4], v);
        return u32(s.data.size() - 4);
    };
    std::map<std::string, u32> strings;
    auto str = [&](const std::string& t) {
        auto it = strings.find(t);
        if (it != strings.end()) return it->second;
        const u32 at = u32(s.data.size());
        s.data.insert(s.data.end(), t.begin(), t.end());
        s.data.push_back(0);
        while (s.data.size() % 4) s.data.push_back(0);
        strings[t] = at;
        return at;
    };
    auto ptr = [&](u32 at, u32 target) { s.pointers.push_back({at, 10, target}); };
    auto index = [&](int slot, u32 table, u32 count) {
        ptr(u32(8 * slot), table);
        put_be32(&s.data[size_t(8 * slot + 4)], count);
    };
    // texture names: 0 none, 1 the number texture
    const std::vector<std::string> texnames = {"", "num00"};
    std::vector<u32> name_at;
    for (const std::string& t : texnames) name_at.push_back(str(t));
    const u32 texname = u32(s.data.size());
    for (u32 a : name_at) ptr(word(0), a);
    index(0, texname, u32(texnames.size()));
    // character table: the extra parts, value 1
    const u32 chr = u32(s.data.size());
    for (int id = RES_MDL_PART; id < RES_MDL_PART_END; id++) word(u32(id)), word(0), word(1);
    index(1, chr, u32(RES_MDL_PART_END - RES_MDL_PART));
    // the hair string: three bones below the face's crown
    struct Row {
        const char* name;
        s32 a, b, c, d;
    };
    const Row hair[] = {{"hair_0", 100, 0, 0, 0}, {"hair_1", 100, 0, 0, 0}, {"hair_2", 80, 0, 0, 0}, {"null", 0, 0, 0, 0}};
    const Row cape[] = {{"mant_0", 70, 5, 100, 0}, {"mant_1", 70, 5, 100, 0}, {"mant_2", 70, 5, 100, 0}, {"mant_3", 70, 5, 100, 0}};
    auto rows = [&](const Row* r, size_t n, int fields) {
        std::vector<u32> names;
        for (size_t i = 0; i < n; i++) names.push_back(str(r[i].name));
        const u32 at = u32(s.data.size());
        for (size_t i = 0; i < n; i++) {
            ptr(word(0), names[i]);
            const s32 v[4] = {r[i].a, r[i].b, r[i].c, r[i].d};
            for (int k = 0; k < fields; k++) word(u32(v[k]));
        }
        for (int k = 0; k <= fields; k++) word(0);  // the end row
        return at;
    };
    const u32 hair_tbl = rows(hair, 4, 4);
    const u32 cape_def = rows(cape, 4, 3);
    const u32 pairs = u32(s.data.size());
    for (int k = 0; k < RES_MDL_FACE_NUM; k++) word(u32(RES_MDL_FACE + k)), word(0);
    index(2, pairs, u32(RES_MDL_FACE_NUM));
    const u32 tables = u32(s.data.size());
    ptr(word(0), hair_tbl);
    index(3, tables, 1);
    const u32 cloth = u32(s.data.size());
    for (int k = 0; k < RES_MDL_FACE_NUM; k++) {
        word(u32(RES_MDL_FACE + k));
        ptr(word(0), cape_def);
    }
    index(4, cloth, u32(RES_MDL_FACE_NUM));
    return s;
}

std::vector<u8> registries() {
    std::vector<DcSection> s(11);
    auto table = [&](int k, u32 count, u32 size) {
        s[size_t(k)].count = count;
        s[size_t(k)].data.assign(size_t(count) * size, 0);
    };
    table(0, RES_MDL_NUM, 92);
    // model records: radius and height in metres, display sizes 1
    struct Mdl {
        int id, label, texset, anm;
        float radius, height;
    };
    std::vector<Mdl> mdls;
    for (int k = 0; k < RES_MDL_FACE_NUM; k++) mdls.push_back({RES_MDL_FACE + k, RES_GRP_FACE, RES_TEXSET_FACE + k, 0, 0.4f, 1.8f});
    for (int k = 0; k < RES_MDL_BODY_NUM; k++) {
        const int u = k / 18, keeper = (k / 3) % 2;
        mdls.push_back({RES_MDL_BODY + k, RES_GRP_BODY, RES_TEXSET_KIT + 2 * u + keeper, RES_ANMSET_PLAYER, 0.4f, 1.8f});
    }
    for (int k = 0; k < RES_TEAMKIT_NUM; k++)
        mdls.push_back({RES_MDL_TEAMKIT + k, RES_GRP_BODY, RES_TEXSET_TEAMKIT + k, RES_ANMSET_PLAYER, 0.4f, 1.8f});
    for (int k = 0; k < RES_EXTRAKIT_NUM; k++)
        mdls.push_back({RES_MDL_EXTRAKIT + k, RES_GRP_BODY, RES_TEXSET_EXTRAKIT + k, RES_ANMSET_PLAYER, 0.4f, 1.8f});
    for (int id = RES_MDL_PART; id < RES_MDL_PART_END; id++) mdls.push_back({id, RES_GRP_PART, RES_TEXSET_PART, 0, 0.4f, 1.8f});
    mdls.push_back({RES_MDL_BALL, RES_GRP_BALL, 0, 0, 0.11f, 0.11f});
    mdls.push_back({RES_MDL_TITLE_STAGE, RES_GRP_TITLE, 0, 0, 0.1f, 0.1f});
    mdls.push_back({RES_MDL_TITLE_NODE, RES_GRP_TITLE_NODE, 0, 0, 0.1f, 0.1f});
    mdls.push_back({RES_MDL_TITLE_BALL, RES_GRP_BALL, 0, 0, 0.11f, 0.11f});
    for (int k = 0; k < RES_MENU_ICON_NUM; k++) mdls.push_back({RES_MDL_MENU_ICON + k, RES_GRP_MENU_ICON + k, 0, 0, 0.1f, 0.1f});
    for (int k = 0; k < RES_MGCS_NUM; k++) mdls.push_back({RES_MDL_MGCS_STAGE + k, RES_GRP_MGCS + k, 0, 0, k == 0 ? 1.8f : 0.1f, 0.1f});
    mdls.push_back({RES_MDL_PHOTO_SET, RES_GRP_PHOTO_SET, 0, 0, 0.1f, 0.1f});
    for (int k = 0; k < RES_TROPHY_NUM; k++) mdls.push_back({RES_MDL_TROPHY + k, RES_GRP_TROPHY, 0, 0, 0.3f, 1.0f});
    mdls.push_back({RES_MDL_ENDING, RES_GRP_ENDING, 0, 0, 0.1f, 0.1f});
    mdls.push_back({RES_MDL_ENDING_RUN, RES_GRP_ENDING_RUN, 0, 0, 0.1f, 0.1f});
    mdls.push_back({RES_MDL_ENDING_MAP, RES_GRP_ENDING_MAP, 0, 0, 0.1f, 0.1f});
    for (int k = 0; k < RES_MEDAL_NUM; k++) mdls.push_back({RES_MDL_MEDAL + k, RES_GRP_MEDAL, 0, 0, 0.2f, 0.6f});
    for (int k = 0; k < 6; k++) mdls.push_back({RES_MDL_TR005_BELT + k, RES_GRP_TR005, 0, 0, 0.2f, 0.1f});
    for (int k = 0; k < 4; k++) mdls.push_back({RES_MDL_TR005_ROPE + k, RES_GRP_TR005 + 1 + k, 0, 0, 0.1f, 0.1f});
    mdls.push_back({RES_MDL_TR005_POST, RES_GRP_TR005 + 5, 0, 0, 0.1f, 0.9f});
    mdls.push_back({RES_MDL_TR005_GOAL, RES_GRP_TR005 + 6, 0, 0, 1.0f, 2.0f});
    mdls.push_back({RES_MDL_TR001_CARAVAN, RES_GRP_TR001, 0, 0, 1.2f, 2.0f});
    for (int k = 0; k < 4; k++) mdls.push_back({RES_MDL_TR001_ROPE + k, RES_GRP_TR001 + 1 + k, 0, 0, 0.1f, 0.1f});
    for (int k = 0; k < 6; k++) mdls.push_back({RES_MDL_TR001_BELT + k, RES_GRP_TR005, 0, 0, 0.2f, 0.1f});
    mdls.push_back({RES_MDL_TR001_MARKER, RES_GRP_TR005 + 5, 0, 0, 0.1f, 0.9f});
    for (int k = 0; k < 4; k++) mdls.push_back({RES_MDL_TR004_ROPE + k, RES_GRP_TR001 + 1 + k, 0, 0, 0.1f, 0.1f});
    for (int k = 0; k < 6; k++) mdls.push_back({RES_MDL_TR004_BELT + k, RES_GRP_TR005, 0, 0, 0.2f, 0.1f});
    mdls.push_back({RES_MDL_TR004_MARKER, RES_GRP_TR005 + 5, 0, 0, 0.1f, 0.9f});
    mdls.push_back({RES_MDL_TR002_BASE, RES_GRP_TR002_BASE, 0, 0, 0.1f, 0.1f});
    for (int k = 0; k < 4; k++) mdls.push_back({RES_MDL_TR002_ROPE + k, RES_GRP_TR002 + k, 0, 0, 0.4f, 0.4f});
    mdls.push_back({RES_MDL_TR002_FRAME, RES_GRP_TR002 + 4, 0, 0, 0.2f, 3.6f});
    mdls.push_back({RES_MDL_TR003_TREE, RES_GRP_TR003, 0, 0, 1.2f, 50.0f});
    mdls.push_back({RES_MDL_TR006_CANNON, RES_GRP_TR003 + 1, 0, 0, 0.8f, 1.2f});
    for (int k = 0; k < 4; k++) mdls.push_back({RES_MDL_TR007_BOARD + k, RES_GRP_TR007 + k, 0, 0, k == 0 ? 0.3f : 0.4f, 0.6f});
    for (int k = 0; k < 5; k++) mdls.push_back({RES_MDL_TR008_TABLE + k, RES_GRP_TR008 + k, 0, 0, k == 0 ? 1.5f : 0.1f, k == 0 ? 0.35f : 0.1f});
    mdls.push_back({RES_MDL_TR009_PROP, RES_GRP_TR009, 0, 0, 1.8f, 6.0f});
    for (int k = 0; k < 8; k++) mdls.push_back({RES_MDL_TR009_ITEM + k, RES_GRP_TR009 + 1 + k, 0, 0, 0.25f, 0.4f});
    // the club room's objects by file label
    mdls.push_back({RES_MDL_ROOM_OBJ, RES_GRP_ROOM_OBJ, 0, 0, 0.3f, 2.5f});
    auto room = [&](int first, int last, int label, float r, float h) {
        for (int id = first; id <= last; id++) mdls.push_back({id, label, 0, 0, r, h});
    };
    room(3924, 3932, 70, 0.15f, 0.4f);
    room(3933, 3943, 71, 0.1f, 0.1f);
    room(3944, 3944, 72, 0.3f, 0.8f);
    room(3945, 3957, 73, 0.2f, 0.3f);
    room(3958, 3961, 74, 0.2f, 0.5f);
    room(3962, 3996, 73, 0.2f, 0.3f);
    room(3997, 3997, 75, 0.5f, 0.6f);
    for (int k = 0; k < 4; k++) room(3999 + k, 3999 + k, 76 + k, 0.4f, 1.0f);
    for (Mdl& m : mdls)
        if (m.id == RES_MDL_ROOM_EMBLEM) m.texset = RES_TEXSET_ROOM_EMBLEM;  // the team emblems
    room(4003, 4011, 80, 0.25f, 0.1f);
    // the caravan's models
    room(RES_MDL_CARAVAN_POS, RES_MDL_CARAVAN_POS, RES_GRP_CARAVAN, 0.1f, 0.1f);
    for (int k = 0; k < 3; k++) room(4090 + k, 4090 + k, RES_GRP_CARAVAN + 1 + k, 30.0f, 2.0f);
    room(4094, 4094, RES_GRP_CARAVAN + 4, 30.0f, 7.0f);
    // the markers, the route gate and the item boxes each in a file of their own: a blended model
    // takes every animation of its file
    for (int k = 0; k < 6; k++) room(4095 + k, 4095 + k, RES_GRP_CARAVAN + 6 + k, 1.5f, 1.0f);
    room(4101, 4129, RES_GRP_CARAVAN + 5, 1.5f, 1.0f);
    for (int k = 0; k < 3; k++) room(4130 + k, 4130 + k, RES_GRP_CARAVAN + 12 + k, 1.5f, 1.0f);
    for (const Mdl& m : mdls) {
        u8* r = &s[0].data[size_t(m.id) * 92];
        auto f32be = [&](int at, float v) {
            u32 w;
            std::memcpy(&w, &v, 4);
            put_be32(r + at, w);
        };
        put_be32(r, u32(m.label));
        put_be32(r + 4, u32(m.texset));
        put_be32(r + 8, u32(m.anm));
        f32be(16, m.radius);
        f32be(20, m.height);
        for (int k = 0; k < 3; k++) f32be(36 + 4 * k, 1.0f);
        if ((m.id >= RES_MDL_BODY && m.id < RES_MDL_BODY + RES_MDL_BODY_NUM) ||
            (m.id >= RES_MDL_TEAMKIT && m.id < RES_MDL_EXTRAKIT + RES_EXTRAKIT_NUM)) {
            put_be32(r + 48, u32(RES_TEXNAME_NUMBER));
            put_be32(r + 12, u32(m.anm));  // the bodies' own motion (flag 0x100) is the players' set
        }
        if (m.id >= RES_FACE_OFS_FIRST && m.id < RES_MDL_FACE + RES_MDL_FACE_NUM) f32be(28, RES_FACE_OFS_Y);
    }
    table(1, RES_TEXSET_NUM, 40);
    table(2, RES_ANMSET_NUM, 60);
    put_be32(&s[2].data[60 * RES_ANMSET_PLAYER + 16], u32(RES_GRP_ANIMS));  // set 1, file 0's label
    // the title's copy (64) and the poses (64-92) are the same file
    for (int k = RES_ANMSET_POSE_FIRST; k <= RES_ANMSET_POSE_LAST; k++) put_be32(&s[2].data[size_t(60 * k + 16)], u32(RES_GRP_ANIMS));
    for (int k : {10, 127})
        for (int j = k; j < k + (k == 10 ? 25 : 15); j++) put_be32(&s[2].data[size_t(60 * j + 16)], u32(RES_GRP_ANIMS));
    // the club room's players, coaches and managers move with the players' file too
    for (int k = RES_ANMSET_ROOM_FIRST; k <= RES_ANMSET_ROOM_LAST; k++) put_be32(&s[2].data[size_t(60 * k + 16)], u32(RES_GRP_ANIMS));
    for (int k = RES_ANMSET_CARAVAN_FIRST; k <= RES_ANMSET_CARAVAN_LAST; k++) put_be32(&s[2].data[size_t(60 * k + 16)], u32(RES_GRP_ANIMS));
    // the mini-game character select's (96-101, by body type) too
    for (int k = 96; k <= 101; k++) put_be32(&s[2].data[size_t(60 * k + 16)], u32(RES_GRP_ANIMS));
    // the first visits' guide (set 102)
    put_be32(&s[2].data[60 * 102 + 16], u32(RES_GRP_ANIMS));
    table(3, RES_EFFECT_NUM, 28);
    table(6, RES_MAP_NUM, 24);
    for (int k = 1; k < RES_MAP_ROOM_FIRST; k++) {
        const int file = k == 4 ? RES_GRP_STADIUM4 : k == 7 ? RES_GRP_STADIUM7 : k == 8 ? RES_GRP_STADIUM8
                         : k == 20 ? RES_GRP_STADIUM20 : RES_GRP_STADIUM;
        put_be32(&s[6].data[size_t(24 * k)], u32(file));
        put_be32(&s[6].data[size_t(24 * k + 8)], u32(RES_GRP_STADIUM_OCT));
    }
    put_be32(&s[6].data[size_t(24 * RES_MAP_TRAINING)], u32(RES_GRP_TRAINING));
    put_be32(&s[6].data[size_t(24 * RES_MAP_TRAINING + 8)], u32(RES_GRP_TRAINING_OCT));
    put_be32(&s[6].data[size_t(24 * RES_MAP_TR006)], u32(RES_GRP_TR006_STAGE));
    put_be32(&s[6].data[size_t(24 * RES_MAP_TR006 + 8)], u32(RES_GRP_TR006_STAGE_OCT));
    for (int k = 0; k < 2; k++) {
        put_be32(&s[6].data[size_t(24 * (RES_MAP_TR007 + k))], u32(RES_GRP_TR007_MAP + 2 * k));
        put_be32(&s[6].data[size_t(24 * (RES_MAP_TR007 + k) + 8)], u32(RES_GRP_TR007_MAP + 2 * k + 1));
    }
    // the club room's maps: no collision
    for (int k = RES_MAP_ROOM_FIRST; k <= RES_MAP_ROOM_LAST; k++)
        put_be32(&s[6].data[size_t(24 * k)], u32(RES_GRP_ROOM_MAP + k - RES_MAP_ROOM_FIRST));
    put_be32(&s[1].data[38 * 40 + 16], u32(RES_BALLTAIL));  // set 38, slot 0's label
    for (int k = 0; k < RES_MDL_FACE_NUM; k++) put_be32(&s[1].data[size_t(40 * (RES_TEXSET_FACE + k) + 16)], u32(RES_GRP_FACETEX + k));
    for (int k = 0; k < 4; k++) put_be32(&s[1].data[size_t(40 * (RES_TEXSET_KIT + k) + 16)], u32(RES_GRP_KITTEX + k));
    for (int k = 0; k < RES_TEAMKIT_NUM; k++)
        put_be32(&s[1].data[size_t(40 * (RES_TEXSET_TEAMKIT + k) + 16)], u32(RES_GRP_TEAMKIT + k));
    for (int t : RES_EXTRAKIT_TEAMS)
        for (int u = 0; u < 2; u++) put_be32(&s[1].data[size_t(40 * resTeamKitTexSet(t, u) + 16)], u32(resTeamKitGrp(t, u)));
    put_be32(&s[1].data[40 * RES_TEXSET_PART + 16], u32(RES_GRP_PARTTEX));
    put_be32(&s[1].data[40 * RES_TEXSET_ROOM_EMBLEM + 16], u32(RES_GRP_ROOM_EMBLEM_TEX));
    // Effects 1 to 3: the match, goal and player projects, each an effect file and its texture file.
    for (int k = 1; k <= 3; k++) {
        put_be16(&s[3].data[size_t(28 * k)], u16(RES_EFFECT_FIRST + 2 * (k - 1)));
        put_be16(&s[3].data[size_t(28 * k + 2)], u16(RES_EFFECT_FIRST + 2 * (k - 1) + 1));
    }
    put_be16(&s[3].data[size_t(28 * RES_EFFECT_TRAINING)], u16(RES_GRP_TRAINING_EFF));
    put_be16(&s[3].data[size_t(28 * RES_EFFECT_TRAINING + 2)], u16(RES_GRP_TRAINING_EFF + 1));
    put_be16(&s[3].data[size_t(28 * RES_EFFECT_ROOM)], u16(109));
    put_be16(&s[3].data[size_t(28 * RES_EFFECT_ROOM + 2)], u16(110));
    put_be16(&s[3].data[size_t(28 * RES_EFFECT_CUP)], u16(RES_GRP_CUP_EFF));
    put_be16(&s[3].data[size_t(28 * RES_EFFECT_CUP + 2)], u16(RES_GRP_CUP_EFF + 1));
    put_be16(&s[3].data[size_t(28 * RES_EFFECT_CARAVAN)], u16(RES_GRP_CARAVAN_EFF));
    put_be16(&s[3].data[size_t(28 * RES_EFFECT_CARAVAN + 2)], u16(RES_GRP_CARAVAN_EFF + 1));
    s[10] = builder_tables();
    std::string err;
    std::vector<u8> dc = dcBuild(s, &err);
    if (dc.empty()) throw std::runtime_error("resdata: registries: " + err);
    return dc;
}

}  // namespace

std::vector<u8> goalnetTpl(int size) {
    Image img = blank(size, 0x00000000);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++)
            if (x % 4 == 0 || y % 4 == 0) img.at(x, y) = 0xE0F0F0F0;
    std::string err;
    texfmt::TplParams p;
    p.wrapS = p.wrapT = 1;
    std::vector<u8> t = texfmt::makeTpl(img, texfmt::RGBA8, p, &err);
    if (t.empty()) throw std::runtime_error("resdata: " + err);
    return t;
}

std::vector<ResFile> resdataBuild() {
    std::vector<ResFile> out;
    for (int id = 1; id <= RES_FACE_NUM; id++) out.push_back({fmt("face%03d.tex", id), face(id)});
    for (int k = 1; k <= 4; k++) out.push_back({fmt("dallip%d.tex", k), face(209)});
    for (int t = 1; t < TEAM_LOOK_LIMIT; t++) {
        if (resHasEmblem(t)) {
            out.push_back({fmt("emblem%02d.tex", t), emblem(t, 32)});
            out.push_back({fmt("emblemll%02d.tex", t), emblem(t, 64)});
        }
        if (resTeamKitTexSet(t, 0) > 0) {
            out.push_back({fmt("kith%02d.tex", t), kit(t, false)});
            out.push_back({fmt("kita%02d.tex", t), kit(t, true)});
        }
    }
    out.push_back({fmt("bc%d.tex", RES_COMMENTATOR_A - 35000), commentator(0)});
    out.push_back({fmt("bc%d.tex", RES_COMMENTATOR_B - 35000), commentator(1)});
    for (int i = 0; i < 3; i++) out.push_back({fmt("bc%d.tex", RES_BROADCAST_A + i - 35000), bar(i)});
    for (int i = 0; i < 4; i++) out.push_back({fmt("bc%d.tex", RES_BROADCAST_B + i - 35000), bar(i)});
    out.push_back({"nld.tex", ball()});
    out.push_back({"goalnet0.tpl", goalnetTpl(32)});
    out.push_back({"goalnet1.tpl", goalnetTpl(64)});
    out.push_back({"balltail.glb", balltail()});
    for (int k = 0; k < RES_OPT_TEX_NUM; k++) out.push_back({fmt("opt%d.tex", k + 1), opt_tex(k)});
    out.push_back({"dc40075.bin", registries()});
    for (int k = 0; k < RES_MDL_FACE_NUM; k++) out.push_back({fmt("facetex%d.glb", k + 1), facetex(k)});
    for (int k = 0; k < 4; k++) out.push_back({fmt("kit%d.glb", k + 1), kittex(k)});
    for (int t = 1; t <= 24; t++)
        for (int u = 0; u < 2; u++) {
            const std::string name = fmt("teamkit%d.glb", 2 * (t - 1) + u + 1);
            out.push_back({name, teamkittex(name, t, u)});
        }
    for (int t : RES_EXTRAKIT_TEAMS)
        for (int u = 0; u < 2; u++) {
            const std::string name = fmt("teamkit%d.glb", resTeamKitGrp(t, u) - RES_GRP_TEAMKIT + 1);
            out.push_back({name, teamkittex(name, t, u)});
        }
    // the extra parts' replacements: the Mavik capes of teams 1 and 4 and of teams 2 and 33, the away cape
    out.push_back({"capetex.glb", texfile("capetex.glb", {{"mavik_mant", 4, 4, 0xE0B020, 0, 0},
                                                          {"mavik_mant_b", 4, 4, 0x202020, 0, 0},
                                                          {"sorvald_mant_awey", 4, 4, 0xE0E0E0, 0, 0}})});
    out.push_back({"roomemblem.glb", room_emblem_tex()});
    return out;
}

u32 resTeamKitShirt(int t, int u) {
    if (t >= 1 && t <= 24) return kTeamKit[t][u & 1];
    const TeamLook* l = extrakit_index(t) >= 0 ? team_look(t) : nullptr;
    return l ? (u & 1 ? l->away : l->home) : 0xC82828;
}
// Teams 1..24: white shorts under a dark shirt, dark ones under a light shirt; the others their own.
u32 resTeamKitShorts(int t, int u) {
    const TeamLook* l = extrakit_index(t) >= 0 ? team_look(t) : nullptr;
    if (l) return u & 1 ? l->awayShorts : l->homeShorts;
    return brightness(resTeamKitShirt(t, u)) < 110 ? 0xF2F2F2 : 0x202020;
}

int resTeamKitParam(int t, int u) {
    if (t >= 1 && t <= 24) return RES_PARAM_TEAMKIT + 6 * (t - 1) + 3 * (u & 1);
    const int j = extrakit_index(t);
    return j >= 0 ? RES_PARAM_EXTRAKIT + 6 * j + 3 * (u & 1) : 0;
}
int resTeamKitModel(int t, int u) {
    if (t >= 1 && t <= 24) return RES_MDL_TEAMKIT + 2 * (t - 1) + (u & 1);
    const int j = extrakit_index(t);
    return j >= 0 ? RES_MDL_EXTRAKIT + 2 * j + (u & 1) : 0;
}
int resTeamKitTexSet(int t, int u) {
    if (t >= 1 && t <= 24) return RES_TEXSET_TEAMKIT + 2 * (t - 1) + (u & 1);
    const int j = extrakit_index(t);
    return j >= 0 ? RES_TEXSET_EXTRAKIT + 2 * j + (u & 1) : 0;
}
int resTeamKitGrp(int t, int u) { return resTeamKitParam(t, u) > 0 ? RES_GRP_TEAMKIT + 2 * (t - 1) + (u & 1) : 0; }
texfmt::Image resEmblemPicture(int t, int size) { return emblem_image(t, size, 0x00000000); }
bool resHasEmblem(int t) { return (t >= 1 && t <= 24) || (t <= 57 && team_look(t) != nullptr); }
u32 resKeeperShirt(int u) { return u == 0 ? 0xE6C828 : 0x28AA46; }

std::vector<u8> resFaceSheet(const std::vector<int>& ids) {
    Image img = blank(128, 0x00000000);
    img.h = 256;
    img.argb.assign(size_t(img.w) * size_t(img.h), 0u);
    for (size_t k = 0; k < ids.size() && k < size_t(FACE_SHEET_CELLS); k++) {
        if (ids[k] <= 0) continue;
        const Image f = face_image(ids[k]);
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++) img.at(32 * int(k % 4) + x, 32 * int(k / 4) + y) = f.argb[size_t(32 * y + x)];
    }
    return kvtx(img);
}
