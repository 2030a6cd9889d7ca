// Master data at boot and the match sides' player lists.
//
// Everything here is read from data containers on the disc: a section, a count or an index that
// would lead outside its block is a fatal "data container broken : container=N …" naming the
// container, never a read past the data.
#include "app/master.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/debug.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "library/klv_eff.h"
#include "library/klv_melt.h"
#include "library/klvScnMdl.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "platform/addr.h"
#include "platform/endian.h"
#include "platform/nw4r/g3d/g3d.h"
#include "platform/os/os.h"
#include "ui/SprAnim.h"

namespace {

constexpr int GP_BYTES_MIN = 8276;       // the parameter block reaches byte 8272
constexpr int SIDE_LIST_BYTES = SIDE_LIST_LEN * int(sizeof(PLAYER_DEF));  // 6560
constexpr int SIDE_LIST_CLEAR = 18;      // entries the side builder clears
constexpr int PLYSCRATCH_NUM = 40;
constexpr int WAZA_RESIDENT_BITS = 128 * 32;
constexpr int MOVE_KIND_PATCHED = 155;   // boot marks this move kind
constexpr u32 TEAM_BOND_BYTES = 256;     // 16 x 16 s8
constexpr u32 KIZUNA_ROW_BYTES = 48;     // 6 x 4 s16
constexpr u32 KIZUNA_LEVEL_ROW = 6;      // three s16 thresholds by compatibility
constexpr s32 KIZUNA_LEVEL_ROWS = 100;   // a bond climbs from every level below 100
constexpr u32 WAZA_AWAKE_ROW = 68;       // player id, 8 moves awakened at level 1, 8 at level 3
constexpr u32 WAZA_SCENE_KIND_ROW = 292; // a special move's scene kind record
constexpr u32 WAZA_LAYOUT_ROW = 16;      // {file label, root, layout, animation}
constexpr u32 WAZA_AWAKE_DEF_ROW = 18;   // a move's awakened prompt
constexpr u32 WAZA_EFFECT_ROWS = 32;     // effect table rows, event codes 410..441

// A loaded container with its size and number, for checked section reads.
struct Dc {
    u8* blk = nullptr;
    u32 size = 0;
    int n = 0;
    u8* sec(int k, u32 elem = 0, u32 count = DC_SECTION_COUNT) const {
        return DCSectionChecked(blk, size, n, k, elem, count);
    }
    // The count of section k, once the section is known to exist and hold count x elem bytes.
    s32 num(int k, u32 elem) const {
        sec(k, elem);
        return s32(DCCount(blk, k));
    }
    // The count word of section k, once the header is known to hold it.
    u32 count(int k) const { return DCCountChecked(blk, size, n, k); }
    u32 sections() const { return size >= 12 ? get_be32(blk) : 0; }
};

Dc dc_load(int n, s8 mode) {
    Dc d;
    d.n = n;
    d.blk = static_cast<u8*>(DCLoad(n, mode, &d.size));
    return d;
}

[[noreturn]] void broken(int n, const char* what, int value) {
    app_err_prt("data container broken : container=%d %s %d\n", n, what, value);
}

void* claim(u32 size, int align, int area, int tag) {
    void* p = MEMAlloc(size, align, area, tag);
    if (p == nullptr) app_err_prt("MEMAlloc failed : size=0x%x area=%d tag=%d\n", size, area, tag);
    return p;
}

s32 gp_word(int index) {
    if (index < 0 || index >= app_wk.game_param_num) broken(40007, "word", index);
    return s32(get_be32(app_wk.game_param + 4 * index));
}
s32 gp_at(int byte) { return gp_word(byte / 4); }

// The boot's reads of each resident container (MasterContainerSet names them by number).
void set_params(const Dc& g);
void set_formations(const Dc& f);
void set_names(const Dc& nm);
void set_bodies(const Dc& bd);
void set_move_kinds(const Dc& w);
void set_waza_facial(const Dc& w);
void set_move_defs(const Dc& w2);
void set_sound_tables(const Dc& s);
void set_team_info(const Dc& ti);
void set_bonds(const Dc& bo);
void set_shop(const Dc& sh);
void set_exvoice(const Dc& v);

// ---- onm_load, in its order ----

// 1. Resident texture pages (TEXLoad skips a page that already holds its label).
void onm_texpages() {
    TEXLoad(30004, klvsys.deb_font_tex);
    TEXLoad(30006, 1);
    TEXLoad(30425, 10);
    TEXLoad(30104, 9);
    TEXLoad(30110, 11);
    TEXLoad(30007, 6);
    TEXLoad(30012, 7);
}

// 2. Resident cuts and layout at the work pool's cursor: the small font's cuts (its texture is
// the library's system page), the help icons and two more tables.
void onm_cuts() {
    zen_sfont_num = TCLoad(30005, &zen_sfont_cut, nullptr);
    zen_sfont_tex = s16(klvsys.deb_font_tex);
    static const int labels[3] = {30426, 30008, 30011};
    for (int i = 0; i < 3; i++) app_wk.tcut_res_num[i] = TCLoad(labels[i], &app_wk.tcut_res[i], nullptr);
    tcut_help_icon = app_wk.tcut_res[0];
    tcut_help_icon_num = app_wk.tcut_res_num[0];
    app_wk.lo_res = LOLoad(30013);
}

// 3. Registries, animation sources, messages and the game parameters.
void onm_registries() {
    Dc r = dc_load(40075, 1);
    // The record layouts belong to the registries; here each section only has to exist.
    u8** tbl[7] = {&app_wk.mdl_tbl,     &app_wk.texdt_tbl,   &app_wk.anmdt_tbl, &app_wk.effdt_tbl,
                   &app_wk.stc_key_tbl, &app_wk.stc_row_tbl, &app_wk.mapdt_tbl};
    s32* num[7] = {&app_wk.mdl_num,     &app_wk.texdt_num,   &app_wk.anmdt_num, &app_wk.effdt_num,
                   &app_wk.stc_key_num, &app_wk.stc_row_num, &app_wk.mapdt_num};
    for (int k = 0; k < 7; k++) {
        *tbl[k] = r.sec(k);
        *num[k] = s32(DCCount(r.blk, k));
    }
    app_wk.reg_sec10 = r.sec(10);
    MDLTablesSet(r.blk, r.size);

    Dc src = dc_load(40077, -1);
    ANMSrcSet(src.blk, src.size);
    ANMSrcCheckPlayers();

    Dc m = dc_load(40001, -1);
    MESSTableSet(0, m.blk, m.size, 0, 40002);
    MESSTableSet(1, m.blk, m.size, 1, 40002);
    app_wk.mess = &mess_tbl;

    set_params(dc_load(40007, -1));
}

// Container 40007: the game parameters, the node-move table and the working copies.
void set_params(const Dc& g) {
    for (int k = 0; k < 7; k++) app_wk.gparam_tbl[k] = g.sec(k);
    app_wk.gparam_tbl_num[0] = g.num(0, 4);
    app_wk.gparam_tbl_num[1] = s32(DCCount(g.blk, 1));
    if (app_wk.gparam_tbl_num[0] < GP_BYTES_MIN / 4) broken(40007, "parameter words", app_wk.gparam_tbl_num[0]);
    app_wk.game_param = app_wk.gparam_tbl[0];
    app_wk.game_param_num = app_wk.gparam_tbl_num[0];
    app_wk.node_move_num = g.num(4, 12);
    app_wk.node_move_tbl = app_wk.gparam_tbl[4];
    app_wk.node_move_size = static_cast<u32*>(claim(u32(app_wk.node_move_num) * 4 + 4, 4, MEMAREA_GWORK, 30));
    std::memset(app_wk.node_move_size, 0, size_t(app_wk.node_move_num) * 4);

    // Working copies of parameter words.
    for (int i = 0; i < 14; i++) app_wk.gp_w4[i] = gp_at(4 + 4 * i);
    for (int i = 0; i < 10; i++) app_wk.gp_w164[i] = gp_at(164 + 4 * i);
    for (int i = 0; i < 20; i++) app_wk.gp_w7796[i] = gp_at(7796 + 4 * i);
    for (int i = 0; i < 6; i++) app_wk.gp_w7796[20 + i] = gp_at(7880 + 4 * i);
    for (int i = 0; i < 4; i++) app_wk.gp_h8216[i] = s16(gp_at(8216 + 4 * i));
    for (int i = 0; i < 3; i++) app_wk.gp_b8252[i] = u8(gp_at(8252 + 4 * i));
    app_wk.gp_h8264 = s16(gp_at(8264));
    app_wk.gp_w8268 = gp_at(8268);
    app_wk.gp_w8272 = gp_at(8272);
    app_wk.gp_flag = 0x2u | (gp_at(7876) == 1 ? 0x1u : 0u);
    app_wk.gp_w180 = 180;
    app_wk.gp_w1000 = 1000;
    app_wk.gp_w0 = 0;
    app_wk.gp_b3 = 3;
    for (int i = 0; i < 9; i++) app_wk.gp_h123[i] = s16(123 + i);
    klvwk.outline_width[0] = gp_at(432);
}

// 4. Effect memory, claimed where the effect system set itself up.
void onm_effects() {
    void* at = klvPtr<void>(gwork_align(32));
    int used = klvEffInit(at, gp_at(204), gp_at(208), gp_at(212), gp_at(216));
    if (used > 0) claim(u32(used), 32, MEMAREA_GWORK, 18);
}

// 5. Formations and positions, names, body models, special moves, sound tables, team information.
void onm_tables() {
    set_formations(dc_load(40013, -1));
    set_names(dc_load(40017, -1));
    set_bodies(dc_load(40091, -1));
    set_move_kinds(dc_load(40079, 1));
    set_move_defs(dc_load(40081, -1));
    set_sound_tables(dc_load(40103, 1));
    set_team_info(dc_load(40115, -1));
}

void set_formations(const Dc& f) {
    app_wk.tbl40013_hdr = f.blk;
    app_wk.formation_num = f.num(0, 56);
    app_wk.formation_tbl = f.sec(0);
    app_wk.pos_num = f.num(1, 28);
    app_wk.pos_tbl = f.sec(1);
}

void set_names(const Dc& nm) {
    app_wk.name_num = nm.num(0, 4);
    app_wk.name_tbl = reinterpret_cast<const be<u32>*>(nm.sec(0));
    app_wk.name_bytes = nm.sec(1);
    app_wk.tbl40017_2 = nm.sec(2);
    // Every name must be a string inside the block.
    const u32 b = klvAddr(nm.blk);
    for (s32 i = 0; i < app_wk.name_num; i++) {
        const u32 a = app_wk.name_tbl[i].get();
        if (a < b || a - b >= nm.size || std::memchr(nm.blk + (a - b), 0, nm.size - (a - b)) == nullptr)
            broken(40017, "name", i);
    }
}

void set_bodies(const Dc& bd) {
    app_wk.tbl40091 = bd.blk;
    app_wk.body_tbl = bd.sec(0, 100);
}

// Container 40079: the special-move tables. Every address, index and count that the scenes read
// later is checked here, so a broken container stops the boot naming it instead of a scene reading
// past its data.
void set_move_kinds(const Dc& w) {
    static const u32 elem[8] = {4, 4, 0, 0, WAZA_LAYOUT_ROW, 100, 0, WAZA_AWAKE_DEF_ROW};
    for (int k = 0; k < 8; k++) {
        app_wk.waza_sec[k] = w.sec(k, elem[k]);
        app_wk.waza_sec_num[k] = s32(DCCount(w.blk, k));
    }
    const u32 base = klvAddr(w.blk);
    // A block address of `room` bytes inside the container (4-aligned), or 0 when the word is 0.
    const auto inside = [&](u32 a, u32 room, const char* what, int i) {
        if (a == 0) return;
        if ((a & 3) != 0 || a < base || a - base > w.size || room > w.size - (a - base)) broken(40079, what, i);
    };
    // Names: NUL-terminated strings inside the block.
    const s32 names = app_wk.waza_sec_num[0];
    for (s32 i = 0; i < names; i++) {
        const u32 a = get_be32(app_wk.waza_sec[0] + 4 * i);
        if (a < base || a - base >= w.size || std::memchr(w.blk + (a - base), 0, w.size - (a - base)) == nullptr)
            broken(40079, "name", i);
    }
    const auto name_index = [&](s32 v, const char* what, int i, bool none_ok) {
        if ((v < 0 && !none_ok) || v >= names) broken(40079, what, i);
    };
    // Kind records behind the pointer table.
    const s32 kinds = app_wk.waza_sec_num[1];
    for (s32 i = 0; i < kinds; i++) {
        const u32 a = get_be32(app_wk.waza_sec[1] + 4 * i);
        if (a == 0) broken(40079, "kind record", i);
        inside(a, WAZA_SCENE_KIND_ROW, "kind record", i);
        const u8* r = klvPtr<const u8>(a);
        name_index(s32(get_be32(r + 8)), "kind record name", i, false);
        for (int k = 0; k < 4; k++) name_index(s32(get_be32(r + 96 + 4 * k)), "kind record name", i, true);
        for (int at = 172; at <= 192; at += 4) name_index(s32(get_be32(r + at)), "kind record name", i, true);
        // Props: each group of the list is a run of name indices ended by a negative word inside
        // the block; no list, no groups.
        const u32 props = get_be32(r + 144);
        inside(props, 4, "prop list", i);
        const u32 prop_room = props == 0 ? 0 : (w.size - (props - base)) / 4;
        for (int k = 0; k < 4; k++) {
            const s32 at = s32(get_be32(r + 148 + 4 * k));
            if (at < 0) continue;
            u32 j = u32(at);
            for (; j < prop_room; j++) {
                const s32 v = s32(get_be32(klvPtr<const u8>(props) + 4 * j));
                if (v < 0) break;
                name_index(v, "prop name", i, false);
            }
            if (j >= prop_room) broken(40079, "prop group", i);
        }
        const s32 row = s32(get_be32(r + 196));
        if (row < 0 || row >= app_wk.waza_sec_num[4]) broken(40079, "layout row", i);
        // The effect table's rows by event code 410..441.
        inside(get_be32(r + 228), 12 * WAZA_EFFECT_ROWS, "effect table", i);
    }
    // Layout rows: a file label and three name indices (negative: none).
    for (s32 i = 0; i < app_wk.waza_sec_num[4]; i++)
        for (int k = 1; k < 4; k++) name_index(s32(get_be32(app_wk.waza_sec[4] + 16 * i + 4 * k)), "layout row name", i, true);
    // Scene records: their kind indices lie in the pointer table, a voice name inside the block.
    app_wk.waza_tbl = app_wk.waza_sec[5];
    app_wk.waza_num = app_wk.waza_sec_num[5];
    for (s32 n = 0; n < app_wk.waza_num; n++) {
        const u8* r = app_wk.waza_tbl + 100 * n;
        const s32 k = s32(get_be32(r + 20));
        if (k < 0 || k >= kinds) broken(40079, "scene kind index", n);
        const u32 voice = get_be32(r + 96);
        if (voice != 0 && (voice < base || voice - base >= w.size || std::memchr(w.blk + (voice - base), 0, w.size - (voice - base)) == nullptr))
            broken(40079, "voice name", n);
    }
    if (app_wk.waza_sec_num[7] < app_wk.waza_num) broken(40079, "awakened records", app_wk.waza_sec_num[7]);
    std::memset(app_wk.waza_resident, 0, sizeof app_wk.waza_resident);
    for (int n = 1; n < app_wk.waza_num; n++) {
        if (get_be16(app_wk.waza_tbl + 100 * n + 92) == 0) continue;
        if (n >= WAZA_RESIDENT_BITS) broken(40079, "resident move", n);
        app_wk.waza_resident[n / 32] |= 1u << (n % 32);
    }
    // The boot's mark on move kind 155 needs the record to be there.
    if (app_wk.waza_num <= MOVE_KIND_PATCHED) broken(40079, "move kinds", app_wk.waza_num);
    put_be32(app_wk.waza_tbl + 100 * MOVE_KIND_PATCHED, 3);
    set_waza_facial(w);
}

// Section 6 opens with the facial rows {move, participant, player, frame} (16 bytes) the scenes'
// codes 910..913 read, ended by a move below 1. The section has no count: it ends where the next
// section (or the relocation table) starts, and every row and the end mark lie before that.
void set_waza_facial(const Dc& w) {
    const u8* r = app_wk.waza_sec[6];
    const u8* end = w.blk + w.size;
    for (int k = 0; k < 8; k++)
        if (app_wk.waza_sec[k] > r && app_wk.waza_sec[k] < end) end = app_wk.waza_sec[k];
    if (const u8* reloc = w.blk + get_be32(w.blk + 4); reloc > r && reloc < end) end = reloc;
    for (int i = 0;; i++, r += 16) {
        if (end - r < 4) broken(40079, "facial row", i);
        if (s32(get_be32(r)) < 1) break;
        if (end - r < 16) broken(40079, "facial row", i);
    }
    app_wk.waza_facial = app_wk.waza_sec[6];
}

void set_move_defs(const Dc& w2) {
    app_wk.waza_tbl2_num = w2.num(0, 140);
    app_wk.waza_tbl2 = w2.sec(0);
}

// The commentary lines name their sounds by address: each one lies in the block and ends there.
void set_broadcast_lines(const Dc& s) {
    const s32 rows = s.num(6, 8);
    const u8* t = s.sec(6);
    const u32 base = klvAddr(s.blk);
    for (s32 k = 0; k < 2 * rows; k++) {
        const u32 a = get_be32(t + 4 * k);
        if (a == 0) continue;
        if (a < base || a - base >= s.size || !std::memchr(s.blk + (a - base), 0, s.size - (a - base)))
            broken(s.n, "commentary line", k / 2);
    }
    app_wk.brd_line_tbl = t;
    app_wk.brd_line_num = rows;
}

void set_sound_tables(const Dc& s) {
    for (int k = 0; k < 7; k++) app_wk.snd_sec[k] = s.sec(k, k < 5 ? 4 : 0);
    for (int k = 0; k < 5; k++) {
        app_wk.snd_tbl[k] = app_wk.snd_sec[k];
        app_wk.snd_tbl_num[k] = DCCount(s.blk, k);
    }
    set_broadcast_lines(s);
}

void set_team_info(const Dc& ti) {
    app_wk.team_info_num = ti.num(0, 100);
    app_wk.team_info = ti.sec(0);
    // the team pictures: a second section where the data has one
    app_wk.team_pic_num = ti.sections() > 1 ? ti.num(1, 20) : 0;
    app_wk.team_pic = app_wk.team_pic_num > 0 ? ti.sec(1) : nullptr;
}

}  // namespace

