// Special-move scene registration: the work record, the preload steps and their loader thread, the
// block allocator that holds the unpacked scene files and the lip-sync track.
//
// A registered move preloads while the match goes on: Wait (five frames and an idle room texture
// queue), Exec (the loader thread reads and unpacks the scene's files and registers the
// participants' models while the heaps hand out blocks from their top end), LoadStream (the
// scene's streamed sound). Then the application's flag 0x4 tells the match that the scene can start.
#include <cstring>
#include <initializer_list>

#include "app/debug.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/klvAnimSound.h"
#include "library/klv_melt.h"
#include "library/klv_file.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "library/wii_memory.h"
#include "library/wii_sound.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/Result.h"
#include "match/waza.h"
#include "match/waza_work.h"
#include "platform/addr.h"
#include "platform/endian.h"
#include "platform/os/os.h"

namespace {
constexpr u32 APPF_WAZ_LOADED = 0x4;
constexpr u32 APPF_WAZ_PREVIEW = 0x10000000;  // a move shown outside a match: no players to load
constexpr int WAIT_FRAMES = 5;
constexpr int MOVE_FUSION_GROUP = 407;
constexpr int MOVE_SPECIAL_FUSION = 235;
constexpr int MOVE_KEEPER_DEFAULT = 155;
constexpr int MOVE_FUSION_TRANCE = 219;
constexpr int LIP_LABEL = 4970;
constexpr int AWAKE_TEX_LABEL = 30179;
constexpr int AWAKE_TEX_SLOT = 5;
constexpr u32 MCB_PLAYER = 0x18000;
constexpr u32 MCB_MOVE = 0x30000;
constexpr u32 KIND_ARMED_AVATAR = 0x20000;  // PCHRDT flag: built as an armed avatar
constexpr u32 TEXDT_SHARED = 0x2;

u32 align32(u32 n) { return (n + 31) & ~31u; }

bool enemy_kind(int kind) { return WAZIsGroupEnemySide(kind) != 0; }

// Waits on the room's texture queue, letting the other threads run on every poll.
void wait_room_queue() {
    while (NSClubroomMenu::ChildMenu_TexSyncIsLoaded() != 1) OSYieldThread();
}

void set_loaded(u8 v) {
    klvLockMutex(0);
    g_pWaza->loaded = v;
    klvUnlockMutex(0);
}

bool is_loaded() {
    klvLockMutex(0);
    const bool v = g_pWaza->loaded != 0;
    klvUnlockMutex(0);
    return v;
}

void lip_cb_snd_anim(nw4r::snd::BasicAnimSound<8>::EventType, long, const char*, unsigned long value, void*) {
    if (g_pWaza != nullptr) g_pWaza->lip_value = s32(value);
}

// ---- The loader thread's steps (wazRegistSub) ----

// The player's face page takes the face of the form the scene starts with. The page keeps its old
// face until the new one is read: TEXLoad releases and opens the page only after the read, with no
// point between where the main thread could draw it (a free first would leave the windows drawing
// a released page for as long as the read polls the disc).
void swap_face(s32 page, s32 label) {
    if (page <= 0 || label <= 0) return;
    TEXLoad(label, page);
}

// 2. The participants' heads, alternate bodies and fused partners; their face pages.
void regist_participants(s32 move) {
    WAZA_WORK& w = *g_pWaza;
    if (w.player_num <= 0 || (app_wk.flag & APPF_WAZ_PREVIEW) != 0) return;
    for (WAZA_PARTICIPANT& p : w.part)
        for (WAZA_MODEL_ENTRY& e : p.mdl) e.ply_id = 0, e.def = nullptr;
    const be<s32>* kinds = WAZGetMdlType(move);
    const u8* scene = app_wk.waza_tbl != nullptr ? app_wk.waza_tbl + 100 * size_t(move) : nullptr;
    const bool alternates = scene != nullptr && get_be16(scene + 94) != 0;
    for (int i = 0; i < w.player_num; i++) {
        const int id = w.players[i];
        const int kind = kinds != nullptr ? s32(kinds[i]) : 0;
        const int side = enemy_kind(kind) ? 1 - w.side : w.side;
        WAZA_PARTICIPANT& p = w.part[i];
        p.side = side;
        PLAYER_DEF* def = GetPLYIDToPlayerEntryTeam(id, side);
        if (def == nullptr) continue;
        const u32 flags = def->flags;
        if (alternates && def->body_mdl2 > 0 && def->body_mdl2 != def->body_mdl) MDLRegist(def->body_mdl2);
        if ((flags & PLYDEF_CORV_OFF) != 0) {
            klvMcbOpen(MCB_PLAYER + u32(id));
            MDLRegist(def->face_mdl[0]);
            klvMcbClose();
            if (!Replay_IsReplay()) swap_face(def->serial, def->face_tex);
        }
        const int partner = def->corv_ply_id;
        if (partner > 0 && (flags & PLYDEF_CORV_CHG) != 0) {
            PLAYER_DEF* fused = MatchSetting_GetIDToCorvalenPlyDef(side, id, partner);
            if (fused == nullptr) continue;
            klvMcbOpen(MCB_PLAYER + u32(partner));
            MDLRegist(fused->face_mdl[0]);
            klvMcbClose();
            if (Replay_IsReplay()) def->flags = def->flags & ~u32(PLYDEF_CORV_CHG);
            else if ((move != MOVE_FUSION_GROUP || i == 0) && def->serial > 0 && TEX_getFileLabel(def->serial) == def->face_tex)
                swap_face(def->serial, fused->face_tex);
            WAZA_MODEL_ENTRY& e = p.mdl[w.special != 0 ? 1 : 0];
            e.ply_id = fused->ply_id;
            e.def = fused;
        } else if (move == MOVE_FUSION_GROUP && (flags & PLYDEF_CORV_ON) != 0) {
            if (PLAYER_DEF* fused = MatchSetting_GetIDToCorvalenPlyDef(side, id, partner)) {
                p.mdl[0].ply_id = fused->ply_id;
                p.mdl[0].def = fused;
            }
        }
    }
}

// 3. The armed avatars of the slots that bring them, inside the move's load-cache block.
void regist_armed(s32 move) {
    WAZA_WORK& w = *g_pWaza;
    const be<s32>* kinds = WAZGetMdlType(move);
    for (int k = 0; k < WAZA_PLAYERS && kinds != nullptr; k++) {
        const int kind = s32(kinds[k]);
        if (kind < 5 || kind > 7 || w.players[k] <= 0) continue;
        const PLAYER_DEF* armed = nullptr;
        const PLAYER_DEF* head = nullptr;
        const PLAYER_DEF* on = GetPLYIDToPlayerEntryTeam(w.players[k], enemy_kind(kind) ? 1 - w.side : w.side);
        if (move == MOVE_FUSION_TRANCE && w.players[k] == 253 && on != nullptr && (on->flags & PLYDEF_CORV_ON) != 0) {
            head = GetPlayerDefMaster(382);
            armed = GetPlayerDefMaster(290);
        } else {
            const int a = GetArmedPlyID(w.players[k]);
            if (a <= 0) continue;
            head = armed = GetPlayerDefMaster(a);
        }
        if (head == nullptr || armed == nullptr) continue;
        MDLRegist(head->face_mdl[0]);
        if (PCHRDT* body = MDLGet(armed->body_mdl)) {
            body->flags = body->flags | KIND_ARMED_AVATAR;
            if (TEXDT* t = TEXGet(body->texset)) t->flags = t->flags & ~TEXDT_SHARED;
        }
        MDLRegist(armed->body_mdl);
    }
}

// 4. The previous scene's files go; the free band is the whole of its own block.
void drop_files() {
    WAZA_WORK& w = *g_pWaza;
    for (cFile*& f : w.cfile) {
        delete f;
        f = nullptr;
    }
    w.band_bottom = w.band;
}

// 5. The scene's files, read as they come; a label of 0 names no file.
u32 load_files(s32 move) {
    WAZA_WORK& w = *g_pWaza;
    const u8* k = WAZGetSceneKind(move);
    s32 label[WAZA_FILES] = {};
    if (k != nullptr) {
        label[WAZA_FILE_SCENE] = s32(get_be32(k + 4));
        const s32 lo = s32(get_be32(k + 164)), lo_aw = s32(get_be32(k + 168));
        label[WAZA_FILE_LAYOUT0] = w.awake && lo_aw > 0 ? lo_aw : lo;
        const s32 row = s32(get_be32(k + 196));
        if (row > 0 && row < app_wk.waza_sec_num[4]) label[WAZA_FILE_LAYOUT1] = s32(get_be32(app_wk.waza_sec[4] + 16 * size_t(row)));
        label[WAZA_FILE_SND] = s32(get_be32(k + 212));
        label[WAZA_FILE_FAIL] = s32(get_be32(k + 216));
        const s32 prj = s32(get_be32(k + 220)), tex = s32(get_be32(k + 224));
        if (prj > 0 && tex > 0) label[WAZA_FILE_EFF_PRJ] = prj, label[WAZA_FILE_EFF_TEX] = tex;
    }
    static const int order[WAZA_FILES] = {WAZA_FILE_SCENE, WAZA_FILE_LAYOUT0, WAZA_FILE_LAYOUT1, WAZA_FILE_SND,
                                          WAZA_FILE_FAIL, WAZA_FILE_EFF_PRJ, WAZA_FILE_EFF_TEX};
    u32 total = 0;
    w.layout[0].label = label[WAZA_FILE_LAYOUT0];
    w.layout[1].label = label[WAZA_FILE_LAYOUT1];
    for (int f : order) {
        if (label[f] <= 0) continue;
        w.cfile[f] = new cFile(1);
        w.cfile[f]->Load(label[f], true);
        total += w.cfile[f]->dataSize;
    }
    return total;
}

// 9. Each loaded file unpacked into a block of its own; a file without a block is left out.
u32 unpack_files() {
    WAZA_WORK& w = *g_pWaza;
    u32 total = 0;
    for (int f = 0; f < WAZA_FILES; f++) {
        w.file[f] = nullptr;
        w.file_size[f] = 0;
        cFile* c = w.cfile[f];
        if (c == nullptr) continue;
        const u32 size = klvUnpackGetSize(static_cast<u8*>(c->data), c->dataSize);
        void* dst = size > 0 && size <= 0x7FFFFFFFu ? WAZBlockAlloc(int(size)) : nullptr;
        if (dst == nullptr) {
            cprintf("WAZRegist: no block for file %d (0x%x bytes)\n", f, size);
            continue;
        }
        klvUnpack(static_cast<u8*>(c->data), static_cast<u8*>(dst), c->dataSize, size);
        w.file[f] = dst;
        w.file_size[f] = size;
        total += size;
    }
    // The layout archives are the scene's layouts 0 and 1.
    for (int i = 0; i < 2; i++) {
        w.layout[i].arc = w.file[WAZA_FILE_LAYOUT0 + i];
        w.layout[i].arc_size = w.file_size[WAZA_FILE_LAYOUT0 + i];
    }
    return total;
}

void wazRegistSub(s32 move) {
    WAZA_WORK& w = *g_pWaza;
    // 1.
    wait_room_queue();
    // 2.
    regist_participants(move);
    // 3.
    klvMcbOpen(MCB_MOVE + u32(move));
    regist_armed(move);
    // 4.
    drop_files();
    // 5.
    w.packed_total = load_files(move);
    // 6.
    if (w.awake || (app_wk.flag & APPF_WAZ_PREVIEW) != 0) TEXLoad(AWAKE_TEX_LABEL, AWAKE_TEX_SLOT);
    // 7.
    klvMcbClose();
    cprintf("WAZRegist move=%d packed=0x%x\n", int(move), w.packed_total);
    // 8.
    WAZBlockFree();
    // 9.
    w.unpacked_total = unpack_files();
    // 10.
    set_loaded(1);
}

// ---- The preload steps ----

void start_thread() {
    WAZA_WORK& w = *g_pWaza;
    set_loaded(0);
    w.thread.arg = &w.regist_id;
    if (!klvCreateThread(&w.thread)) app_err_prt("failed klvCreateThread");
    klvResumeThread(&w.thread);
}

bool mThreadStarted = false;

}  // namespace

