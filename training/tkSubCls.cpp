// The training framework's life cycle: construction on the loader thread, the training mode and the
// participants, the parameter file, the top loop, the per-frame parts and the return program.
#include "training/tkSubCls.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/debug.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/mchg.h"
#include "app/sound.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/klv_calc.h"
#include "library/klv_eff.h"
#include "library/klv_file.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/gui_hooks.h"
#include "match/match_gui.h"
#include "menu/MenuTrainingTutorial.h"
#include "platform/addr.h"
#include "platform/os/os.h"
#include "platform/endian.h"
#include "platform/nw4r/g3d/g3d.h"
#include "chara/pchr.h"
#include "chara/pchr_map.h"
#include "library/klvScnMdl.h"
#include "ui/MenuWork.h"

// Carries a training game from construction to the return program. tkConstructStart runs
// tkConstructor, which picks the mode and the participants before the parameters and the HUD are
// loaded, since the later steps depend on both. tkLoopTop then gives back the unpack buffer,
// places the stage's nodes and draws the music. tkLoop1 and tkLoop3 do the timed and the drawn
// work around a game's own play. tkDestructor undoes what construction changed outside the object,
// while the statics here keep the mode, the triathlon's progress and the last music draw for the
// next program.
void* tkSubCls::m_melt_buff;
u32 tkSubCls::texmem_mem1_sz;
s8 tkSubCls::ret_map_bakf;
s8 tkSubCls::ret_map_typ;
s32 tkSubCls::ret_maph;
s32 tkSubCls::ret_mapl;
s8 tkSubCls::g_tri_game_idx;
s8 tkSubCls::g_tri_game_no[3];
s8 tkSubCls::g_tri_ply_atc[4];
s32 tkSubCls::g_tri_ttlpnt[4];
s8 tkSubCls::tr_ball_se_enb;
s8 tkSubCls::last_deb_mchgf;
s8 tkSubCls::bgm_last = -1;
tkSubCls* tkSubCls::running;

namespace {

// 4.5 MiB, held only from tkConstructor to tkLoopTop, or to tkDestructor if the loop never starts.
constexpr u32 kMeltSize = 0x480000;
constexpr int kParamFile = 40107;
constexpr int kGrowthFile = 40009;
constexpr int kBgmParam = 32;  // sound parameters 32 on: the training music, ended by 0
constexpr int kBgmDraws = 18;
// In frame_step units: at 32 a frame the music starts on the 90th tkLoop1.
constexpr s32 kBgmDelay = 2880;

PLAYER_DEF* home_list() { return reinterpret_cast<PLAYER_DEF*>(app_wk.plydef_list[0]); }

// A section of the parameter file whose count entries of `elem` bytes lie in the block.
bool section_in(const u8* blk, u32 size, int k, u32 elem, const u8** sec, u32* num) {
    // Section k has its address at 12 + 8k and its count at 16 + 8k. For k = 4 those words lie at
    // 44 and 48, and the block must have at least 56 bytes.
    if (size < 16u + 8u * u32(k + 1)) return false;
    const u32 at = get_be32(blk + 12 + 8 * k), n = get_be32(blk + 16 + 8 * k);
    const u32 base = klvAddr(blk);
    // An empty section is accepted whatever its address says; the count of 0 keeps readers such as
    // P() off the null pointer.
    if (n == 0) {
        *sec = nullptr, *num = 0;
        return true;
    }
    // The offset is tested first so that the remaining size cannot wrap below zero, and the
    // product is taken in 64 bits so that a huge count cannot wrap either. With 40 bytes left and
    // 4-byte entries, 10 entries pass and 11 fail.
    if (at < base || at - base > size || u64(n) * elem > u64(size - (at - base))) return false;
    *sec = blk + (at - base), *num = n;
    return true;
}

// A name pointer of a table section: 0, or an address whose string ends inside the block.
bool name_in(const u8* blk, u32 size, u32 addr) {
    if (addr == 0) return true;
    const u32 base = klvAddr(blk);
    if (addr < base || addr - base >= size) return false;
    // The search stops at the block's end, so an unterminated name is refused instead of being
    // read past it.
    return std::memchr(blk + (addr - base), 0, size - (addr - base)) != nullptr;
}

}  // namespace

