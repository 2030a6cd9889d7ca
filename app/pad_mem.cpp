// Wii Remote memory task. Every transfer goes straight to the platform; its callback only stores
// the result. Transient failures are tried three times; a written record is read back and compared
// with what was written, and written again at most three times in all.
#include "app/pad_mem.h"
#include <cstring>
#include <initializer_list>
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "platform/endian.h"
#include "platform/wpad/wpad.h"
#include "ui/SprAnim.h"

namespace {
// With a non-zero start, a zero-filled buffer fails PADMEM_IsValid: its computed sum is this seed,
// while its stored sum is 0.
constexpr u32 kSeedSum = 0x4B4C5631;
constexpr u32 kSeedMix = 0x534F4343;
constexpr s32 kShowTime = 1920;
// Bounds two separate counters: tries of a single call in result(), and whole write rounds in
// Task_Save.
constexpr u32 kAttempts = 3;
// Must differ from any result the platform can report, or a finished call would look outstanding.
constexpr s32 kPending = 1;
// The title the platform stores with the data.
const u16 RimoconDataTitle[] = {u'F', u'o', u'o', u't', u'b', u'a', u'l', u'l', u' ', u'C', u'l', u'u', u'b', 0};
}  // namespace

// The first 8 bytes given are skipped. Since mix folds in the running sum after each byte, it
// depends on order: bytes 1, 2 and 2, 1 give the same sum but a different mix.
void cal_csum(const u8* data, int length, u32 out[2]) {
    u32 sum = kSeedSum, mix = kSeedMix;
    for (int i = 8; i < length; i++) {
        sum += data[i];
        mix ^= sum;
    }
    out[0] = sum;
    out[1] = mix;
}

// Turns a member slot into its index in the packed player list, or -1 for an empty or out-of-range
// slot. With ids 7, 0, 9 slot 2 maps to entry 1. The count must match the way PADMEM_PackTeam
// advances its entry.
int RIM_PlayerEntry(const RIM_TEAM& team, int k) {
    auto id = [&](int i) { return get_be32(team.head + 16 + 20 * i); };
    if (k < 0 || k >= 16 || id(k) == 0) return -1;
    int n = 0;
    for (int i = 0; i < k; i++) n += id(i) != 0;
    return n;
}

void PADMEM_PackTeam(SAVEDATA_RIM* rim, const SAVEDATA_USR& usr, const SV_TEAM_INFO& team) {
    RIM_TEAM& rt = *reinterpret_cast<RIM_TEAM*>(rim->team);
    // Clearing first gives skipped players and missing bonds a value of 0, and leaves the last
    // byte of the name zero as its terminator.
    std::memset(static_cast<void*>(&rt), 0, sizeof rt);
    std::memcpy(rt.team_name, usr.team_name, sizeof rt.team_name - 1);
    std::memcpy(rt.head, &team, sizeof rt.head);
    rt.emblem = s16(usr.emblem);
    std::memcpy(rt.item, usr.item, sizeof rt.item);
    // an id outside the player table has no record and no bonds, but keeps its entry
    auto member = [&](int k) -> int {
        const u32 p = team.member[k].player;
        return p < SAVEDATA_PLAYERS ? int(p) : 0;
    };
    int entry = 0;
    for (int i = 0; i < 16; i++) {
        if (team.member[i].player == 0u) continue;
        // The entry is taken before the id is range-checked, so a member outside the player table
        // still uses up a zeroed one and later entries stay in step with RIM_PlayerEntry.
        RIM_PLAYER& rp = rt.player[entry++];
        const int p = member(i);
        if (p == 0) continue;
        std::memcpy(&rp, &usr.player[p], RIM_PLAYER_SAVE_BYTES);
        for (int m = 0; m < 17; m++) rp.waza[m] = s16(usr.wazaset[p][m]);
        for (int j = 0; j < 16; j++) {
            const int q = member(j);
            if (j == i || q == 0) continue;
            // Bonds are indexed by member slot on both axes, not by packed entry, and only the low
            // byte of the level is kept.
            rt.kizuna[i][j] = s8(u16(usr.kizuna[Savedata_getPlayeData_KizunaIndex(p, q)].level) & 0xFF);
        }
    }
}

