// Texture pages: which file each page of the texture table holds, the searches that find and
// reserve pages, and the team textures of a match or a menu (emblems, faces, supporters, the goal
// net and the broadcast overlay).
#include <cstring>

#include "app/debug.h"
#include "app/file.h"
#include "app/mchg.h"
#include "app/file_res_wk.h"
#include "app/work.h"
#include "library/klv_debug.h"
#include "library/klv_file.h"
#include "library/klv_melt.h"
#include "library/klv_tex.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "platform/addr.h"

// Tracks which file label each texture page holds, 0 meaning empty, and loads files into pages.
// Most loaders compare the wanted label with this table first and skip the read when they match,
// so the table must change together with the page. General and menu loads search a range for a
// page, while match textures go to fixed pages whatever those hold. A player's face page comes
// from the serial field of his side list entry, which must be set before the team loaders run.
s32 g_sTexFlag[TPAGE_NUM];
s32 g_nEmblemTpage[2] = {TPAGE_EMBLEM, TPAGE_EMBLEM + 1};
s32 g_nSuppoterTpage[2][2] = {{98, 99}, {116, 117}};

namespace {

bool page_ok(int page) { return page >= 0 && page < TPAGE_NUM; }

void page_check(int page) {
    if (!page_ok(page)) app_err_prt("texture page error : %d\n", page);
}

void tex_free_msg() { cprintf("!!!! TEXFree Tpage=0 !!!!\n"); }

// The master definition of a player id, null when out of the table.
PLAYER_DEF* master_def(int id) {
    // Id 0 means no player, so record 0 is never handed out.
    if (app_wk.plydef_tbl == nullptr || id <= 0 || id >= app_wk.plydef_num) return nullptr;
    return &plydef_tbl()[id];
}

const u8* team_info(int team) {
    if (app_wk.team_info == nullptr || team < 0 || team >= app_wk.team_info_num)
        app_err_prt("team index error : %d (container 40115)\n", team);
    // Records are 100 bytes, so team 3 starts at byte 300.
    return app_wk.team_info + 100 * team;
}

bool face_page_ok(int side, int page) {
    // Side 0 owns pages 82 to 97 and side 1 owns 100 to 115; the pages right after each range
    // belong to the supporters.
    int first = side == 0 ? TPAGE_FACE0 : TPAGE_FACE1;
    return page >= first && page < first + 16;
}

bool is_supporter(const PLAYER_DEF& p) { return ChkPlyIDToSupporter(p.ply_id) != 0; }

void load_if_new(int flab, int page) {
    // A label of 0 or less leaves the page as it is. The table is indexed before any range check,
    // so callers must pass a valid page.
    if (flab > 0 && g_sTexFlag[page] != flab) TEXLoadPage(flab, page);
}

}  // namespace

// ---- Pages ----

void TEXLoadPage(int flab, int page) {
    page_check(page);
    cFile f(0);
    f.LoadUnpack(flab, nullptr, true);
    // The new file is read and checked before the old texture is released, and the label is
    // written last, once the page is open.
    klvTexCheck(f.unpacked, f.unpackedSize, page);
    klvTexRelease(page);
    klvTexOpen(f.unpacked, page);
    g_sTexFlag[page] = flab;
}

void TEXLoad(int flab, int page) {
    page_check(page);
    if (g_sTexFlag[page] != flab) TEXLoadPage(flab, page);
}

void TEXFree(int page) {
    // Page 0 and negative pages only print a message, so a caller may pass an unset page; pages
    // past the table go to the error check.
    if (page < 1) {
        tex_free_msg();
        return;
    }
    page_check(page);
    klvTexRelease(page);
    g_sTexFlag[page] = 0;
}

// The result is the label itself, so any non-zero value means in use. A page out of range reads as
// empty.
int TEX_isUse(int page) { return page_ok(page) ? g_sTexFlag[page] : 0; }
int TEX_getFileLabel(int page) { return page_ok(page) ? g_sTexFlag[page] : 0; }
void TEX_PageSet(int page, int flab) {
    page_check(page);
    // Only the label is recorded. A later TEXLoad of the same label will then skip the read, so
    // whoever calls this has to open the texture.
    g_sTexFlag[page] = flab;
}