void trLog(const char* fmt, ...) {
#ifdef GAME_DEBUG
    va_list ap;
    va_start(ap, fmt);
    OSVReport(fmt, ap);
    va_end(ap);
#else
    (void)fmt;
#endif
}

namespace {
// The turns about x, y and z (degrees, applied x first) of a rest rotation.
Vec quat_degrees(const Quaternion& q) {
    // The entries of the rotation matrix that the three angles need; the formulas hold for a unit
    // quaternion.
    const f32 m00 = 1 - 2 * (q.y * q.y + q.z * q.z), m10 = 2 * (q.x * q.y + q.w * q.z);
    const f32 m20 = 2 * (q.x * q.z - q.w * q.y), m21 = 2 * (q.y * q.z + q.w * q.x), m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    const f32 deg = 180.0f / f32(M_PI);
    // Rounding can push m20 slightly past 1 or -1, where asin would give NaN, so the sine is
    // clamped. A quarter turn about y has m20 = -1, hence a sine of 1 and 90 degrees.
    const f32 sy = m20 < -1.0f ? 1.0f : m20 > 1.0f ? -1.0f : -m20;
    return Vec{std::atan2(m21, m22) * deg, std::asin(sy) * deg, std::atan2(m10, m00) * deg};
}
}  // namespace

// Step 3 of the top loop: the game's own placement of the stage's nodes.
void tkSubCls::stage_nodes() {
    using namespace nw4r::g3d;
    if (map_wk.disp == nullptr || map_wk.disp->mdl == nullptr) {
        trLog("map pMdl none\n");
        return;
    }
    ResMdl mdl = map_wk.disp->mdl->GetResMdl();
    if (!mdl.IsValid()) {
        trLog("map pMdl->GetResMdl() none\n");
        return;
    }
    // The shift starts from the node's present translation, so running this twice on the same
    // model would move the root by 48.
    if (game == 5) {
        ResNode root = mdl.GetResNode("nw4r_root"), net = mdl.GetResNode("goalnet_R");
        if (root.IsValid()) {
            Vec t;
            root.GetTranslate(&t);
            t.z -= 24.0f;
            root.SetTranslate(t);
        }
        if (net.IsValid()) net.SetVisibility(false);
    } else if (game == 6) {
        // Replaces the clipping range tkLoopTop has just set, which is why that default must come
        // before this call.
        klvwk.cam_near = 1.0f, klvwk.cam_far = 3000.0f;
    } else if (game == 8) {
        klvwk.cam_far = 200.0f;
        ResNode root = mdl.GetResNode("nw4r_root");
        if (root.IsValid()) {
            Vec t;
            root.GetTranslate(&t);
            t.y -= 0.1f;
            root.SetRotate(Vec{0.0f, 90.0f, 0.0f});
            root.SetTranslate(t);
        }
    } else {
        char name[16];
        // Games 0 to 4 take offset01 to offset05, and game 7 shares offset05 with game 4.
        std::snprintf(name, sizeof name, "offset0%d", game == 7 ? 5 : game + 1);
        ResNode from = mdl.GetResNode(name), to = mdl.GetResNode("position");
        if (!from.IsValid() || !to.IsValid()) {
            trLog("map node none\n");
        } else {
            Quaternion q;
            Vec t;
            from.GetRotate(&q);
            from.GetTranslate(&t);
            // The node hands out its rotation as a quaternion but is set here in degrees, so it
            // has to be converted.
            to.SetRotate(quat_degrees(q));
            to.SetTranslate(t);
        }
        // Stands outside the branch above, so the net is hidden even when the placement nodes are
        // missing.
        if (game == 4) {
            ResNode net = mdl.GetResNode("net1");
            if (net.IsValid()) net.SetVisibility(false);
        }
    }
}