// Call this last, after the record is complete. Starting at rim + 8 and skipping 8 more, the sums
// cover the record from byte 16 on, so a later change there makes it invalid.
void PADMEM_SetCheck(SAVEDATA_RIM* rim) {
    u32 w[2];
    cal_csum(reinterpret_cast<const u8*>(rim) + 8, int(SAVEDATA_RIM_SIZE - 8), w);
    rim->sum = w[0];
    rim->mix = w[1];
}

// The version is only compared on request: loading asks for it, while the check after a save
// relies on the sums alone.
bool PADMEM_IsValid(const SAVEDATA_RIM* rim, bool needVersion) {
    u32 w[2];
    cal_csum(reinterpret_cast<const u8*>(rim) + 8, int(SAVEDATA_RIM_SIZE - 8), w);
    if (rim->sum != w[0] || rim->mix != w[1]) return false;
    return !needVersion || rim->version == SAVEDATA_RIM_VERSION;
}

namespace PADMEMTASK {

// Null while the service is not running. W() dereferences it unchecked, so the public functions
// test it before they touch anything.
WORK* mpPadMemWork = nullptr;

namespace {

WORK& W() { return *mpPadMemWork; }

// The popup is borrowed from pop[], which keeps ownership. Opening it also restarts the wait that
// shown() counts down.
void show(int popup, int cursor = 0, u16 options = 0) {
    W().popup = W().pop[popup];
    W().popup->open(cursor, options);
    W().wait = kShowTime;
}

void end_state() { W().task->Pop(false); }

// Replaces the current step: it is popped before the next is pushed, so a finished step isn't left
// underneath.
void go(TASK_STEP next) {
    W().task->Pop(true);
    W().task->Push(next, nullptr);
}

// Each call takes one frame step off the wait, so a step should call it once per update. It keeps
// returning true until show() sets the wait again.
bool shown() {
    if (W().wait > 0) W().wait -= klvwk.frame_step;
    return W().wait <= 0;
}

// The mask keeps the index within the four controller slots. An abort request counts the same as a
// lost remote.
bool remote_gone() { return app_wk.user_contype[W().channel & 3] < 0 || (W().flags & PF_ABORT); }

// Issues a read or write; a refused call completes with its own result.
void issue(bool write, void* buf, int chan) {
    WPADSetGameTitleUtf16(RimoconDataTitle);
    // Set before the call, so that a callback arriving before the call returns isn't overwritten
    // with kPending.
    W().cb_result = kPending;
    s32 r = write ? WPADWriteGameData(chan, buf, W().length, 0, PadMemCallBack)
                  : WPADReadGameData(chan, buf, W().length, 0, PadMemCallBack);
    // A refused call may bring no callback, so its error is stored here for result() to pick up
    // instead of waiting on.
    if (r != WPAD_ERR_NONE) W().cb_result = r;
}

// The result of the outstanding call once it is there: kPending while waiting, and transient
// failures retried (false with *r kept kPending) until the third attempt.
bool result(bool write, void* buf, int chan, s32* r) {
    *r = W().cb_result;
    if (*r == kPending) return false;
    // The caller zeroes retry before its first issue. The first and second transient failures
    // raise it to 1 and 2 and issue again; the third raises it to 3 and hands the error to the
    // caller.
    if ((*r == WPAD_ERR_BUSY || *r == WPAD_ERR_TRANSFER) && ++W().retry < kAttempts) {
        issue(write, buf, chan);
        return false;
    }
    return true;
}

// Allocated on first use and then reused, so repeated calls within a step, retries included, get
// the same buffer until release_readback.
void* readback() {
    if (!W().readback) W().readback = MEMAlloc(SAVEDATA_RIM_SIZE, 32, MEMAREA_GWORK, 0x1F);
    return W().readback;
}

void release_readback() {
    if (W().readback) MEMFree(W().readback);
    W().readback = nullptr;
}

cPopup* make(int items, int layer) {
    cPopup* p = new cPopup;
    p->alloc(items, layer);
    return p;
}

// Shared body of the message popups: any non-zero answer ends the step. Dropping the popup pointer
// at the end stops Padmemtask_Exec from drawing it.
void decision_ends(int phase, int popup) {
    if (phase == TASK_PHASE_START) show(popup);
    else if (phase == TASK_PHASE_EXEC && W().popup->exec(0) != 0) end_state();
    else if (phase == TASK_PHASE_END) W().popup = nullptr;
}

}  // namespace

void PadMemCallBack(s32, s32 result) {
    // The channel is ignored because one transfer runs at a time. The null test covers a callback
    // that arrives after Term.
    if (mpPadMemWork) mpPadMemWork->cb_result = result;
}

void Init() {
    mpPadMemWork = static_cast<WORK*>(MEMAlloc(sizeof(WORK), 8, MEMAREA_GWORK, 0x1F));
    // The zero fill matters: a null readback means not allocated, and a null popup means there is
    // nothing to draw.
    std::memset(mpPadMemWork, 0, sizeof(WORK));
    W().task = new cTASK;
    W().task->Create(8);
    cPopup** p = W().pop;
    for (int i : {POP_CHECKING, POP_LOADING}) {
        p[i] = make(3, 0x1018);
        p[i]->add_item(0, 714, 0);
        p[i]->add_item(0, 712, 0);
        p[i]->add_item(0, 713, 0);
    }
    p[POP_WRITING] = make(3, 0x1018);
    p[POP_WRITING]->add_item(0, 715, 0);
    p[POP_WRITING]->add_item(0, 712, 0);
    p[POP_WRITING]->add_item(0, 713, 0);
    // Moves the saving ball along with the popup, 24 left of the first line and 8 below its y.
    // Task_Save starts the ball at a fixed place before the first draw.
    p[POP_WRITING]->set_drawcb([](cPopup*, POPUP_ITEM*, int line, int x, int y, int, int) {
        if (line == 0) SavingInfo_SetOffsetBall(x - 24, y + 8, 0x1018);
    });
    p[POP_SAVECONF] = make(4, 0x1011);
    p[POP_SAVECONF]->add_item(0, 716, 0);
    p[POP_SAVECONF]->add_item(0, 717, 0);
    p[POP_SAVECONF]->add_item(1, 2528, 1);
    p[POP_SAVECONF]->add_item(2, 2529, 1);
    p[POP_OVERCONF] = make(4, 0x1011);
    p[POP_OVERCONF]->add_item(0, 718, 0);
    p[POP_OVERCONF]->add_item(0, 719, 0);
    p[POP_OVERCONF]->add_item(1, 2528, 1);
    p[POP_OVERCONF]->add_item(2, 2529, 1);
    p[POP_COMMERR] = make(3, 0x1011);
    p[POP_COMMERR]->add_item(0, 720, 0);
    p[POP_COMMERR]->add_item(0, 721, 0);
    p[POP_COMMERR]->add_item(3, 65, 1);
    p[POP_SPARE] = make(2, 0x1011);
    p[POP_SPARE]->add_item(0, 722, 0);
    p[POP_SPARE]->add_item(3, 65, 1);
    p[POP_NOREMOTE] = make(3, 0x1011);
    p[POP_NOREMOTE]->add_item(0, 723, 0);
    p[POP_NOREMOTE]->add_item(0, 724, 0);
    p[POP_NOREMOTE]->add_item(3, 65, 1);
    p[POP_SAVED] = make(2, 0x1011);
    p[POP_SAVED]->add_item(0, 725, 0);
    p[POP_SAVED]->add_item(3, 65, 1);
    W().flags = PF_ALIVE;
}

void Term() {
    if (!mpPadMemWork) return;
    release_readback();
    if (W().task) {
        // The entry array is reached through the task, so it goes first. The work block, which
        // holds the pointers to the task and popups, is freed last.
        MEMFree(W().task->entries);
        delete W().task;
    }
    for (cPopup* p : W().pop) delete p;
    MEMFree(mpPadMemWork);
    mpPadMemWork = nullptr;
}

void Task_DataCheck(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        show(POP_CHECKING);
        W().flags |= PF_ACCESS;
        W().step = 0;
    } else if (phase == TASK_PHASE_EXEC) {
        // The read waits until the popup has been up for its minimum time. It then falls into
        // result() in the same update, so a call refused with a lasting error is handled at once.
        if (W().step == 0) {
            if (!shown()) return;
            W().retry = 0;
            issue(false, readback(), W().channel);
            W().step = 1;
        }
        s32 r;
        if (!result(false, readback(), W().channel, &r)) return;
        // The result code alone picks the next question; the bytes read are not looked at. Success
        // and not found lead to the plain save question, WPAD_ERR_BADVALUE to the overwrite one.
        if (r == WPAD_ERR_NONE || r == WPAD_ERR_NOT_FOUND) go(Task_SaveConfirm);
        else if (r == WPAD_ERR_BADVALUE) go(Task_OverWriteConfirm);
        else if (r == WPAD_ERR_NO_CONTROLLER) go(Task_ConnectErr);
        else if (r == WPAD_ERR_BUSY || r == WPAD_ERR_TRANSFER) go(Task_DestroyErr);
    } else if (phase == TASK_PHASE_END) {
        W().flags &= u16(~PF_ACCESS);
        release_readback();
        W().popup = nullptr;
    }
}

