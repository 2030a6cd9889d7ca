// The stadium map model: one model file shown through display records; its scale rescales the
// pitch dimensions the match reads; named groups of its nodes are hidden and shown again.
#include "chara/pchr_map.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/debug.h"
#include "app/file_res.h"
#include "app/master.h"
#include "app/mchg.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "colli/phys_net.h"
#include "library/klvScnMdl.h"
#include "library/klv_mdl.h"
#include "library/klv_scene.h"
#include "library/wii_debug.h"
#include "library/wii_memory.h"
#include "match/MatchSetting.h"
#include "platform/addr.h"
#include "platform/endian.h"
#include "platform/nw4r/g3d/g3d.h"

using namespace nw4r::g3d;

namespace {
// The sample stadium's lists (one model serves every stadium).
#define MAP_STADIUM_ROW {6, 204, 402, 600, 798, 996, 1194, 1480, 1766, 2052, 2338}
// A start of 0 means no list, so hide_list returns at once for these maps.
#define MAP_EMPTY_ROW {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}
// Fixed name-table entries.
enum { NAME_CENTER_LINE = 1, NAME_GOAL0 = 2, NAME_GOAL1 = 3, NAME_GOAL_SHADOW0 = 4, NAME_GOAL_SHADOW1 = 5 };
// Values compared with cur_maph: the room and training classes skip the scaling in MAPCreate, and
// the match and shootout classes let MAPSetScale touch the goal nets.
enum { CLASS_MATCH = 3, CLASS_ROOM = 4, CLASS_TRAINING = 5, CLASS_SHOOTOUT = 491 };
// Models of the file beyond this number get no display record.
constexpr int kMaxMapModels = 8;
// Holds the record of each shown model, so that MAPDestroy can clear them all; map_wk.disp is the
// last one allocated.
_PDISP* map_disps[kMaxMapModels];
}  // namespace

// One row per map number and one column per list, each value being the name-table index where the
// list starts. Rows 1 to 21 and 35 to 38 carry lists; row 0 and rows 22 to 34 are empty. Column 0
// is the general list, 1 to 5 serve corner kicks and 6 to 10 throw-ins.
const s32 SysStr_HideNode[MAP_ROW_NUM][MAP_LIST_NUM] = {
    MAP_EMPTY_ROW,
    MAP_STADIUM_ROW, MAP_STADIUM_ROW, MAP_STADIUM_ROW, MAP_STADIUM_ROW, MAP_STADIUM_ROW, MAP_STADIUM_ROW,
    MAP_STADIUM_ROW, MAP_STADIUM_ROW, MAP_STADIUM_ROW, MAP_STADIUM_ROW, MAP_STADIUM_ROW, MAP_STADIUM_ROW,
    MAP_STADIUM_ROW, MAP_STADIUM_ROW, MAP_STADIUM_ROW, MAP_STADIUM_ROW, MAP_STADIUM_ROW, MAP_STADIUM_ROW,
    MAP_STADIUM_ROW, MAP_STADIUM_ROW, MAP_STADIUM_ROW,
    MAP_EMPTY_ROW, MAP_EMPTY_ROW, MAP_EMPTY_ROW, MAP_EMPTY_ROW, MAP_EMPTY_ROW, MAP_EMPTY_ROW, MAP_EMPTY_ROW,
    MAP_EMPTY_ROW, MAP_EMPTY_ROW, MAP_EMPTY_ROW, MAP_EMPTY_ROW, MAP_EMPTY_ROW, MAP_EMPTY_ROW,
    MAP_STADIUM_ROW, MAP_STADIUM_ROW, MAP_STADIUM_ROW, MAP_STADIUM_ROW,
};

// The animation ids start at -1, meaning none, and the scale is in thousandths, so 1000 is 1.0.
MAP_WORK map_wk = {nullptr, 0, {}, {-1, -1, -1, -1, -1}, 1000, {}, 0, 0};