// Fills a local copy and hands it over only after every check has passed, so a refused file leaves
// *out untouched.
bool trParamFileRead(const u8* blk, u32 size, TR_PARAM_FILE* out) {
    // Entry sizes by section: words in 0, 1 and 3, half-words in 2 and 4.
    static const u32 elem[5] = {4, 4, 2, 4, 2};
    TR_PARAM_FILE f{};
    if (blk == nullptr) return false;
    for (int k = 0; k < 5; k++)
        if (!section_in(blk, size, k, elem[k], &f.sec[k], &f.num[k])) return false;
    // Sections 1 and 3 hold string addresses, so each entry is checked as well as the table's
    // extent.
    for (int k : {1, 3})
        for (u32 i = 0; i < f.num[k]; i++)
            if (!name_in(blk, size, get_be32(f.sec[k] + 4 * i))) return false;
    *out = f;
    return true;
}

void tkSubCls::hud_pos(int n, long* x, long* y) const {
    *x = *y = 0;
    if (hud_lo == nullptr || n < 0 || n >= hud_lo_num) return;
    *x = long(s16(hud_lo[n].x)) * 16;
    *y = long(s16(hud_lo[n].y)) * 16;
}

// Words stay in the file's big-endian order and are converted at each read. The sign is tested
// before the unsigned comparison.
s32 tkSubCls::P(int n) const {
    if (n < 0 || u32(n) >= prm_num[0]) return 0;
    return s32(get_be32(prm_sec[0] + 4 * n));
}

// Step 4: where the game was started from.
void tkSubCls::choose_mode() {
    // ret_map_bakf selects the path: 0 works the mode out from the previous map and the match
    // settings, 4 moves on to the next triathlon game, and any other value repeats the mode kept
    // in ret_map_typ. Both non-zero paths clear it, so that the following start is judged afresh.
    if (ret_map_bakf == 0) {
        ret_maph = last_maph, ret_mapl = last_mapl;
        if (last_maph == 2 || last_maph == 492) {
            // The order of the tests matters: the room and the caravan are recognised before the
            // rule flags are looked at, and MS_RULE_MG_PLAY counts only with MS_RULE_MG_MODE set.
            const u16 f = match_setting.rule_flags;
            if (MenuWork_IsFromRoomTokkun()) mode = TRMODE_ROOM;
            else if (match_setting.game_mode == 7) mode = TRMODE_CARAVAN;
            else if (!(f & MS_RULE_MG_MODE)) mode = TRMODE_TRIATHLON;
            else if (f & MS_RULE_MG_PLAY) mode = TRMODE_VERSUS;
            else mode = TRMODE_SINGLE;
            if (mode == TRMODE_TRIATHLON) {
                // Set up only on a fresh start; the later games of the same triathlon come through
                // the branch for 4 and keep the order and the totals.
                g_tri_game_idx = 0;
                for (int k = 0; k < 3; k++) g_tri_game_no[k] = match_setting.minigame_order[k];
                std::memset(g_tri_ttlpnt, 0, sizeof g_tri_ttlpnt);
                for (int k = 0; k < 4; k++) g_tri_ply_atc[k] = s8(klvRndi(1, 2));
            }
            trLog(">>>m_from_menu=%d\n", int(mode));
        } else {
            mode = TRMODE_DEBUG;
        }
        ret_map_typ = mode;
    } else if (ret_map_bakf == 4) {
        g_tri_game_idx++;
        ret_map_bakf = 0;
        mode = ret_map_typ = TRMODE_TRIATHLON;
        trLog("<<<<<<< TRIATHLON No%d >>>>>\n", g_tri_game_idx + 1);
    } else {
        ret_map_bakf = 0;
        mode = ret_map_typ;
    }
}