WAZA_WORK* g_pWaza = nullptr;

namespace WAZA {
cTASK task;

void thDataLoad(void* arg) { wazRegistSub(*static_cast<s32*>(arg)); }
}  // namespace WAZA

namespace WAZA_REGIST {
cTASK mTask;
s32 mWaitTimer = 0;

void Task_Wait(int phase, void*) {
    if (phase == TASK_PHASE_START) mWaitTimer = WAIT_FRAMES;
    if (phase != TASK_PHASE_EXEC) return;
    if (mWaitTimer > 0 && --mWaitTimer > 0) return;
    if (NSClubroomMenu::ChildMenu_TexSyncIsLoaded() == 1) mTask.Pop(false);
}

// A registration that restarts while the previous thread still reads waits for it to end: one
// thread record, one load at a time.
void Task_Exec(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        klvwk.flag |= KLV_FLAG_MEM_TAIL;
        set_loaded(0);
        mThreadStarted = false;
    } else if (phase == TASK_PHASE_EXEC) {
        if (!mThreadStarted) {
            if (!klvIsFinishedThread(&g_pWaza->thread)) return;
            start_thread();
            mThreadStarted = true;
            return;
        }
        if (is_loaded()) mTask.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        klvwk.flag &= ~u32(KLV_FLAG_MEM_TAIL);
    }
}