const be<u32>* TeamDefCheck(const u8* blk, u32 size, int n, s32* variants) {
    const Dc c{const_cast<u8*>(blk), size, n};
    const u32 base = klvAddr(blk);
    // A relocated pointer lies inside the block; what it points at must as well.
    auto inside = [&](u32 a, u32 bytes) { return a >= base && a - base <= size && bytes <= size - (a - base); };
    const s32 vars = c.num(0, 4);
    const be<u32>* list = reinterpret_cast<const be<u32>*>(c.sec(0));
    if (vars < 1) broken(n, "team variants", vars);
    for (s32 v = 0; v < vars; v++) {
        const u32 a = list[v].get();
        if (!inside(a, sizeof(TEAM_DEF_DATA)) || (a & 3) != 0) broken(n, "team definition", v);
        const TEAM_DEF_DATA* d = klvPtr<const TEAM_DEF_DATA>(a);
        // The member list: up to 16 entries, or up to the first zero player id.
        const u32 m = d->member.get();
        if (m != 0 && (m & 1) != 0) broken(n, "member list", v);
        for (u32 i = 0; m != 0 && i < 16; i++) {
            if (!inside(m + i * sizeof(TEAM_MEMBER), sizeof(TEAM_MEMBER))) broken(n, "member", int(i));
            if (klvPtr<const TEAM_MEMBER>(m + i * sizeof(TEAM_MEMBER))->ply_id == 0) break;
        }
        // The item list ends at a negative item.
        const u32 it = d->item_list.get();
        for (u32 i = 0; it != 0; i++) {
            if (!inside(it + 2 * i, 2)) broken(n, "item list", v);
            if (s16(get_be16(klvPtr<const u8>(it + 2 * i))) < 0) break;
        }
    }
    if (variants) *variants = vars;
    return list;
}