namespace {

MAPDT* map_record(int map) {
    // Map 0 is refused like a number past the table; MAPDestroy uses 0 for no map.
    if (app_wk.mapdt_tbl == nullptr || map <= 0 || map >= app_wk.mapdt_num) return nullptr;
    return reinterpret_cast<MAPDT*>(app_wk.mapdt_tbl) + map;
}
bool registered(const MAPDT* m) { return m != nullptr && (m->flags & RESF_LOADED) != 0 && m->data != 0u; }

ResFile map_file() {
    // The file hangs on map_wk.disp alone, not on the other models' records. Without a map the
    // result is an empty ResFile.
    return ResFile(map_wk.disp ? static_cast<ResFileData*>(map_wk.disp->resfile) : nullptr);
}
ResMdl map_mdl() { return (map_wk.disp && map_wk.disp->mdl) ? map_wk.disp->mdl->GetResMdl() : ResMdl(); }

// Size of a binary glTF file from its own header, whose total length is the little-endian word at
// byte 8. Anything without the magic or shorter than the 12-byte header gives 0.
u32 glb_size(const u8* p, u32 room) {
    if (p == nullptr || room < 12 || std::memcmp(p, "glTF", 4) != 0) return 0;
    const u32 n = get_le32(p + 8);
    // A length beyond the available room is refused: with 1000 bytes of room, 1200 gives 0 and 900
    // gives 900.
    return n <= room ? n : 0;
}

s32 pitch_word(int w) { return s32(get_be32(app_wk.game_param + 4 * w)); }
// The comparison is strict because word 0 is not used: the pitch words are 1 to MAP_PITCH_WORDS.
bool has_pitch_words() { return app_wk.game_param != nullptr && app_wk.game_param_num > MAP_PITCH_WORDS; }

void keep_base_pitch() {
    // The words are copied once, before MAPSetScale overwrites them. A second copy would take
    // scaled values for the loaded ones.
    if (map_wk.base_set || !has_pitch_words()) return;
    for (int n = 0; n < MAP_PITCH_WORDS; n++) map_wk.base[n] = pitch_word(n + 1);
    map_wk.base_set = 1;
}

// One name-table entry's node of the map model shown or hidden; true when the model has it.
bool show_node(const char* name, bool hide) {
    ResMdl mdl = map_mdl();
    if (!mdl.IsValid() || name == nullptr || name[0] == '\0') return false;
    ResNode n = mdl.GetResNode(name);
    if (!n.IsValid()) return false;
    n.SetVisibility(!hide);
    return true;
}

// A list from its start to its empty end entry; the start and every entry must lie in the table.
void hide_list(int start, bool hide, bool general) {
    if (start == 0 || map_mdl().p == nullptr) return;
    if (start < 0 || start >= app_wk.name_num) app_err_prt("MAP %d hide list %d outside the name table\n", map_wk.map, start);
    for (int i = start;; i++) {
        if (i >= app_wk.name_num) app_err_prt("MAP %d hide list %d has no end\n", map_wk.map, start);
        const char* name = NameTblGet(i);
        if (name[0] == '\0') break;
        // The state changes only when the model really has a node of the general list. If it has
        // none, MAPHideNode will walk the list again on the next call.
        if (show_node(name, hide) && general) map_wk.hidden = hide ? 1 : 0;
    }
}

// The scene camera animation handed to the application's slot.
bool set_scene_anm(ResAnmScn res) {
    if (!res.IsValid()) return false;
    u32 size = 0;
    AnmScnRes* a = AnmScnRes::Construct(klvGetAllocator(0), &size, res);
    // The new animation is built before the old one is touched, so a failure leaves the old one in
    // place.
    if (a == nullptr) return false;
    a->SetFrame(0.0f);
    a->SetUpdateRate(1.0f);
    a->SetPlayPolicy(GetAnmPlayPolicy(ANM_POLICY_LOOP));
    if (app_wk.scn_anm) {
        ScnRoot* root = klvGetScnRoot();
        // The scene root must let go of the animation before it is destroyed, or it would keep a
        // dangling pointer.
        if (root && root->GetAnmScn() == app_wk.scn_anm) root->RemoveAnmScn();
        app_wk.scn_anm->Destroy();
    }
    app_wk.scn_anm = a;
    app_wk.flag |= APPF_MAP_SCNANM;
    app_wk.flag &= ~APPF_MAP_SCNANM_SET;
    return true;
}

// MAPCreate step 3: the map's texture set bound by name.
void bind_textures(_PDISP* d, const MAPDT* m) {
    TEXDT* ts = TEXGet(m->texset);
    if (ts == nullptr || d->mdl == nullptr) return;
    // The set has up to four files, and the first empty place ends it.
    for (int f = 0; f < 4 && ts->data[f] != 0; f++) {
        const u8* t = klvPtr<const u8>(ts->data[f]);
        std::string err;
        ResFileData* rd = ResFile::Parse(t, glb_size(t, ts->size), "map texture", &err);
        if (rd == nullptr) {
            // A file that cannot be parsed is skipped and its texres place stays null, since
            // MAPCreate cleared the record.
            cprintf("* !Failed Bind Tex = MDL:%d->%d *\n", int(m->label), int(m->texset));
            continue;
        }
        d->texres[f] = rd;
        ResFile tf(rd);
        for (u32 i = 0; i < tf.GetResTexNumEntries(); i++)
            d->mdl->ForceBindTex(tf.GetResTexName(int(i)), tf.GetResTex(tf.GetResTexName(int(i))));
    }
}

// MAPCreate step 6: the first animation of each kind on the map's model.
void bind_map_anims() {
    ResFile f = map_file();
    ResMdl mdl = f.GetResMdl(0);
    KlvScnMdl* scn = map_wk.disp->mdl;
    // The ids go in this order into map_wk.anm for MAPDestroy to release. A kind the file lacks
    // leaves -1.
    map_wk.anm[0] = MDLBind_rcha(f, mdl, scn, 0);
    map_wk.anm[1] = MDLBind_rtsa(f, mdl, scn, 0);
    map_wk.anm[2] = MDLBind_rcla(f, mdl, scn, 0);
    map_wk.anm[3] = MDLBind_rtpa(f, mdl, scn, 0);
    map_wk.anm[4] = MDLBind_rvia(f, mdl, scn, 0);
}

}  // namespace