namespace {
// Shared body of both questions. Starting one clears an earlier abort, so only a request made from
// then on cancels it.
void confirm(int phase, int popup) {
    if (phase == TASK_PHASE_START) {
        show(popup, 0, 0);
        W().flags &= u16(~PF_ABORT);
    } else if (phase == TASK_PHASE_EXEC) {
        // Checked ahead of the popup input, so that an answer given as the remote drops out can't
        // start a write.
        if (remote_gone()) {
            SNDSeSysCANCEL(-1);
            end_state();
            return;
        }
        int d = W().popup->exec(0);
        if (d == 0) return;
        // Only result 1 on item id 1 goes on to write; other non-zero answers end without touching
        // the remote.
        if (d == 1 && W().popup->nDecideId == 1) go(Task_Save);
        else end_state();
    } else if (phase == TASK_PHASE_END) {
        W().popup = nullptr;
    }
}
}  // namespace

void Task_SaveConfirm(int phase, void*) { confirm(phase, POP_SAVECONF); }
void Task_OverWriteConfirm(int phase, void*) { confirm(phase, POP_OVERCONF); }

// Runs write, wait, read back and wait as steps 0 to 3. A record that doesn't come back right
// returns to step 0 for another round; writes counts those rounds, while retry counts transient
// failures within one call.
void Task_Save(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        show(POP_WRITING, 0, 0x400);
        SavingInfo_StartBall(852, 0, 0x1018, false);
        W().flags &= u16(~PF_ABORT);
        W().flags |= PF_ACCESS;
        W().step = 0;
        W().writes = 0;
        return;
    }
    if (phase == TASK_PHASE_END) {
        SavingInfo_StopBall();
        W().flags &= u16(~PF_ACCESS);
        release_readback();
        W().popup = nullptr;
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    if (W().flags & PF_ABORT) {
        go(Task_ConnectErr);
        return;
    }
    if (!shown()) return;
    s32 r;
    switch (W().step) {
    case 0:  // write
        // Three rounds are allowed: the fourth arrival here finds writes at 3 and gives up.
        if (W().writes >= kAttempts) {
            go(Task_DestroyErr);  // it never read back as written
            return;
        }
        W().writes++;
        W().retry = 0;
        issue(true, W().data, W().channel);
        W().step = 1;
        [[fallthrough]];
    case 1:
        if (!result(true, W().data, W().channel, &r)) return;
        if (r == WPAD_ERR_NONE) W().step = 2;
        else if (r == WPAD_ERR_NO_CONTROLLER) go(Task_ConnectErr);
        else if (r == WPAD_ERR_BUSY || r == WPAD_ERR_TRANSFER) go(Task_DestroyErr);
        else W().step = 0;
        return;
    case 2:  // read back
        W().retry = 0;
        // Clears what the previous round read, so stale bytes can't pass the comparison below.
        std::memset(readback(), 0, SAVEDATA_RIM_SIZE);
        issue(false, readback(), W().channel);
        W().step = 3;
        [[fallthrough]];
    case 3:
        if (!result(false, readback(), W().channel, &r)) return;
        if (r == WPAD_ERR_NONE) {
            // the record must read back as written, not just be consistent in itself
            bool same = std::memcmp(readback(), W().data, W().length) == 0;
            // The version isn't required here, since the bytes already match what was handed in.
            if (same && PADMEM_IsValid(static_cast<const SAVEDATA_RIM*>(readback()), false)) go(Task_SaveComplete);
            else W().step = 0;
        } else if (r == WPAD_ERR_BADVALUE || r == WPAD_ERR_NOT_FOUND) {
            W().step = 0;
        } else if (r == WPAD_ERR_NO_CONTROLLER) {
            go(Task_ConnectErr);
        } else if (r == WPAD_ERR_BUSY || r == WPAD_ERR_TRANSFER) {
            go(Task_DestroyErr);
        }
        return;
    }
}