namespace {

constexpr int REG_DC = 40075;
constexpr u32 NODEPOS_ROW = 20, CLOTH_ROW = 16;
constexpr u32 TABLE_MAX = 0x10000;  // entries of one table, rows of one definition

// Checked reads of the registries block for MDLTablesSet.
struct RegBlk {
    const u8* blk;
    u32 size;
    // `bytes` bytes at address a, 4-aligned, inside the block.
    const u8* at(u32 a, u64 bytes, const char* what, int i) const {
        const u32 b = klvAddr(blk);
        if (a < b || (a & 3) != 0 || a - b > size || bytes > size - (a - b)) broken(REG_DC, what, i);
        return blk + (a - b);
    }
    const char* str(u32 a, const char* what, int i) const {
        const u32 b = klvAddr(blk);
        if (a < b || a - b >= size || std::memchr(blk + (a - b), 0, size - (a - b)) == nullptr) broken(REG_DC, what, i);
        return reinterpret_cast<const char*>(blk + (a - b));
    }
    // A table of count entries of elem bytes from an index slot; null for an empty slot.
    const u8* table(const u8* index, int slot, u32 elem, s32* count, const char* what) const {
        const u32 a = get_be32(index + 8 * slot), n = get_be32(index + 8 * slot + 4);
        if (a == 0 || n == 0) {
            *count = 0;
            return nullptr;
        }
        if (n > TABLE_MAX) broken(REG_DC, what, int(n));
        *count = s32(n);
        return at(a, u64(n) * elem, what, int(n));
    }
    // Rows of elem bytes from address a up to the first whose name word is 0; their number.
    u32 rows(u32 a, u32 elem, const char* what, int i) const {
        for (u32 k = 0;; k++) {
            if (k >= TABLE_MAX) broken(REG_DC, what, i);
            const u8* r = at(a + k * elem, elem, what, i);
            if (get_be32(r) == 0) return k;
            str(get_be32(r), what, i);
        }
    }
};

}  // namespace

