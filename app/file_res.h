// Resource registries (models, texture sets, animation sets, effects, stadium maps, node-move
// data), texture pages and team textures, and sprite-animation data. The registry records come
// with the master data (big-endian, modified in place at run time; addresses are 32-bit words).
#pragma once
#include <cstddef>
#include "platform/endian.h"
#include "platform/types.h"

struct PLAYER_DEF;
class CSprAnim;

// Model record flags.
enum : u32 {
    MDLF_RESIDENT = 0x1,
    MDLF_LOADED = 0x2,
    MDLF_OWN = 0x4,
    MDLF_GWORK = 0x8,
    MDLF_BORROW = 0x10,
    MDLF_LEND = 0x20,
    MDLF_NOANM = 0x40,
    MDLF_NODMV = 0x80,
    MDLF_ANM_A = 0x100,
    MDLF_ANM_B = 0x400,
    MDLF_ARMED = 0x20000,
    MDLF_BARE = 0x40000,
};
// Texture, animation, effect and map record flags.
enum : u32 {
    RESF_RESIDENT = 0x1,
    RESF_LOADED = 0x2,
    RESF_OWN = 0x4,
    RESF_GWORK = 0x8,
    TEXF_FORCE = 0x20,
    TEXF_SLOT_GWORK = 0x1000,     // << slot
    TEXF_SLOT_BORROW = 0x800000,  // << slot
    TEXF_SLOT_LEND = 0x8000000,   // << slot
};

// Model record (92 bytes).
struct PCHRDT {
    be<s32> label;
    be<s32> texset;
    be<s32> anm;        // animation set used normally
    be<s32> anm_a;      // while flag 0x100
    // Model-building fields.
    be<f32> radius;
    be<f32> height;
    be<f32> face_ofs[3];
    be<f32> disp_size[3];
    be<s32> num_tex;
    be<s32> swap_tex[4];
    be<s32> chr_id;
    be<s32> rsv72;
    be<u32> data;       // address of the unpacked model file
    be<u32> size;
    be<u32> flags;
    be<s32> anm_b;      // while flag 0x400 (before 0x100)
};
static_assert(sizeof(PCHRDT) == 92 && offsetof(PCHRDT, data) == 76 && offsetof(PCHRDT, anm_b) == 88);

// Texture set of up to four texture files (40 bytes).
struct TEXDT {
    be<u32> data[4];
    be<s32> label[4];
    be<u32> flags;
    be<u32> size;
};
static_assert(sizeof(TEXDT) == 40);

// Animation set (60 bytes).
struct ANMDT {
    be<u32> data[4];
    be<s32> label[4];
    be<s32> san_label;  // sound-animation pack
    be<s32> nod_label;  // node-move file
    be<u32> san_tbl;    // sound-animation table
    be<u32> flags;
    be<u32> entry;      // this set's entries in the animation-source table (36 bytes each: +0 animation
                        // name, +4 sound entry, +8 node name of a partial binding or 0, +12 face frame
                        // or negative, +16 reserved, +20 node move)
    be<s32> entry_num;
    be<u32> size;
};
static_assert(sizeof(ANMDT) == 60);

// Effect record (28 bytes).
struct EFFDT {
    be<s16> label;
    be<s16> tex_label;
    be<u32> flags;
    be<u32> eff_data;
    be<u32> tex_data;
    be<u32> eff_work;
    be<u32> tex_work;
    be<u32> size;
};
static_assert(sizeof(EFFDT) == 28);

// Stadium map record (24 bytes).
struct MAPDT {
    be<s32> label;
    be<s32> texset;
    be<s32> colli_label;
    be<u32> data;
    be<u32> size;
    be<u32> flags;
};
static_assert(sizeof(MAPDT) == 24);

// Node-move entry (12 bytes); the sizes live in a parallel array.
struct NODEMOVE {
    be<s32> model;
    be<s32> label;
    be<u32> data;
};
static_assert(sizeof(NODEMOVE) == 12);

// Sprite-file cache slot.
struct SSA_CACHE {
    u32 flags;  // 0x1 resident, 0x2 in use
    s32 label;
    u32 size;
    u8* data;
};
constexpr int SSA_CACHE_NUM = 8;