// Expects that no map is shown, because clearing map_disps forgets earlier records. The pitch
// words are saved before the scale in step 7 is applied, and the animations are bound only once
// the file hangs on map_wk.disp, where bind_map_anims looks for it.
void MAPCreate(int map, bool scene_anm) {
    // 1.
    MAPDT* m = map_record(map);
    if (!registered(m)) app_err_prt("MAPCreate NOT REGIST PCHR = %d", map);
    // 2.
    map_wk.map = map;
    map_wk.hidden = 0;
    // A map number past the table takes row 0, whose lists are empty, so the hide calls for lists
    // do nothing.
    const int row = map < MAP_ROW_NUM ? map : 0;
    for (int c = 0; c < MAP_LIST_NUM; c++) map_wk.list[c] = SysStr_HideNode[row][c];
    keep_base_pitch();
    // 3.
    const u8* data = klvPtr<const u8>(m->data);
    char name[32];
    std::snprintf(name, sizeof name, "map %d", map);
    ResFile file = ResFile::Open(data, glb_size(data, m->size), name);
    // 4.
    const int nmdl = int(file.GetResMdlNumEntries());
    std::memset(map_disps, 0, sizeof map_disps);
    for (int i = 0; i < nmdl && i < kMaxMapModels; i++) {
        _PDISP* d = pd_aloc();
        if (d == nullptr) {
            cprintf("*** Failed alloc PDISP for MAP(%d) ***\n", i);
            continue;
        }
        // Clearing the record first leaves its file and texture pointers null until they are set
        // below.
        std::memset(d, 0, sizeof *d);
        map_disps[i] = d;
        // Overwritten on each round, so the last record allocated stands for the map.
        map_wk.disp = d;
        klvCreateMdl(d, file.GetResMdl(i).p, nullptr, false);
        // A record whose model could not be made stays marked as not in use.
        if (d->mdl) {
            d->use = 1;
            d->flag |= 0x8000;
            d->scale[0] = d->scale[1] = d->scale[2] = 1.0f;
        }
        bind_textures(d, m);
    }
    // With no record to hold the file it is released here, as MAPDestroy returns early without
    // one.
    if (map_wk.disp == nullptr) {
        file.Release();
        return;
    }
    map_wk.disp->resfile = file.p;
    MAPStubSetStadiumResMdl(file.GetResMdl(nmdl - 1).p);
    // 5.
    if (scene_anm && !(app_wk.flag & APPF_MAP_SCNANM)) set_scene_anm(file.GetResAnmScn(0));
    // 6.
    bind_map_anims();
    // 7.
    if (cur_maph != CLASS_ROOM && cur_maph != CLASS_TRAINING) MAPSetScale(f32(map_wk.scale) / 1000.0f, true);
}