void MDLTablesSet(const u8* blk, u32 size) {
    app_wk.texname_tbl = nullptr, app_wk.texname_num = 0;
    app_wk.chr_tbl = nullptr, app_wk.chr_num = 0;
    app_wk.nodepos_pair = nullptr, app_wk.nodepos_pair_num = 0;
    app_wk.nodepos_tbl = nullptr, app_wk.nodepos_tbl_num = 0, app_wk.nodepos_rows = nullptr;
    app_wk.cloth_pair = nullptr, app_wk.cloth_pair_num = 0, app_wk.cloth_rows = nullptr;
    app_wk.mdl_tables_host = nullptr;
    const RegBlk r{blk, size};
    const u8* idx = DCSectionChecked(blk, size, REG_DC, 10, 0);
    if (DCCount(blk, 10) == 0) return;  // no tables
    r.at(klvAddr(idx), 40, "model builder index", 10);
    s32 n = 0;
    // texture names
    app_wk.texname_tbl = reinterpret_cast<const be<u32>*>(r.table(idx, 0, 4, &n, "texture names"));
    app_wk.texname_num = n;
    for (s32 i = 0; i < n; i++) r.str(app_wk.texname_tbl[i].get(), "texture name", i);
    app_wk.chr_tbl = r.table(idx, 1, 12, &app_wk.chr_num, "character table");
    // node-position tables: pairs name a table that exists
    app_wk.nodepos_tbl = reinterpret_cast<const be<u32>*>(r.table(idx, 3, 4, &app_wk.nodepos_tbl_num, "node position tables"));
    app_wk.nodepos_pair = reinterpret_cast<const be<s32>*>(r.table(idx, 2, 8, &app_wk.nodepos_pair_num, "node position pairs"));
    for (s32 i = 0; i < app_wk.nodepos_pair_num; i++) {
        const s32 t = app_wk.nodepos_pair[2 * i + 1];
        if (t < 0 || t >= app_wk.nodepos_tbl_num) broken(REG_DC, "node position pair", i);
    }
    app_wk.cloth_pair = reinterpret_cast<const be<u32>*>(r.table(idx, 4, 8, &app_wk.cloth_pair_num, "cloth pairs"));
    // Every row once, counted; then read into one block: per table its rows and an end row.
    u64 strings = 0, cloths = 0;
    for (s32 i = 0; i < app_wk.nodepos_tbl_num; i++)
        strings += r.rows(app_wk.nodepos_tbl[i].get(), NODEPOS_ROW, "node position table", i) + 1;
    for (s32 i = 0; i < app_wk.cloth_pair_num; i++)
        cloths += r.rows(app_wk.cloth_pair[2 * i + 1].get(), CLOTH_ROW, "cloth definition", i) + 1;
    const u64 bytes = sizeof(void*) * u64(app_wk.nodepos_tbl_num + app_wk.cloth_pair_num) + sizeof(PD_STRING_ROW) * strings +
                      sizeof(PD_CLOTH_ROW) * cloths;
    if (bytes == 0) return;
    u8* host = static_cast<u8*>(claim(u32(bytes), 8, MEMAREA_MEM2, 30));
    app_wk.mdl_tables_host = host;
    auto** srow = reinterpret_cast<const PD_STRING_ROW**>(host);
    auto** crow = reinterpret_cast<const PD_CLOTH_ROW**>(srow + app_wk.nodepos_tbl_num);
    auto* sdst = reinterpret_cast<PD_STRING_ROW*>(crow + app_wk.cloth_pair_num);
    auto* cdst = reinterpret_cast<PD_CLOTH_ROW*>(sdst + strings);
    for (s32 i = 0; i < app_wk.nodepos_tbl_num; i++) {
        srow[i] = sdst;
        for (const u8* e = klvPtr<const u8>(app_wk.nodepos_tbl[i].get()); get_be32(e) != 0; e += NODEPOS_ROW)
            *sdst++ = PD_STRING_ROW{klvPtr<const char>(get_be32(e)), s32(get_be32(e + 4)), s32(get_be32(e + 8)),
                                    s32(get_be32(e + 12)), s32(get_be32(e + 16))};
        *sdst++ = PD_STRING_ROW{};
    }
    for (s32 i = 0; i < app_wk.cloth_pair_num; i++) {
        crow[i] = cdst;
        for (const u8* e = klvPtr<const u8>(app_wk.cloth_pair[2 * i + 1].get()); get_be32(e) != 0; e += CLOTH_ROW)
            *cdst++ = PD_CLOTH_ROW{klvPtr<const char>(get_be32(e)), s32(get_be32(e + 4)), s32(get_be32(e + 8)),
                                   s32(get_be32(e + 12))};
        *cdst++ = PD_CLOTH_ROW{};
    }
    app_wk.nodepos_rows = srow;
    app_wk.cloth_rows = crow;
}