// Step 6: the participants from the controller slots, else the debug set of four.
void tkSubCls::choose_participants() {
    ply_num = human_num = com_num = 0;
    com_flag[0] = 1;
    auto debug_set = [&] {
        ply_num = 4, human_num = com_num = 0;
        for (int k = 0; k < 4; k++) {
            pad_no[k] = s8(k);
            // Participant 0 is human in any case; the others are computer players when their
            // controller type is -1.
            com_flag[k] = k > 0 && app_wk.user_contype[k] == -1 ? 1 : 0;
            com_flag[k] ? com_num++ : human_num++;
        }
    };
    if (mode == TRMODE_DEBUG) {
        debug_set();
        return;
    }
    team[0] = match_setting.team[0].team_id;
    team[1] = match_setting.team[1].team_id;
    for (int s = 0; s < 4; s++) {
        const int side = MatchSetting_GetCharacter(s, 0), ch = MatchSetting_GetCharacter(s, 1);
        // Participants are numbered without gaps while pad_no keeps the slot: with slots 0 and 2
        // filled, participants 0 and 1 use pads 0 and 2.
        if (ch < 1 || ply_num >= 4) continue;
        const int k = ply_num++;
        chr_id[k] = ch;
        // The side chooses the list only in game mode 7; otherwise list 0 is searched. A character
        // that is not found falls back to index 0.
        const int idx = GetPLYIDToIndex(match_setting.game_mode == 7 ? side : 0, ch);
        ply_idx[k] = idx < 0 ? 0 : idx;
        pad_no[k] = s8(s);
        com_flag[k] = side == 1 ? 1 : 0;
        com_flag[k] ? com_num++ : human_num++;
    }
    // Fewer than two participants cannot play, so the debug set replaces them. The mode is
    // switched only around tkTestMember and then put back, because the return program depends on
    // it.
    if (ply_num < 2) {
        const s8 keep = mode;
        int ids[4];
        mode = TRMODE_DEBUG;
        tkTestMember(ids, 4);
        mode = keep;
        debug_set();
    }
}

// Step 8: the parameter file; a damaged one stops the program naming it.
void tkSubCls::load_params() {
    u32 size = 0;
    prm_file = static_cast<u8*>(DCLoad(kParamFile, -1, &size));
    TR_PARAM_FILE f;
    if (!trParamFileRead(prm_file, size, &f)) app_err_prt("training parameter file broken : file=%d", kParamFile);
    for (int k = 0; k < 5; k++) prm_sec[k] = f.sec[k], prm_num[k] = f.num[k];
    // Bounded by both the table and the section, so a longer section cannot overrun cam_tbl.
    for (u32 i = 0; i < u32(TR_CAM_HALVES) && i < prm_num[4]; i++) cam_tbl[i] = s16(get_be16(prm_sec[4] + 2 * i));
}

int tkSubCls::tkConstructStart(u32 block, int limit, s32* spectators) {
    klvMcbOpen(block);
    tkConstructor();
    klvMcbClose();
    const int n = tkGetPlyNum();
    // ply_num never exceeds 4, so the list is large enough; the indices returned in it are not
    // used here.
    int list[4];
    tkTestMember(list, n);
    *spectators = tkGetGalleryMember(limit);
    return n;
}

void tkSubCls::tkConstructChrs(u32 block, int n, int spectators) {
    klvMcbOpen(block + 2);
    tkChrAnmLoad();
    klvMcbClose();
    tkChrLoad(n, spectators);
}

void tkSubCls::tkConstructStage(int effects, u32 stage_block, int stage) {
    tkResEntryCommon();
    EFFRegist(effects);
    klvEffRelocate();
    // Closes a block that this method did not open: the caller must still have its own open on
    // entry, and the common models and effects go into it.
    klvMcbClose();
    klvMcbOpen(stage_block);
    MAPRegist(stage, false);
    klvMcbClose();
}