// The animation ids go first, then the other models' records, and last map_wk.disp, because it
// holds the file those models come from. The scene animation is left alone; MDLClear_AnmScn
// removes it.
void MAPDestroy() {
    if (map_wk.disp == nullptr) return;
    for (s32& id : map_wk.anm) {
        if (id >= 0) RESObjReleaseSub(id);
        id = -1;
    }
    MAPStubSetStadiumResMdl(nullptr);
    for (_PDISP*& d : map_disps) {
        if (d && d != map_wk.disp) pdsp_clr_sub(d);
        d = nullptr;
    }
    pdsp_clr_sub(map_wk.disp);
    map_wk.disp = nullptr;
    map_wk.map = 0;
    // Lets the next keep_base_pitch read the pitch words afresh.
    map_wk.base_set = 0;
    map_wk.hidden = 0;
}

// Scales the map in its first two axes only, then the pitch words to match. The nets are touched
// only in the match and shootout classes.
void MAPSetScale(float s, bool show_nets) {
    if (map_wk.disp) map_wk.disp->scale[0] = map_wk.disp->scale[1] = s;
    if (cur_maph == CLASS_MATCH || cur_maph == CLASS_SHOOTOUT)
        for (int g = 0; g < 2; g++) colli::GoalNet_HideNet(!show_nets, g, true);
    keep_base_pitch();
    if (!map_wk.base_set) return;
    // Each word scales its own loaded value, so 1.0 leaves the pitch as loaded.
    u8* gp = const_cast<u8*>(app_wk.game_param);
    // The product is cut toward zero: a base of 1001 at scale 1.5 gives 1501. Working from the
    // base keeps repeated calls from compounding.
    for (int n = 0; n < MAP_PITCH_WORDS; n++) put_be32(gp + 4 * (n + 1), u32(s32(s * f32(map_wk.base[n]))));
}

void MAPHideNode(bool hide) {
    // Nothing to do when the general list is already in the wanted state.
    if ((map_wk.hidden != 0) == hide) return;
    hide_list(map_wk.list[0], hide, true);
}

void MAPHideCenterLineNode(bool hide) { show_node(NameTblGet(NAME_CENTER_LINE), hide); }

void MAPHideShadowNode(bool hide) {
    show_node(NameTblGet(NAME_GOAL_SHADOW0), hide);
    show_node(NameTblGet(NAME_GOAL_SHADOW1), hide);
}

void MAPHideCornerKickNode(bool hide, int corner) {
    // A negative corner takes list 5. Otherwise the low two bits choose lists 1 to 4, so corner 2
    // uses list 3 and corner 4 wraps to list 1. The general hidden state is not affected.
    hide_list(map_wk.list[corner < 0 ? 5 : 1 + (corner & 3)], hide, false);
}

void MAPHideFreeKickNode(bool hide, int goal) {
    // Any goal number other than 0 counts as goal 1, so the goal, its shadow and its net always
    // belong together.
    const int g = goal == 0 ? 0 : 1;
    show_node(NameTblGet(g == 0 ? NAME_GOAL0 : NAME_GOAL1), hide);
    show_node(NameTblGet(g == 0 ? NAME_GOAL_SHADOW0 : NAME_GOAL_SHADOW1), hide);
    colli::GoalNet_HideNet(hide, g, false);
}

// Same scheme as for corners, with lists 6 to 9 for a position and 10 for a negative one; position
// 3 uses list 9.
void MAPHideThrowinNode(bool hide, int pos) { hide_list(map_wk.list[pos < 0 ? 10 : 6 + (pos & 3)], hide, false); }

// Detaches the animation from the scene root before destroying it. With the flag down, a later
// MAPCreate may set a scene animation again.
void MDLClear_AnmScn() {
    if (app_wk.scn_anm == nullptr) return;
    ScnRoot* root = klvGetScnRoot();
    if (root != nullptr && root->GetAnmScn() == app_wk.scn_anm) root->RemoveAnmScn();
    app_wk.scn_anm->Destroy();
    app_wk.scn_anm = nullptr;
    app_wk.flag &= ~APPF_MAP_SCNANM;
}

void MDLSet_AnmScn(int stadium, bool half_time) {
    // Lowered before the tests, so after an early return the flag is down although an earlier
    // animation may still be in the slot.
    app_wk.flag &= ~APPF_MAP_SCNANM;
    if (stadium < 0 || stadium >= STADIUM_DEF_NUM) return;
    MAPDT* m = map_record(g_StadiumDef[stadium].id);
    if (!registered(m) || map_wk.disp == nullptr) return;
    // The stadium's record is only tested for being loaded; the animation itself is looked up by
    // name in the file of the map now shown.
    set_scene_anm(map_file().GetResAnmScn(half_time ? "HT_cam" : "OP_cam"));
}