namespace {

// 6. Team definitions: teams 1 to 24 from their containers, decoded into host records; stubs for
// the others (body row = the team, no members).
void onm_teams() {
    for (int t = 1; t <= TEAM_FILE_NUM; t++) {
        Dc c = dc_load(g_TeamFlab[t], -1);
        s32 vars = 0;
        const be<u32>* list = TeamDefCheck(c.blk, c.size, c.n, &vars);
        TEAM_DEF* defs = static_cast<TEAM_DEF*>(claim(u32(vars) * sizeof(TEAM_DEF), 8, MEMAREA_GWORK, 30));
        for (s32 v = 0; v < vars; v++) TeamDefDecode(*klvPtr<const TEAM_DEF_DATA>(list[v].get()), &defs[v]);
        app_wk.team_def_tbl[t] = defs;
        app_wk.team_def_var[t] = vars;
        app_wk.team_param_num[t] = c.num(1, TEAM_PARAM_ROW);
        app_wk.team_param_tbl[t] = c.sec(1);
        // The team's 16 x 16 bond table, when it has one.
        app_wk.team_tbl3[t] = c.count(2) == 0 ? nullptr : c.sec(2, TEAM_BOND_BYTES, 1);
    }
    for (int t = TEAM_FILE_NUM + 1; t < TEAM_NUM; t++) {
        TEAM_DEF* d = static_cast<TEAM_DEF*>(claim(sizeof(TEAM_DEF), 8, MEMAREA_GWORK, 30));
        *d = TEAM_DEF{};
        d->body_row = t;
        app_wk.team_def_tbl[t] = d;
        app_wk.team_def_var[t] = 1;
    }
    app_wk.team_def_num = TEAM_NUM;
}

// 7. Texture lists, bond tables, shop tables.
void onm_more() {
    Dc tl = dc_load(40105, -1);
    TEXListSet(tl.blk, tl.size);
    set_bonds(dc_load(40011, -1));
    set_shop(dc_load(40109, -1));
}

void set_bonds(const Dc& bo) {
    for (int k = 0; k < 7; k++) app_wk.bond_sec[k] = bo.sec(k);
    // 0 keyman bonus rows, 1 a byte per player id naming his row, 2 the element matrix, 3 the
    // compatibility pairs, 4-6 the three character-list tables.
    app_wk.kizuna_paramup_num = bo.num(0, KIZUNA_ROW_BYTES);
    app_wk.kizuna_paramup = bo.sec(0);
    app_wk.kizuna_row_num = bo.num(1, 1);
    app_wk.kizuna_row = bo.sec(1);
    for (s32 i = 0; i < app_wk.kizuna_row_num; i++)
        if (app_wk.kizuna_row[i] >= app_wk.kizuna_paramup_num && app_wk.kizuna_row[i] != 0) broken(40011, "keyman row", i);
    app_wk.compat_mtx = bo.count(2) == 0 ? nullptr : bo.sec(2, 16, 1);
    app_wk.compat_pair_num = bo.num(3, 6);
    app_wk.compat_pair = bo.sec(3);
    for (int k = 0; k < 3; k++) {
        app_wk.chara_list_num[k] = bo.num(4 + k, 24);
        app_wk.chara_list[k] = bo.sec(4 + k);
    }
    // 7 the bond level thresholds: a row for every level a bond climbs from.
    app_wk.kizuna_level_num = bo.num(7, KIZUNA_LEVEL_ROW);
    if (app_wk.kizuna_level_num < KIZUNA_LEVEL_ROWS) broken(40011, "bond levels", app_wk.kizuna_level_num);
    app_wk.kizuna_level = bo.sec(7);
    // 8 the bond-event hints, 9 the bond events, 10 the team attribute rows.
    app_wk.kizuna_hint_num = bo.num(8, 8);
    app_wk.kizuna_hint = bo.sec(8);
    app_wk.kizuna_event_num = bo.num(9, 12);
    app_wk.kizuna_event = bo.sec(9);
    app_wk.team_attr_num = bo.num(10, 28);
    app_wk.team_attr_tbl = bo.sec(10);
}

// The shop entries that can be sold, moved to the front in their order: the quantity the shop
// offers divides by the price, so one of 0 or below is left out. An item entry names a record of
// the item table. Returns their number.
s32 keep_priced(SHOP_ENTRY* e, s32 n) {
    s32 kept = 0;
    for (s32 i = 0; i < n; i++) {
        if (e[i].kind.get() == 0 && (e[i].id.get() < 0 || e[i].id.get() >= app_wk.shop_num[0])) broken(40109, "shop entry item", e[i].id.get());
        if (e[i].price.get() <= 0) {
            OSReport("shop entry %d of container 40109 has price %d: left out\n", int(i), int(e[i].price.get()));
            continue;
        }
        e[kept++] = e[i];
    }
    return kept;
}

void set_shop(const Dc& sh) {
    app_wk.shop_hdr = sh.blk;
    app_wk.shop_num[0] = sh.num(0, 12);
    app_wk.shop_sec[0] = sh.sec(0);
    const s32 entries = sh.num(1, sizeof(SHOP_ENTRY));
    app_wk.shop_sec[1] = sh.sec(1);
    app_wk.shop_num[1] = keep_priced(reinterpret_cast<SHOP_ENTRY*>(app_wk.shop_sec[1]), entries);
    // 2 the opponents' points, 3 the outcomes, 4 the rally prizes, 5-7 the rally victory values.
    app_wk.bst_opp_num = sh.num(2, 16);
    app_wk.bst_opp = sh.sec(2);
    app_wk.bst_outcome_num = sh.num(3, 12);
    app_wk.bst_outcome = sh.sec(3);
    app_wk.rally_prize_num = sh.num(4, 48);
    app_wk.rally_prize = sh.sec(4);
    for (int k = 0; k < 3; k++) {
        app_wk.rally_victory_num[k] = sh.num(5 + k, 8);
        app_wk.rally_victory[k] = sh.sec(5 + k);
    }
}

// 8. File 4973, unpacked at the cursor and kept there.
void onm_res4973() {
    cFile f(1);
    f.Load(4973, true);
    const u32 size = klvUnpackGetSize(static_cast<u8*>(f.data), f.dataSize);
    u8* at = klvPtr<u8>(gwork_align(32));
    const s32 rest = gwork_rest();
    if (rest < 0 || size > u32(rest)) app_err_prt("onm_load gwork ovr : file=4973 size=0x%x\n", size);
    f.Unpack(at);
    // The fall-off block is fixed up in place at its first use; a file that says it is already
    // fixed up would have its offsets taken as addresses.
    if (size < 20 || at[5] != 0) app_err_prt("fall-off data broken : file=4973 size=0x%x\n", size);
    nw4r::g3d::KlvScnMdl::ForgetFalloffData(at);
    app_wk.res4973 = static_cast<u8*>(claim(size, 32, MEMAREA_GWORK, 18));
    app_wk.res4973_size = size;
}

// 13. The shared popup (yes / no / ... / back).
void onm_popup() {
    cPopup* p = new cPopup;
    p->alloc(4, 0x1018);
    p->add_item(0, 7, 0);
    p->add_item(0, 8, 0);
    p->add_item(0, 9, 0);
    p->add_item(1, 10, 1);
    app_wk.popup = p;
}

}  // namespace