// Reads the channels one after another into consecutive records, so channel 2 lands at 2 *
// SAVEDATA_RIM_SIZE in the caller's buffer, which needs room for four.
void Task_LoadAll(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        show(POP_LOADING);
        W().flags |= PF_ACCESS;
        W().channel = 0;
        W().step = 0;
    } else if (phase == TASK_PHASE_EXEC) {
        if (!shown()) return;
        // Looping lets skipped and finished channels pass within one update; the function leaves
        // only while a transfer is pending or when the step ends.
        for (;;) {
            if (W().channel > 3 || (W().flags & PF_ABORT)) {
                end_state();
                return;
            }
            int ch = W().channel;
            u8* dst = static_cast<u8*>(W().data) + ch * SAVEDATA_RIM_SIZE;
            if (W().step == 0) {
                s32 kind = app_wk.user_contype[ch];
                if (kind < 0 || kind == 3) {
                    W().channel++;
                    continue;
                }
                W().retry = 0;
                issue(false, dst, ch);
                W().step = 1;
            }
            s32 r;
            if (!result(false, dst, ch, &r)) return;
            // A failed or invalid read shows no error: the channel's bit just stays clear. Good
            // records on channels 0 and 2 set bits 0x1 and 0x4, so callers should go by the bits,
            // not the buffer.
            if (r == WPAD_ERR_NONE && PADMEM_IsValid(reinterpret_cast<const SAVEDATA_RIM*>(dst), true))
                W().flags |= u16(1u << ch);
            W().channel++;
            W().step = 0;
        }
    } else if (phase == TASK_PHASE_END) {
        W().flags &= u16(~PF_ACCESS);
        W().popup = nullptr;
    }
}