void tkSubCls::tkConstructor() {
    running = this;
    // 1.-2.
    texmem_mem1_sz = 0;
    klvwk.flag &= ~0x03000000u;
    // The unpacker works in this buffer during loading. The pointer is static, and whoever frees
    // it must also clear it.
    m_melt_buff = MEMAlloc(kMeltSize, 64, MEMAREA_MEM2, 25);
    if (m_melt_buff == nullptr) app_err_prt("melt_buff nul");
    UnpackbfSetBuff(m_melt_buff, kMeltSize);
    // 3.-5.
    game = s8(cur_mapl);
    choose_mode();
    last_deb_mchgf = 0;
    // tkDestructor copies these bytes back, so whatever is changed in the home list in between is
    // undone.
    std::memcpy(plydef_save, home_list(), sizeof plydef_save);
    // 6.-7.
    choose_participants();
    // Two participants are classed by their humans: one human gives 1, two give 2. Three or four
    // give their own number. Two computer players would give 0, which the next line raises to 1.
    ply_class = ply_num == 2 ? human_num : ply_num;
    if (ply_class < 1) ply_class = 1;
    // 8.-10.
    load_params();
    MESSTLoad();
    special = mode == TRMODE_CARAVAN || mode == TRMODE_VERSUS || mode == TRMODE_TRIATHLON ? 1 : 0;
    // 11. club-room training: the gains cleared, the room's state kept, the growth tables published
    if (mode == TRMODE_ROOM) {
        clr_tp_kz();
        std::memcpy(room_words, app_wk.room_state, sizeof room_words);
        u8* g = static_cast<u8*>(DCLoad(kGrowthFile, -1));
        // If the growth file does not load, the published tables stay as they were.
        if (g != nullptr) {
            app_wk.tp_exp_num = s32(DCCount(g, 1));
            app_wk.tp_exp_tbl = DCSection(g, 1);
            app_wk.kizuna_waza_tbl = DCSection(g, 3);
            app_wk.waza_learn_tbl = DCSection(g, 4);
        }
    }
    // 12.
    ui_dataset();
    ssa_st.load_init(this);
    ssa_to.load_init(this);
    ssa_he.load_init(this);
    ssa_tr.load_init(this);
    ssa_rt.load_init(this);
    ssa_rs.load_init(this);
    ssa_titlebar.load_init(this);
    ssa_helpbar.load_init(this);
    // 13.
    MENU_TRAININGTUTORIAL::TrainingTutorial_Init(179, 4115);
    // Each game has its own picture, game 0 at 30634 and game 8 at 30642, loaded to the page that
    // is then named as the thumbnail.
    TEXLoad(30634 + game, 178);
    MENU_TRAININGTUTORIAL::TrainingTutorial_SetThumbnail(game, 178);
    // 14.
    popup_flag = 0x1000;
    tpage_icon = 12;
    tpage_hud = 134;
    klvwk.post_eff_hook = nullptr;
    tr_ball_se_enb = 0;
}

void tkSubCls::tkResEntryCommon() {
    for (int id : {4086, 4087, 4085, 4088}) MDLRegist(id);
}

void tkSubCls::tkDestructor() {
    for (void**& r : result_buf) {
        if (r == nullptr) continue;
        // The inner block goes first, since its address is stored in the outer one.
        if (*r) MEMFree(*r);
        MEMFree(r);
        r = nullptr;
    }
    std::memcpy(home_list(), plydef_save, sizeof plydef_save);
    klvwk.pause_b &= u16(~0x0300u);
    delete popup_confirm;
    delete popup_main;
    delete res.popup;
    popup_confirm = popup_main = res.popup = nullptr;
    if (res.ann.entries != nullptr) MEMFree(res.ann.entries);
    res.ann = cTASK{};
    MENU_TRAININGTUTORIAL::TrainingTutorial_Term();
    // Only when an opening animation was loaded: it is released before the animation that was
    // active earlier is put back.
    if (scn_anm != nullptr) {
        scene_release();
        app_wk.scn_anm = static_cast<nw4r::g3d::AnmScn*>(scn_anm_save);
        app_wk.flag &= ~(0x00040000u | 0x20u);
    }
    ui_release();
    truiTelopUnload();
    // Still set only if tkLoopTop has not run. The unpacker is detached before the memory goes.
    if (m_melt_buff != nullptr) {
        UnpackbfSetBuff(nullptr, 0);
        MEMFree(m_melt_buff);
        m_melt_buff = nullptr;
    }
    // Another game object may have registered itself by now, and its entry must stay.
    if (running == this) running = nullptr;
}