namespace {
// The ball-tail resource object: the trail's textures, read from slot 0 of texture set 38.
void balltail_load() {
    TEXDT* t = TEXGet(38);
    if (t == nullptr || t->data[0] == 0u) return;
    const u8* p = klvPtr<const u8>(t->data[0]);
    if (t->size < 12 || std::memcmp(p, "glTF", 4) != 0 || get_le32(p + 8) > t->size) return;
    std::string err;
    app_wk.balltail_obj = nw4r::g3d::ResFile::Parse(p, get_le32(p + 8), "ball trail", &err);
    if (app_wk.balltail_obj == nullptr) cprintf("ball trail textures: %s\n", err.c_str());
}
}  // namespace

void onm_load() {
    onm_texpages();
    onm_cuts();
    onm_registries();
    onm_effects();
    onm_tables();
    onm_teams();
    onm_more();
    onm_res4973();
    NLDRegist();
    // The ball-tail resource object is made from texture set 38 once the registries load it.
    TEXRegist(38, 19);
    balltail_load();
    for (int s = 0; s < 2; s++) app_wk.plydef_list[s] = static_cast<u8*>(claim(SIDE_LIST_BYTES, 32, MEMAREA_GWORK, 5));
    load_zfont();
    onm_popup();
}

// ---- Player definitions ----

namespace {

// Supporter lists: groups of three ids from word `first`, ending at a 0 or after 33 groups.
void mark_supporters(int first, u32 flag) {
    for (int g = 0; g < 33; g++)
        for (int i = 0; i < 3; i++) {
            const s32 id = gp_word(first + 3 * g + i);
            if (id == 0) return;
            PLAYER_DEF* d = GetPlayerDefMaster(id);
            if (d == nullptr) broken(40007, "supporter id", id);
            d->flags = d->flags | flag;
        }
}

// Armed forms: the pairs {key, player} from word 1996 give the player the body model named by his
// own team's parameter word.
void armed_forms() {
    for (int w = 1996;; w += 2) {
        if (gp_word(w) == 0) return;
        const s32 id = gp_word(w + 1);
        PLAYER_DEF* d = GetPlayerDefMaster(id);
        if (d == nullptr) broken(40007, "armed-form player", id);
        const s32 team = d->org_team_id;
        if (app_wk.team_info == nullptr || team < 0 || team >= app_wk.team_info_num) broken(40115, "team", team);
        const s32 b = gp_word(s32(get_be32(app_wk.team_info + 100 * team + 32)));
        if (b < 0 || (app_wk.mdl_num > 0 && b >= app_wk.mdl_num)) broken(40075, "model record", b);
        d->body_mdl = b;
        d->body_mdl2 = b;
        // The model record's flag 0x20000 is set by the registries once they read their records.
    }
}

}  // namespace