int TEXGetTPageToFlab(int flab) {
    // The lowest matching page wins. Label 0 finds the first empty page, because empty pages hold
    // 0.
    for (int p = 0; p < TPAGE_NUM; p++)
        if (g_sTexFlag[p] == flab) return p;
    return -1;
}

int TEX_SearchFree(int first, int end) {
    // The range excludes end and is clamped to the table: 420 to 500 looks at pages 420 and 421
    // only.
    if (first >= end) return -1;
    if (first < 0) first = 0;
    if (end > TPAGE_NUM) end = TPAGE_NUM;
    for (int p = first; p < end; p++)
        if (g_sTexFlag[p] == 0) return p;
    return -1;
}

int TEX_Alloc(int flab, int first, int end) {
    if (first >= end) return -1;
    if (first < 0) first = 0;
    if (end > TPAGE_NUM) end = TPAGE_NUM;
    // The whole range is searched for the label before an empty page is considered, so a file
    // already in page 150 is found even when 140 is empty. Nothing is reserved here: the caller
    // compares the page's label to see whether it must load.
    for (int p = first; p < end; p++)
        if (g_sTexFlag[p] == flab) return p;
    return TEX_SearchFree(first, end);
}

int TEXLoad_Alloc(int flab) {
    // The match's fixed team pages (80 to 132) are overwritten by the team loaders whatever
    // they hold, so general loads start above them.
    int page = TEX_Alloc(flab, TPAGE_TEAM_END, TPAGE_NUM);
    if (page >= 0 && g_sTexFlag[page] != flab) TEXLoadPage(flab, page);
    return page;
}

int MenuTEX_Alloc(int flab) {
    int page = TEX_Alloc(flab, 158, 286);
    // The label is written at once to reserve the page, with no file read. TEXLoad would now treat
    // the file as present; TEXLoadPage still loads it.
    if (page >= 0) g_sTexFlag[page] = flab;
    return page;
}

int MenuTEXLoad_Alloc(int flab) {
    if (flab < 0) return -1;
    int page = TEX_Alloc(flab, 158, 286);
    if (page >= 0 && g_sTexFlag[page] != flab) TEXLoadPage(flab, page);
    return page;
}

// ---- Team textures ----

int GetTeamIDToEmblem(int team) { return s32(get_be32(team_info(team) + 4)); }
int GetTeamIDToEmblemLL(int team) { return s32(get_be32(team_info(team) + 8)); }

// Any other side gives 0, which master_def turns into null.
int MatchSetting_GetSupportKantoku(int side) { return side >= 0 && side < 2 ? match_setting.team[side].coach_id : 0; }
int MatchSetting_GetSupportManager(int side) { return side >= 0 && side < 2 ? match_setting.team[side].manager_id : 0; }

int MCB_GetTeamID(int side) {
    if (side < 0 || side > 1) return 0;
    // Other teams return their own number unchecked, so callers test for 1 to 24 before using it
    // to open a block.
    if (match_setting.team[side].saved_team != 1) return match_setting.team[side].team_id;
    int count[25] = {};
    if (PLAYER_DEF* list = side_list(side)) {
        for (int i = 0; i < 16; i++) {
            const PLAYER_DEF& p = list[i];
            if (p.ply_id == 0 || is_supporter(p)) continue;
            // The vote uses the team in the master record, not the one in the side's own list
            // entry.
            const PLAYER_DEF* m = master_def(p.ply_id);
            if (m == nullptr) continue;
            int t = m->team_id;
            if (t >= 1 && t <= 24) count[t]++;
        }
    }
    int best = 0;
    for (int t = 1; t <= 24; t++)
        if (count[t] > count[best]) best = t;
    // At least 8 of the 16 entries must come from the winning team; a 7, 7, 2 split gives 0, no
    // team.
    return count[best] >= 8 ? best : 0;
}