void Task_LoadStream(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        WAZA::LoadStream(0);
    } else if (phase == TASK_PHASE_EXEC) {
        if (WAZA::StreamReady()) mTask.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        app_wk.flag = (app_wk.flag & ~u32(APPF_WAZ_REGIST)) | APPF_WAZ_LOADED;
        cprintf("WAZRegist move=%d registered stream=%d frame=%d\n", g_pWaza->regist_id, g_pWaza->stream_state,
                int(klvwk.frame_count));
    }
}
}  // namespace WAZA_REGIST

void WAZInit() {
    g_pWaza = static_cast<WAZA_WORK*>(MEMAlloc(sizeof(WAZA_WORK), 4, MEMAREA_GWORK, 22));
    if (g_pWaza == nullptr) app_err_prt("WAZInit: no work\n");
    std::memset(g_pWaza, 0, sizeof *g_pWaza);
    WAZA_WORK& w = *g_pWaza;
    w.thread.entry = WAZA::thDataLoad;
    w.thread.stack_size = 0x8000;
    w.thread.stack = MEMAlloc(0x8000, 64, MEMAREA_MEM1, 22);
    w.thread.priority = 31;
    if (w.thread.stack == nullptr) app_err_prt("WAZInit: no thread stack\n");
    WAZA::task.Create(8);
    WAZA_REGIST::mTask.Create(4);
    for (PRIM_SPR& s : w.prompt) {
        s.col = 0x80808080u;
        s.attr = 0x20E1u;
        s.layer = 0x1002;
    }
    // The free band's own block: a later load-cache open cannot overwrite unpacked scenes.
    w.band = static_cast<u8*>(MEMAlloc(WAZA_BAND_SIZE, 32, MEMAREA_MEM2, 22));
    if (w.band == nullptr) app_err_prt("WAZInit: no free band\n");
    w.band_bottom = w.band;
    w.band_top = w.band + WAZA_BAND_SIZE;
    for (WAZA_BLOCK& b : w.block) b = WAZA_BLOCK{};
}