namespace {

// Container 40015: the definitions and the 96-byte records, copied to MEM2; the supporters and
// armed forms marked from the game parameters.
void set_players(const Dc& c) {
    app_wk.plydef_num = c.num(0, sizeof(PLAYER_DEF));
    app_wk.prec96_num = c.num(1, 96);
    if (app_wk.plydef_num < 1) broken(40015, "players", app_wk.plydef_num);
    app_wk.plydef_tbl = static_cast<u8*>(claim(u32(app_wk.plydef_num) * sizeof(PLAYER_DEF), 32, MEMAREA_MEM2, 5));
    std::memcpy(app_wk.plydef_tbl, c.sec(0), size_t(app_wk.plydef_num) * sizeof(PLAYER_DEF));
    app_wk.prec96_tbl = static_cast<u8*>(claim(u32(app_wk.prec96_num) * 96 + 32, 32, MEMAREA_MEM2, 5));
    std::memcpy(app_wk.prec96_tbl, c.sec(1), size_t(app_wk.prec96_num) * 96);
    // 3-4.
    mark_supporters(246, PLYDEF_SUPPORTER_A);
    mark_supporters(256, PLYDEF_SUPPORTER_B);
    armed_forms();
}

// What container 40009 leaves resident: the awakening rows and the moves' awakening levels, set
// aside while the container lies where they are then kept (host: in plain buffers rather than at
// the pool's unclaimed top, which the sanitizer build keeps poisoned).
struct Growth {
    std::vector<u8> rows, awake, tp, thr, bond, learn;
};

std::vector<u8> copy_rows(const Dc& g, int k, u32 elem) {
    const s32 n = g.num(k, elem);
    const u8* at = g.sec(k);
    return n > 0 ? std::vector<u8>(at, at + size_t(n) * elem) : std::vector<u8>();
}

u8* keep_rows(const std::vector<u8>& v) {
    u8* at = static_cast<u8*>(claim(u32(v.size()) + 4, 16, MEMAREA_GWORK, 30));
    if (!v.empty()) std::memcpy(at, v.data(), v.size());
    return at;
}

// Container 40009: the awakening rows (section 8) and the pairs naming them (section 9, after a
// header pair), marked in the definitions; the moves' awakening levels (section 5), which the
// match asks.
Growth read_growth(const Dc& g) {
    Growth k;
    const s32 rows = g.num(8, 12);
    k.rows.assign(g.sec(8), g.sec(8) + size_t(rows) * 12);
    const s32 awakeRows = g.num(5, WAZA_AWAKE_ROW);
    k.awake.assign(g.sec(5), g.sec(5) + size_t(awakeRows) * WAZA_AWAKE_ROW);
    // 0 the TP experience by TP value, 1 the awakening thresholds by awakening row, 2 the bond
    // moves, 4 the move learning rows.
    k.tp = copy_rows(g, 0, 2);
    k.thr = copy_rows(g, 1, 12);
    k.bond = copy_rows(g, 2, 12);
    k.learn = copy_rows(g, 4, 8);
    const s32 npairs = g.num(9, 8);
    const u8* pairs = g.sec(9);
    for (s32 i = 1; i < npairs; i++) {
        const s32 id = s32(get_be32(pairs + 8 * i)), row = s32(get_be32(pairs + 8 * i + 4));
        if (id == 0) break;
        PLAYER_DEF* d = GetPlayerDefMaster(id);
        if (d == nullptr) broken(40009, "player", id);
        if (row < 0 || row >= rows) broken(40009, "awakening row", row);
        int n = 0;
        while (n < 3 && get_be32(&k.rows[size_t(row) * 12 + 4 * size_t(n)]) != 0) n++;
        d->awake_num = s16(n);
        d->awake_row = s16(row);
    }
    return k;
}

void keep_growth(const Growth& k) {
    app_wk.awake_num = s32(k.rows.size() / 12);
    app_wk.awake_tbl = static_cast<u8*>(claim(u32(k.rows.size()) + 4, 16, MEMAREA_GWORK, 30));
    if (!k.rows.empty()) std::memcpy(app_wk.awake_tbl, k.rows.data(), k.rows.size());
    app_wk.waza_awake_num = s32(k.awake.size() / WAZA_AWAKE_ROW);
    app_wk.waza_awake_tbl = static_cast<u8*>(claim(u32(k.awake.size()) + 4, 16, MEMAREA_GWORK, 30));
    if (!k.awake.empty()) std::memcpy(app_wk.waza_awake_tbl, k.awake.data(), k.awake.size());
    app_wk.tp_exp_num = s32(k.tp.size() / 2);
    app_wk.tp_exp_tbl = keep_rows(k.tp);
    app_wk.awake_thr_num = s32(k.thr.size() / 12);
    app_wk.awake_thr_tbl = keep_rows(k.thr);
    app_wk.kizuna_waza_num = s32(k.bond.size() / 12);
    app_wk.kizuna_waza_tbl = keep_rows(k.bond);
    app_wk.waza_learn_num = s32(k.learn.size() / 8);
    app_wk.waza_learn_tbl = keep_rows(k.learn);
}

}  // namespace

void PLYDEFLoad() {
    // 1-4. The container is dropped again once its tables are copied.
    gwork_push();
    set_players(dc_load(40015, -1));
    // 5.
    gwork_pop();

    // 6.
    gwork_push();
    const Growth k = read_growth(dc_load(40009, -1));
    gwork_pop();
    keep_growth(k);
    // 7.
    app_wk.plyscratch = static_cast<u8*>(claim(PLYSCRATCH_NUM * sizeof(PLAYER_DEF), 32, MEMAREA_GWORK, 5));
    app_wk.plyscratch_num = 0;
}

void MasterContainerSet(int n, u8* blk, u32 size) {
    const Dc d{blk, size, n};
    switch (n) {
    case 40007: set_params(d); break;
    case 40009: keep_growth(read_growth(d)); break;
    case 40011: set_bonds(d); break;
    case 40013: set_formations(d); break;
    case 40015: set_players(d); break;
    case 40017: set_names(d); break;
    case 40079: set_move_kinds(d); break;
    case 40081: set_move_defs(d); break;
    case 40085: set_exvoice(d); break;
    case 40091: set_bodies(d); break;
    case 40103: set_sound_tables(d); break;
    case 40109: set_shop(d); break;
    case 40115: set_team_info(d); break;
    default: broken(n, "not a resident master container", n);
    }
}