namespace {

int emblem_team(int side) {
    // The base team, when set, decides the emblem ahead of the team's own number.
    int t = match_setting.team[side].base_team_id;
    return t > 0 ? t : match_setting.team[side].team_id;
}

// A support coach or manager: its face page written into its master definition, its face loaded.
void RESLoad_Supporter(int id, int page, int page2) {
    PLAYER_DEF* m = master_def(id);
    if (m == nullptr) return;
    // The page is stored even when the record has no face texture to load.
    m->serial = page;
    load_if_new(m->face_tex, page);
    load_if_new(m->face_tex2, page2);
}

void TEXLoad_SideFaces(int side) {
    PLAYER_DEF* list = side_list(side);
    if (list == nullptr) return;
    for (int k = 0; k < 16; k++) {
        PLAYER_DEF& p = list[k];
        if (p.ply_id == 0 || is_supporter(p)) continue;
        int page = p.serial;
        // Only this side's own face pages are accepted, so a stray serial cannot overwrite the
        // other side's faces or the supporters.
        if (!face_page_ok(side, page)) continue;
        load_if_new(p.face_tex, page);
    }
}

void TEXLoad_SideSupporters(int side) {
    int ids[2] = {MatchSetting_GetSupportKantoku(side), MatchSetting_GetSupportManager(side)};
    for (int i = 0; i < 2; i++) {
        PLAYER_DEF* m = master_def(ids[i]);
        // Without a face texture the serial keeps its old value.
        if (m == nullptr || m->face_tex <= 0) continue;
        m->serial = g_nSuppoterTpage[side][i];
        load_if_new(m->face_tex, g_nSuppoterTpage[side][i]);
    }
}

template <class F> void with_team_block(int side, F fn) {
    int t = MCB_GetTeamID(side);
    // The test is kept in a variable so that open and close stay paired even if fn changes the
    // match data. Team 5 opens 0x3E0007.
    bool open = t >= 1 && t <= 24;
    if (open) klvMcbOpen(0x3E0002u + u32(t));
    fn();
    if (open) klvMcbClose();
}

}  // namespace

void RESLoad_Team(int team, int emblemTeam, int side) {
    if (side < 0 || side > 1) return;
    int t = MCB_GetTeamID(side);
    if (t >= 1 && t <= 24) klvMcbOpen(0x3E0002u + u32(t));
    int et = emblemTeam > 0 ? emblemTeam : team;
    load_if_new(GetTeamIDToEmblem(et), g_nEmblemTpage[side]);
    if (PLAYER_DEF* list = side_list(side)) {
        for (int k = 0; k < 16; k++) {
            PLAYER_DEF& p = list[k];
            if (p.ply_id == 0) continue;
            // This gets a writable record, so it runs before the page and face label are read from
            // it.
            ChkChangeFaceDallip(&p);
            int page = p.serial;
            // Either side's face range will do here, unlike in TEXLoad_SideFaces.
            if (!face_page_ok(0, page) && !face_page_ok(1, page)) {
                cprintf("*** Failed FACE_TPAGE = %d-%d:%d ***\n", k, side, s32(p.face_tex));
                continue;
            }
            load_if_new(p.face_tex, page);
        }
    }
    // The team block covers the emblem and player faces only; it is closed before the supporters
    // load.
    if (t > 0 && t <= 24) klvMcbClose();
    int k = MatchSetting_GetSupportKantoku(side), m = MatchSetting_GetSupportManager(side);
    if (k > 0) RESLoad_Supporter(k, g_nSuppoterTpage[side][0], side == 0 ? 118 : 120);
    if (m > 0) RESLoad_Supporter(m, g_nSuppoterTpage[side][1], side == 0 ? 119 : 121);
}

void TEXLoad_TeamSide(int side) {
    if (side < 0 || side > 1) return;
    load_if_new(GetTeamIDToEmblem(emblem_team(side)), g_nEmblemTpage[side]);
    TEXLoad_SideFaces(side);
    TEXLoad_SideSupporters(side);
}