void tkSubCls::tkLoopTop() {
    // 1.
    UnpackbfSetBuff(nullptr, 0);
    if (m_melt_buff != nullptr) MEMFree(m_melt_buff);
    m_melt_buff = nullptr;
    // 2.-3.
    klvwk.cam_near = 0.4f, klvwk.cam_far = 1000.0f;
    stage_nodes();
    // 4. the music: never the last draw unless every draw hits it
    int n = 0;
    while (n < 64 && SNDGetParam(kBgmParam + n) != 0) n++;
    int r = 0;
    if (n > 0) {
        // Redraws while the same entry comes up. With a single entry every draw matches, so the
        // limit ends the loop and that music plays again.
        for (int d = 0; d < kBgmDraws; d++) {
            r = klvRndi(0, n - 1);
            if (r != bgm_last) break;
        }
    }
    bgm_last = s8(r);
    trLog("BGMrnd=%d bgm_num=%d\n", r, n);
    bgm_id = SNDGetParam(kBgmParam + r);
    bgm_delay = kBgmDelay;
}

void tkSubCls::tkLoop1() {
    frame++;
    // The value is dropped; the call only moves the random sequence on each frame.
    klvRnd();
    telop = s8(match_gui_telop_exec());
    tkSceneAnmExec();
    // Zero means nothing is waiting. The count is held at 0 once it runs out, so the music is
    // started a single time.
    if (bgm2_delay != 0) {
        bgm2_delay -= klvwk.frame_step;
        if (bgm2_delay <= 0) bgm2_delay = 0, SNDBgmPlay(bgm2_id, 0);
    }
    if (bgm_delay != 0) {
        bgm_delay -= klvwk.frame_step;
        if (bgm_delay <= 0) bgm_delay = 0, SNDBgmPlay(bgm_id, 0);
    }
}

void tkSubCls::tkLoop3() {
    for (cSSA* p : {static_cast<cSSA*>(&ssa_st), static_cast<cSSA*>(&ssa_to), static_cast<cSSA*>(&ssa_he),
                    static_cast<cSSA*>(&ssa_tr), static_cast<cSSA*>(&ssa_rt), static_cast<cSSA*>(&ssa_rs),
                    static_cast<cSSA*>(&ssa_titlebar), static_cast<cSSA*>(&ssa_helpbar)})
        p->exec();
    if (result_shown) tkResultDraw();
    // The gauges are left out during the scene animation and under the results.
    if (scn_mode == 0 && !result_shown) {
        // First layout record of the gauges: 91 and 92 for two participants, 93 to 95 for three,
        // 96 to 99 for four.
        const int L = ply_num == 2 ? 91 : ply_num == 3 ? 93 : 96;
        for (int k = 0; k < ply_num; k++) {
            long x, y;
            hud_pos(L + k, &x, &y);
            draw_plwind(k, int(x), int(y), gage[k], gage_mark[k]);
        }
    }
    tr_pause_menu();
}

// Queues the program that follows. Debug mode restarts the current map, the club room has its own
// set of targets, and the other modes share the last branches.
void tkSubCls::tkMchgReturn(int kind) {
    if (mode == TRMODE_DEBUG) {
        MCHGSet(cur_maph, cur_mapl, 15);
    } else if (mode == TRMODE_ROOM) {
        // Kind 5 alone keeps the gains of the training; leaving the room's training in any other
        // way clears them.
        if (kind != 5) clr_tp_kz();
        if (kind == 5) {
            MCHGSet(2, 24, 15);
        } else if (kind == 2) {
            MCHGSet(2, 12, 15);
        } else {
            // The start-up mode and map type are set before the change is queued, and getMapLabel
            // is asked after them.
            if (kind == 1) ClubroomEventManager::setBstStartUpMode(BST_STARTUP_2);
            ClubroomEventManager::setStartMapType(1);
            MCHGSet(4, ClubroomEventManager::getMapLabel(), 15);
        }
    } else if (kind == 2) {
        MCHGSet(2, 12, 15);
    } else if (kind == 1) {
        // Kinds 1 and 2 are settled before the caravan test, so game mode 7 decides only for the
        // remaining kinds.
        MCHGSet(2, 13, 15);
    } else if (match_setting.game_mode == 7) {
        MCHGSet(492, 1, 15);
    } else {
        MCHGSet(2, 7, 15);
    }
    // Runs whichever target was chosen. Clearing the flag keeps a second call from playing the
    // bar's slot 3 again.
    if (helpbar_shown) {
        ssa_helpbar.end2(1, 3);
        ssa_helpbar.start(3, 0);
        helpbar_shown = 0;
    }
}