void PLYDEFLoad_Team(int side, int team, int variant) {
    if (side < 0 || side > 1 || app_wk.plydef_list[side] == nullptr) return;
    MATCH_SETTING_TEAM& sb = match_setting.team[side];
    // 1. The members: the team's definition, or the side's own player records.
    const TEAM_DEF* def;
    const TEAM_MEMBER* mem;
    TEAM_MEMBER own[16];
    if (team >= 1 && team <= TEAM_FILE_NUM && app_wk.team_def_tbl[team] != nullptr) {
        def = getTeamDef(team, variant);
        mem = def != nullptr ? def->member : nullptr;
    } else {
        team = sb.team_id;
        def = getTeamDef(team, 0);
        std::memset(own, 0, sizeof own);
        for (int k = 0; k < 16; k++) {
            const MATCH_SETTING_PLAYER& p = sb.player[k];
            own[k].ply_id = p.ply_id;
            own[k].number = p.number;
            own[k].position = p.position;
            own[k].param_row = p.param_row;
            own[k].awake_level = p.awake_level;
            own[k].flags = p.flags;
            own[k].entry_w20 = p.entry_w20;
            own[k].face_tex = p.face_tex;
            own[k].face_tex2 = p.face_tex2;
            for (int i = 0; i < 16; i++) own[k].waza[i / 4][i % 4] = p.waza[i / 4][i % 4];
            own[k].union_waza = p.union_waza;
        }
        mem = own;
    }
    if (def == nullptr) return;
    // 2.
    sb.formation = u8(def->formation);
    sb.coach_id = def->coach_id;
    sb.manager_id = def->manager_id;

    // 3. Starters take slots 0-10 as listed. A bench member whose master definition does not allow
    // the bench is left out and the next member takes the slot, so the list has no gap.
    PLAYER_DEF* list = PlyDefSideList(side);
    std::memset(list, 0, SIDE_LIST_CLEAR * sizeof(PLAYER_DEF));
    const u8* prow = team >= 0 && team < TEAM_NUM ? app_wk.team_param_tbl[team] : nullptr;
    const s32 prows = team >= 0 && team < TEAM_NUM ? app_wk.team_param_num[team] : 0;
    int out = 0, keys = 0;
    for (int k = 0; k < 16 && mem != nullptr && mem[k].ply_id != 0; k++) {
        const TEAM_MEMBER& m = mem[k];
        const PLAYER_DEF* master = GetPlayerDefMaster(m.ply_id);
        if (master == nullptr) app_err_prt("team definition broken : team=%d member %d player %d\n", team, k, int(m.ply_id));
        const bool sub = k >= 11;
        if (sub && master->entry_w20 == 0) continue;
        PLAYER_DEF& d = list[out];
        d = *master;
        d.ply_id = m.ply_id.get();
        d.entry_no = out;
        d.team_id = team;
        d.param_row = m.param_row;
        d.position = m.position;
        d.number = m.number.get();
        d.entry_w20 = m.entry_w20;
        d.face_tex = m.face_tex;
        d.face_tex2 = m.face_tex2;
        d.serial = (side == 0 ? 82 : 100) + out;
        if (sub) {
            d.flags = d.flags | PLYDEF_RESERVE;
            if (d.position == 0) d.position = 34;
        }
        d.flags = d.flags | (m.flags & (PLYDEF_SHOW_MARK | PLYDEF_KICKERS));
        if ((m.flags & TEAM_MEMBER_KEY) && !sub && keys < 2) {
            d.flags = d.flags | PLYDEF_KEYMAN;
            keys++;
        }
        for (int i = 0; i < 16; i++) d.waza[i / 4][i % 4] = m.waza[i / 4][i % 4];
        d.union_waza = m.union_waza;
        MATCH_SETTING_PLAYER& r = sb.player[out];
        r = MATCH_SETTING_PLAYER{};
        MatchSetting_SetMember(&r, &m);
        r.position = d.position;
        if (prow != nullptr && m.param_row >= 0 && m.param_row < prows) {
            std::memcpy(r.param_base, prow + TEAM_PARAM_ROW * m.param_row, sizeof r.param_base);
            std::memcpy(r.param_ext, prow + TEAM_PARAM_ROW * m.param_row + sizeof r.param_base, sizeof r.param_ext);
        }
        SetTeamDefToBodyEx(&d, d.position, side, def);
        const int id = d.ply_id;
        if (GetCorvalenPlyID(id, 0) > 0 && (id == 301 || id == 309 || id == 350)) {
            MatchSetting_SetupCorvalen(side, &d);
            d.flags = d.flags | PLYDEF_CORV_STAGE2;
        }
        out++;
    }
    for (int k = out; k < 16; k++) sb.player[k] = MATCH_SETTING_PLAYER{};
    const int members = out;

    // 4. Two key players: the first starters without the mark make up the number.
    for (int k = 0; k < members && k < 11 && keys < 2; k++)
        if (!(list[k].flags & PLYDEF_KEYMAN)) {
            list[k].flags = list[k].flags | PLYDEF_KEYMAN;
            keys++;
        }
    // 5. Set-piece roles nobody holds go to one player.
    u32 held = 0;
    for (int k = 0; k < members; k++) held |= list[k].flags & PLYDEF_KICKERS;
    const u32 missing = PLYDEF_KICKERS & ~held;
    if (missing != 0 && members > 0) {
        const int who = members < 11 ? klvRndi(0, members - 1) : 10;
        list[who].flags = list[who].flags | missing;
    }
}

namespace {
// Sections 0 and 1 are the special-move scenes' combination voice rows and alternative voice
// names; a row or name that leaves the block stops the load naming it.
void set_exvoice(const Dc& v) {
    for (int k = 0; k < 4; k++) app_wk.exvoice[k] = v.sec(k);
    // The rows end inside their section: up to the next section's start (or the block's end).
    const u8* end = v.blk + v.size;
    for (int k = 1; k < 4; k++)
        if (app_wk.exvoice[k] > app_wk.exvoice[0] && app_wk.exvoice[k] < end) end = app_wk.exvoice[k];
    const auto word = [&](const u8* p, const char* what, int i) {
        if (p == nullptr || p < v.blk || end - p < 4) broken(40085, what, i);
        return s32(get_be32(p));
    };
    // Empty sections: no rows, no names.
    if (DCCount(v.blk, 0) == 0) app_wk.exvoice[0] = nullptr;
    if (DCCount(v.blk, 1) == 0) app_wk.exvoice[1] = nullptr;
    int i = 0;
    if (const u8* r = app_wk.exvoice[0]; r != nullptr) {
        for (; word(r, "combination row", i) != 0; i++) {
            const s32 name = word(r + 8, "combination row", i);
            if (name < 0 || name >= app_wk.waza_sec_num[0]) broken(40085, "combination name", i);
            r += 12;
            while (word(r, "combination row", i) != 0) r += 4;
            r += 4;
        }
    }
    app_wk.waza_vce_combi = app_wk.exvoice[0];
    end = v.blk + v.size;
    for (int k = 2; k < 4; k++)
        if (app_wk.exvoice[k] > app_wk.exvoice[1] && app_wk.exvoice[k] < end) end = app_wk.exvoice[k];
    const u8* a = app_wk.exvoice[1];
    for (i = 0; a != nullptr; i++, a += 4) {
        const u32 at = u32(word(a, "alternative voice", i));
        if (at == 0) break;
        const u32 base = klvAddr(v.blk);
        if (at < base || at - base >= v.size || std::memchr(v.blk + (at - base), 0, v.size - (at - base)) == nullptr)
            broken(40085, "alternative voice", i);
    }
    app_wk.waza_vce_alt = reinterpret_cast<const be<u32>*>(app_wk.exvoice[1]);
}
}  // namespace

void exvoice_load() { set_exvoice(dc_load(40085, -1)); }

void roombodylist_load() { app_wk.roombody_flag = 1; }

const char* NameTblGet(int n) {
    if (app_wk.name_tbl == nullptr || n < 0 || n >= app_wk.name_num) return "";
    return klvPtr<const char>(app_wk.name_tbl[n].get());
}

const be<s16>* getBodyID_FromSpecialTeamChange(int key, int body) {
    // Key records {key, row count, first row} (s32), rows of 13 halfwords.
    for (s32 i = 0; app_wk.stc_key_tbl != nullptr && i < app_wk.stc_key_num; i++) {
        const u8* k = app_wk.stc_key_tbl + 12 * i;
        if (s32(get_be32(k)) != key) continue;
        const s32 count = s32(get_be32(k + 4)), first = s32(get_be32(k + 8));
        for (s32 r = first; r >= 0 && r < first + count && r < app_wk.stc_row_num; r++) {
            const be<s16>* row = reinterpret_cast<const be<s16>*>(app_wk.stc_row_tbl + 26 * r);
            if (row[0] == body) return row;
        }
    }
    return nullptr;
}