void WAZMemCleanup() {
    if (g_pWaza == nullptr) return;
    for (WAZA_BLOCK& b : g_pWaza->block) b.kind = 0;
}

void* WAZBlockAlloc(int size) {
    if (g_pWaza == nullptr) return nullptr;
    WAZA_WORK& w = *g_pWaza;
    WAZA_BLOCK* b = nullptr;
    for (WAZA_BLOCK& k : w.block)
        if (k.kind == 0) {
            b = &k;
            break;
        }
    if (b == nullptr || size <= 0) return nullptr;
    const u32 n = u32(size);
    // A work-pool block needs a mark of its own to be given back; with the mark stack full it goes
    // elsewhere rather than popping another owner's mark later.
    if (s32(n) < gwork_rest() && app_wk.gwork_sp > 0) {
        gwork_push();
        b->p = static_cast<u8*>(MEMAlloc(n, 32, MEMAREA_GWORK, 22));
        if (b->p != nullptr) {
            b->kind = 2;
            return b->p;
        }
        gwork_pop();
    }
    // The band is tested with the size its block takes, so a block never reaches below its bottom.
    if (n <= 0xFFFFFFFFu - 31 && align32(n) <= u32(w.band_top - w.band_bottom)) {
        w.band_top -= align32(n);
        b->p = w.band_top;
        b->kind = 3;
        return b->p;
    }
    b->p = static_cast<u8*>(MEMAlloc(n, 32, MEMAREA_MEM1_2, 22));
    if (b->p == nullptr) return nullptr;
    b->kind = 1;
    return b->p;
}