void TEXLoad_TeamSide2(int side) {
    if (side < 0 || side > 1) return;
    with_team_block(side, [&] { TEXLoad_TeamSide(side); });
}

void TEXFree_TeamSide(int side) {
    if (side < 0 || side > 1) return;
    TEXFree(g_nEmblemTpage[side]);
    if (PLAYER_DEF* list = side_list(side)) {
        for (int k = 0; k < 16; k++) {
            const PLAYER_DEF& p = list[k];
            if (p.ply_id == 0 || is_supporter(p)) continue;
            int page = p.serial;
            if (page < 1) {
                tex_free_msg();
                continue;
            }
            // A serial past the table is skipped here, so it never reaches the error check in
            // TEXFree.
            if (page_ok(page)) TEXFree(page);
        }
    }
    TEXFree(g_nSuppoterTpage[side][0]);
    TEXFree(g_nSuppoterTpage[side][1]);
}

void TEXLoad_Emblem(int side) {
    if (side < 0 || side > 1) return;
    load_if_new(GetTeamIDToEmblem(emblem_team(side)), g_nEmblemTpage[side]);
}

void TEXLoad_EmblemLL(int side, int page) {
    if (side < 0 || side > 1) return;
    TEXFree(page);
    if (page < 1) return;
    // TEXFree has just cleared the label, so the emblem is read again even if the page already
    // held it.
    TEXLoadPage(GetTeamIDToEmblemLL(emblem_team(side)), page);
}

// A bad side needs no test here, since side_list gives null for it; TEXLoad_Supporter tests
// because its page table is indexed by side.
void TEXLoad_Face(int side) { TEXLoad_SideFaces(side); }
void TEXLoad_Supporter(int side) {
    if (side < 0 || side > 1) return;
    TEXLoad_SideSupporters(side);
}

void TEXLoad_Goalnet() {
    // The stadium is the match class's program number.
    const int flab = cur_maph == 3 && cur_mapl == 3 ? 4811 : 4810;
    if (g_sTexFlag[TPAGE_GOALNET] == flab) return;
    cFile f(1);
    f.Load(flab, true);
    u32 size = klvUnpackGetSize(static_cast<u8*>(f.data), f.dataSize);
    // The file unpacks into the pool's top megabyte and its texels are then copied to the cursor:
    // both must fit, and the copy must end below the unpacked file.
    const u32 top = app_wk.gwork_end - 0x100000;
    const u32 cur = gwork_align(32);
    // The order guards the unsigned subtractions: a small gwork_end would wrap top, and a cursor
    // above top would wrap top - cur. With 0x40000 bytes between them, a size of 0x50000 is
    // refused.
    if (app_wk.gwork_end < 0x100000 || size > 0x100000 || cur > top || size > top - cur)
        app_err_prt("goal net texture ovr : file=%d size=0x%x\n", flab, size);
    u8* tpl = klvPtr<u8>(top);
    klvUnpack(static_cast<u8*>(f.data), tpl, f.dataSize, 0x100000);
    u8* end = klvTplOpen(tpl, size, TPAGE_GOALNET, klvPtr<u8>(cur), top - cur);
    // Only the copied texels are claimed from the pool; the unpacked file at the top is scratch
    // space and may be overwritten afterwards.
    gwork_add(klvAddr(end) - cur, 32);
    g_sTexFlag[TPAGE_GOALNET] = flab;
}

void TEXLoad_Broadcast() {
    const be<s32>* l = TEXListGet(match_setting.broadcast == 1 ? 339 : 338);
    // The list's pages stop below the goal-net page, which it would overwrite.
    for (int i = 0; l[i] != 0; i++) {
        int page = TPAGE_BROADCAST + i;
        // Pages 122 to 131 take ten textures; an eleventh would land on 132.
        if (page >= TPAGE_GOALNET) {
            cprintf("*** broadcast list too long : %d textures ***\n", i);
            break;
        }
        load_if_new(l[i], page);
    }
}