// ---- Registries ----
int MDLRegist(int id);
int MDLIsRegist(int id);
PCHRDT* MDLIsLoaded(int label);
void MDLRelease(int id);
void MDLReleaseForce(int id);
int TEXRegist(int id, int tag);
TEXDT* TEXIsLoaded(int label, int* slot);
void TEXRelease(TEXDT* set);
int ANMRegist(int id);
void ANMRelease(int id);
void ANMRelease(ANMDT* set);
void EFFRegist(int id);
int MAPRegist(int id, bool heap);
void MAPRelease(int id);
// The running stadium's model resource (placeholder until the match keeps its stadium model:
// invalid unless the seam below set one).
namespace nw4r { namespace g3d { struct ResMdlData; } }
nw4r::g3d::ResMdlData* MAPGetStadiumResMdl();
void MAPStubSetStadiumResMdl(nw4r::g3d::ResMdlData* mdl);
int CHRRegist(int model, int player);
void PLYMDL_Release(const PLAYER_DEF* p, int side, bool shared);
void PLYMDL_Release(int player, int side, bool shared);
void PLYMDL_ReleaseForce(const PLAYER_DEF* p);
void PLYMDL_ReleaseForce_Side(int side);
int MDLRegistMatch();
void cleanup_data();
void* BallTail_GetResObj();

// Parts of the animation registration the background loader shares.
void ANMSetEntries(int id, ANMDT* a);
void ANMBuildSoundTable(ANMDT* a, const u8* packed, u32 size);
void ANMApplyNodeMove(ANMDT* a, const u8* nod, u32 size);

// Records by index; a broken index (from data) is fatal naming the table, 0 gives null.
PCHRDT* MDLGet(int id);
TEXDT* TEXGet(int id);
ANMDT* ANMGet(int id);
// The animation set a model uses (0x400 before 0x100 before the normal set).
int MDLAnmID(const PCHRDT* m);
// The zero-terminated label list `list` of the texture-list table; fatal when out of range.
const be<s32>* TEXListGet(int list);
// Checks and installs the texture-list table: the relocated container 40105 of `size` bytes, whose
// section 0 holds the addresses of the lists; every list must end inside the block.
void TEXListSet(const void* dc, u32 size);
// The sections of the animation-source table; fatal when the set is out of range.
u32 ANMSrcNum();
// Checks and installs the animation-source table (the relocated container 40077 of `size` bytes):
// every set's entries lie inside it and every name or node word is 0 or a string ending inside it.
void ANMSrcSet(u8* blk, u32 size);
// The players' set (section 1) must name every animation whose end closes a phase of the dribble
// moves (73, 148-160, 170-187); fatal naming the first number it lacks.
void ANMSrcCheckPlayers();

// ---- Texture pages ----
constexpr int TPAGE_NUM = 422;
constexpr int TPAGE_EMBLEM = 80;
constexpr int TPAGE_FACE0 = 82;
constexpr int TPAGE_FACE1 = 100;
constexpr int TPAGE_TEAM_END = 133;  // pages 80 to 132 are the match's fixed team pages
constexpr int TPAGE_BROADCAST = 122;
constexpr int TPAGE_GOALNET = 132;
extern s32 g_sTexFlag[TPAGE_NUM];
extern s32 g_nEmblemTpage[2];
extern s32 g_nSuppoterTpage[2][2];

void TEXLoad(int flab, int page);
void TEXFree(int page);
int TEX_isUse(int page);
int TEX_getFileLabel(int page);
void TEX_PageSet(int page, int flab);
int TEXGetTPageToFlab(int flab);
int TEX_SearchFree(int first, int end);
int TEX_Alloc(int flab, int first, int end);
int TEXLoad_Alloc(int flab);
int MenuTEX_Alloc(int flab);
int MenuTEXLoad_Alloc(int flab);
int GetTeamIDToEmblem(int team);
int GetTeamIDToEmblemLL(int team);
int MatchSetting_GetSupportKantoku(int side);
int MatchSetting_GetSupportManager(int side);
int MCB_GetTeamID(int side);
void RESLoad_Team(int team, int emblemTeam, int side);
void TEXLoad_TeamSide(int side);
void TEXLoad_TeamSide2(int side);
void TEXFree_TeamSide(int side);
void TEXLoad_Emblem(int side);
void TEXLoad_EmblemLL(int side, int page);
void TEXLoad_Face(int side);
void TEXLoad_Supporter(int side);
void TEXLoad_Goalnet();
void TEXLoad_Broadcast();
// Reads, unpacks and opens a texture file into a page (whatever the page holds).
void TEXLoadPage(int flab, int page);

// ---- Sprite-animation data ----
u8* SSALoadSub(int flab, int* size);
void SSALoad(int flab, u32 flags);
u8* SSAGet(int flab, int* size);
int SSALoadSub(CSprAnim* player, int slot, int flab);
int SSALoadSet2(CSprAnim* player, int slot, int list);
void SSASetTPage(CSprAnim* player, int list);
void SSATPageMapping(CSprAnim* player);