void WAZBlockFree() {
    if (g_pWaza == nullptr) return;
    WAZA_WORK& w = *g_pWaza;
    for (WAZA_BLOCK& b : w.block) {
        if (b.kind == 1) MEMFree(b.p);
        else if (b.kind == 2) gwork_pop();
        b = WAZA_BLOCK{};
    }
    w.band_top = w.band + WAZA_BAND_SIZE;
}

void WAZMemAlloc() {}
void WAZMemFree() {}

void WAZRegistLip() {
    WAZA_WORK& w = *g_pWaza;
    WAZTermLip();
    // The track gets its own block: it is read for the whole match.
    cFile f(1);
    f.Load(LIP_LABEL, true);
    const u32 size = klvUnpackGetSize(static_cast<u8*>(f.data), f.dataSize);
    if (size == 0) return;
    w.lip_data = MEMAlloc(align32(size), 32, MEMAREA_GWORK, 9);
    if (w.lip_data == nullptr) app_err_prt("WAZRegistLip: no block for 0x%x bytes\n", size);
    klvUnpack(static_cast<u8*>(f.data), static_cast<u8*>(w.lip_data), f.dataSize, align32(size));
    w.lip_anm = klvAnmCreateSndAnm2(w.lip_data, lip_cb_snd_anim, nullptr);
    w.lip_frame = 0.0f;
    w.lip_value = 0;
    w.lip_frames = w.lip_anm != nullptr ? s32(static_cast<nw4r::snd::detail::AnimSoundImpl*>(w.lip_anm)->GetFrameSize()) : 0;
}

void WAZTermLip() {
    if (g_pWaza == nullptr) return;
    WAZA_WORK& w = *g_pWaza;
    if (w.lip_anm != nullptr) klvAnmDestroySndAnm2(w.lip_anm);
    w.lip_anm = nullptr;
    w.lip_frames = 0;
    // The block belongs to the work pool and goes with the program.
    w.lip_data = nullptr;
}

void WAZSetPlayerList(int* players) {
    WAZA_WORK& w = *g_pWaza;
    if (players == w.players) return;
    w.player_num = 0;
    std::memset(w.players, 0, sizeof w.players);
    if (players == nullptr) return;
    for (int i = 0; i < WAZA_PLAYERS && players[i] != 0; i++) w.players[w.player_num++] = players[i];
}

void WAZRegist(long move, int side, bool awake, int* players) {
    WAZA_WORK& w = *g_pWaza;
    // 1.
    w.regist_id = s32(move);
    w.side = side;
    w.awake = awake ? 1 : 0;
    w.special = move == MOVE_SPECIAL_FUSION ? 1 : move == MOVE_KEEPER_DEFAULT ? 2 : 0;
    w.awake_def = app_wk.waza_sec[7] != nullptr && move >= 0 && move < app_wk.waza_sec_num[7]
                      ? app_wk.waza_sec[7] + 18 * size_t(move)
                      : nullptr;
    // 2.
    WAZSetPlayerList(players);
    // 3.
    if (move == MOVE_FUSION_GROUP) {
        for (int k = 1; k <= 2 && k < w.player_num; k++) {
            PLAYER_DEF* d = GetPLYIDToPlayerEntryTeam(w.players[k], side);
            if (d == nullptr || (d->flags & PLYDEF_CORV_ON) != 0) continue;
            int partner = 0;
            for (int slot : {1, 0})
                if (partner <= 0) partner = GetCorvalenPlyID(w.players[k], slot);
            if (partner <= 0) continue;
            d->corv_ply_id = s16(partner);
            d->flags = d->flags | PLYDEF_CORV_CHG;
        }
    }
    // 4.
    app_wk.flag = (app_wk.flag | APPF_WAZ_REGIST) & ~APPF_WAZ_LOADED;
    set_loaded(0);
    w.stream_state = 0;
    // 5.
    WAZA_REGIST::mTask.Clear();
    WAZA_REGIST::mTask.Push(WAZA_REGIST::Task_LoadStream, nullptr);
    WAZA_REGIST::mTask.Push(WAZA_REGIST::Task_Exec, nullptr);
    WAZA_REGIST::mTask.Push(WAZA_REGIST::Task_Wait, nullptr);
}

void WAZRegistExec() {
    if (g_pWaza != nullptr) WAZA_REGIST::mTask.Update();
}

void WAZSetFailmode(bool fail) {
    if (g_pWaza != nullptr) g_pWaza->failmode = fail ? 1 : 0;
}