void Task_DestroyErr(int phase, void*) { decision_ends(phase, POP_COMMERR); }
void Task_ConnectErr(int phase, void*) { decision_ends(phase, POP_NOREMOTE); }
void Task_SaveComplete(int phase, void*) { decision_ends(phase, POP_SAVED); }

}  // namespace PADMEMTASK

using namespace PADMEMTASK;

void Padmemtask_Init() { PADMEMTASK::Init(); }
void Padmemtask_Term() { PADMEMTASK::Term(); }

// Only the pointer is kept, so the record must stay alive and unchanged until Padmemtask_Exec
// returns 0. length must not exceed SAVEDATA_RIM_SIZE, the size of the buffer it is read back
// into. Any step still queued is dropped.
void Padmemtask_StartSave(long channel, void* record, u16 length) {
    if (!mpPadMemWork) return;
    W().channel = s32(channel & 3);
    W().data = record;
    W().length = length;
    W().flags &= u16(~(PF_ABORT | PF_ACCESS));
    W().task->Clear();
    W().task->Push(Task_DataCheck, nullptr);
}

void Padmemtask_StartLoadAll(void* records) {
    if (!mpPadMemWork) return;
    W().channel = 0;
    W().data = records;
    W().length = SAVEDATA_RIM_SIZE;
    // The low byte holds the per-channel results of the previous load, which would otherwise show
    // up as found records in this one.
    W().flags &= u16(~(0x00FF | PF_ACCESS | PF_ABORT));
    W().task->Clear();
    W().task->Push(Task_LoadAll, nullptr);
}

// Call once per frame; it returns 0 when no step is left. The popup is tested after the update
// because a step that ends clears it.
int Padmemtask_Exec() {
    if (!mpPadMemWork || W().task->IsEmpty()) return 0;
    W().task->Update();
    if (W().popup) W().popup->draw();
    return 1;
}

// Only raises the flag; the running step acts on it in a later update, if it checks for it.
void Padmemtask_Abort() {
    if (mpPadMemWork) W().flags |= PF_ABORT;
}

int Padmemtask_GetExistResult() { return mpPadMemWork ? W().flags & PF_EXIST : 0; }
int Padmemtask_IsAccess() { return mpPadMemWork && (W().flags & PF_ACCESS) ? 1 : 0; }
