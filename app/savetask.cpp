// Save task: checks, loads, creates, repairs and writes the save file and its banner, one flash
// job at a time, with its popups; holds resets off while it writes.
#include "app/savetask.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>
#include <utility>
#include "app/debug.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "library/klv_file.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "library/wii_flash.h"
#include "library/wii_reset.h"
#include "platform/nand/nand.h"
#include "ui/MenuCsrPointer.h"
#include "ui/SprAnim.h"

const char* const g_SaveFileName = "savedata.bin";
const char* const g_BannerFileName = "banner.bin";
bool g_bFindRondalesFolder = false;
bool g_bFindTorvaneFolder = false;

namespace {
const char RondalesFolder[] = "41424344";
const char TorvaneFolder[] = "45464748";
constexpr u32 kBannerSize = 0xF0A0;
constexpr s32 kCheckWait = 2880;
constexpr s32 kHoldOff = 1920;
constexpr int kLayer = 0x1018;
constexpr u32 kNoCount = 0xFFFFFFFFu;  // the load's byte count when the read itself failed
// The banner's UTF-16 title and tag line.
const u16 BannerTitle[] = {u'F', u'o', u'o', u't', u'b', u'a', u'l', u'l', u' ', u'C', u'l', u'u', u'b', 0};
const u16 BannerComment[] = {u'S', u'a', u'v', u'e', u' ', u'd', u'a', u't', u'a', 0};
}  // namespace

namespace SAVETASK {

WORK* mpSaveWork = nullptr;

namespace {

WORK& W() { return *mpSaveWork; }
cTASK* T() { return mpSaveWork->task; }

int found_mask() { return (g_bFindRondalesFolder ? 1 : 0) | (g_bFindTorvaneFolder ? 2 : 0); }

void hold_off() {
    if (W().flags & SF_HOLDOFF) return;
    wiiResetEnable(false);
    W().flags |= SF_HOLDOFF;
    app_wk.flag &= ~0x04000000u;
    W().holdoff = kHoldOff;
}

void allow_resets() {
    wiiResetEnable(true);
    W().flags &= u16(~SF_HOLDOFF);
    app_wk.flag |= 0x04000000u;
}

// Makes a popup current and opens it, with the help bar for its choices.
void show(cPopup* p, int cursor = 0, u16 options = 0, bool help = true) {
    W().popup = p;
    if (p) p->open(cursor, options);
    W().help = u8(help && p != nullptr);
    if (W().help) HelpBar_Start(p->get_selectnum_to_helpid());
    for (int i = 0; i < POP_NUM; i++)
        if (W().pop[i] == p) cprintf("savetask: popup %d\n", i);
}

// The popup goes, and the help bar started for it slides out.
void hide() {
    W().popup = nullptr;
    if (W().help) HelpBar_Hide();
    W().help = 0;
}

// The answer to a popup, in the trace.
int answer(cPopup* p) {
    int id = p->nDecideId;
    cprintf("savetask: answer %d\n", id);
    return id;
}

void release_pause() {
    if (!(W().flags & SF_PAUSE)) return;
    klvwk.pause_a &= u16(~0x1000);
    W().flags &= u16(~SF_PAUSE);
}

// Empties the stack without the states' end phases: what they hold is let go here, the saving
// flag of Task_LoopSub among it (or a program change would wait for a save that no longer runs).
// Whatever is started next is no boot check unless Savetask_MainTask_1st says so again: a first-save
// program left with its check open would otherwise turn a later save's error into the boot's
// play-without-saving.
void clear_stack() {
    T()->Clear();
    release_pause();
    W().popup = nullptr;
    W().flags &= u16(~(SF_POPUP_INPUT | SF_SAVING | SF_BOOT));
}

// Play without saving: a fresh image with one user in memory, and the flash is never written.
void play_without_saving() {
    app_wk.flag |= 0x8000;
    Savedata_InitSavedata();
    Savedata_InitUsrData(nullptr, 0);
    W().flags |= SF_NOSAVE;
}

// Starts a job: a request the machine refuses (the flash library did not start) fails at once.
void job(bool accepted) {
    if (!accepted) {
        W().cb_result = FLASH_RESULT_ERROR;
        W().cb_count = 1;
    }
}

void prepare_job() { W().cb_count = 0; }
bool job_done() { return W().cb_count != 0; }

// Ends the running state: pops it and pushes the successors in the order they run.
void next(std::initializer_list<std::pair<TASK_STEP, void*>> run) {
    if (run.size() == 0) {
        T()->Pop(false);
        return;
    }
    T()->Pop(true);
    for (auto it = run.end(); it != run.begin();) {
        --it;
        T()->Push(it->first, it->second);
    }
}

std::pair<TASK_STEP, void*> st(TASK_STEP s, void* w = nullptr) { return {s, w}; }
std::pair<TASK_STEP, void*> helpwait() { return {Task_HelpBar_WaitHide, mpSaveWork->task}; }
std::pair<TASK_STEP, void*> error(int message) {
    mpSaveWork->err_msg = message;
    return {Task_Error, reinterpret_cast<void*>(intptr_t(message))};
}
// Ends the running state with an error popup: a screen faded out (a save between two scenes) fades
// in first, so that the popup is seen.
void fail(int message) {
    if (app_wk.fade_mode == 0) {
        next({error(message)});
        return;
    }
    app_wk.fadein_frames = 60;
    next({st(Task_FadeIn, T()), error(message)});
}
std::pair<TASK_STEP, void*> ask(int popup) { return {Task_AskContinue, reinterpret_cast<void*>(intptr_t(popup))}; }

bool first_save_program() { return cur_maph == 0 && cur_mapl == 2; }

cPopup* make_popup(int items, int layer) {
    cPopup* p = new cPopup;
    p->alloc(items, layer);
    return p;
}

// The banner picture (192x64) and icon (48x48) in RGB5A3: a field-green band with white lines.
void fill_picture(u8* dst, int w, int h, bool icon) {
    for (int ty = 0; ty < h / 4; ty++)
        for (int tx = 0; tx < w / 4; tx++)
            for (int py = 0; py < 4; py++)
                for (int px = 0; px < 4; px++) {
                    int x = tx * 4 + px, y = ty * 4 + py;
                    bool line = (icon ? (x == w / 2 || y == 4 || y == h - 5) : (y == h / 2 || x == w / 2));
                    u16 c = line ? 0xFFFF : u16(0x8000 | (4 << 10) | ((18 + (y * 8 / h)) << 5) | 6);
                    size_t o = size_t(((ty * (w / 4) + tx) * 16 + py * 4 + px) * 2);
                    dst[o] = u8(c >> 8);
                    dst[o + 1] = u8(c);
                }
}

void build_banner(u8* b) {
    std::memset(b, 0, kBannerSize);
    NANDInitBanner(b, 0x11, BannerTitle, BannerComment);
    b[9] &= 0xFC;  // only the first icon is shown
    fill_picture(b + 0xA0, 192, 64, false);
    fill_picture(b + 0x60A0, 48, 48, true);
}

}  // namespace

void callback(long result) {
    mpSaveWork->cb_result = s32(result);
    mpSaveWork->cb_count++;
}

void* cb_MemGet(u32 size) {
    WORK& w = W();
    size = (size + 31) & ~31u;
    if (w.lend_num >= 4) app_err_prt("Buffer Over SaveMemAlloc List");
    LEND* e = nullptr;
    for (auto& l : w.lend)
        if (l.kind == 0) {
            e = &l;
            break;
        }
    if (w.lend_space > size && klvsys.mcb_buf && klvsys.mcb_buf_size >= 0x300000) {
        w.lend_space -= size;
        e->buffer = klvsys.mcb_buf + w.lend_space;
        e->kind = 2;
        klvsys.mcb_last_id = 0;  // the load cache's block is being overwritten: it must read it again
    } else {
        e->buffer = MEMAlloc(size, -32, MEMAREA_MEM2_1, 0x1F);
        e->kind = 1;
    }
    w.lend_num++;
    return e->buffer;
}

void cb_MemFree(void* p) {
    WORK& w = W();
    if (w.lend_num <= 0) app_err_prt("Buffer Empty SaveMemAlloc List");
    for (auto& l : w.lend)
        if (l.kind != 0 && l.buffer == p) {
            if (l.kind == 1) MEMFree(p);
            l.kind = 0;
            l.buffer = nullptr;
            if (--w.lend_num == 0) w.lend_space = 0x300000;
            return;
        }
    app_err_prt("NoEntry Buffer SaveMemAlloc List");
}

void Init() {
    mpSaveWork = static_cast<WORK*>(MEMAlloc(sizeof(WORK), 8, MEMAREA_GWORK, 0x1F));
    if (!mpSaveWork) app_err_prt("FAILED savetask:%d Lines", __LINE__);
    std::memset(mpSaveWork, 0, sizeof(WORK));
    WORK& w = W();
    w.task = new cTASK;
    w.task->Create(8);
    w.lend_space = 0x300000;
    bool wide = klvwk.wide != 0;
    cPopup** p = w.pop;
    p[POP_CREATING] = make_popup(1, kLayer);
    p[POP_CREATING]->add_item(0, 694, 0);
    p[POP_ASKCREATE] = make_popup(4, kLayer);
    char joined[POPUP_TEXT_SIZE];  // one line of two messages
    std::snprintf(joined, sizeof joined, "%s%s", MESSGet(1, 686), MESSGet(1, 687));
    p[POP_ASKCREATE]->add_item(0, joined, 0);
    p[POP_ASKCREATE]->add_item(0, 688, 0);
    p[POP_ASKCREATE]->add_item(1, 2528, 1);
    p[POP_ASKCREATE]->add_item(2, 2529, 1);
    if (!wide) p[POP_ASKCREATE]->zoom_window_width(90, 100);
    p[POP_CONTINUE] = make_popup(6, kLayer);
    for (int m = 689; m <= 692; m++) p[POP_CONTINUE]->add_item(0, m, 0);
    p[POP_CONTINUE]->add_item(6, 2528, 1);
    p[POP_CONTINUE]->add_item(7, 2529, 1);
    p[POP_NOBLOCKS] = make_popup(6, kLayer);
    for (int m = 701; m <= 704; m++) p[POP_NOBLOCKS]->add_item(0, m, 0);
    p[POP_NOBLOCKS]->add_item(3, 695, 1);
    p[POP_NOBLOCKS]->add_item(5, 698, 1);
    p[POP_NOFILES] = make_popup(5, kLayer);
    for (int m = 705; m <= 707; m++) p[POP_NOFILES]->add_item(0, m, 0);
    p[POP_NOFILES]->add_item(3, 695, 1);
    p[POP_NOFILES]->add_item(5, 698, 1);
    p[POP_CHECKFAIL] = make_popup(3, kLayer);
    p[POP_CHECKFAIL]->add_item(0, 708, 0);
    p[POP_CHECKFAIL]->add_item(0, 709, 0);
    p[POP_CHECKFAIL]->add_item(1, 65, 1);
    p[POP_DELETING] = make_popup(1, kLayer);
    p[POP_DELETING]->add_item(0, 699, 0);
    p[POP_CHECKING] = make_popup(1, kLayer);
    p[POP_CHECKING]->add_item(0, 693, 0);
    p[POP_BROKEN] = make_popup(4, kLayer);
    p[POP_BROKEN]->add_item(0, 708, 0);
    p[POP_BROKEN]->add_item(0, 709, 0);
    p[POP_BROKEN]->add_item(3, 696, 1);
    p[POP_BROKEN]->add_item(8, 697, 1);
    p[POP_ERROR] = make_popup(3, kLayer);
    p[POP_ERROR]->add_item(0, 686, 0);
    p[POP_ERROR]->add_item(0, "\x81\x40", 0);
    p[POP_ERROR]->add_item(7, 65, 1);
    if (!wide) p[POP_ERROR]->zoom_window_width(90, 100);
    Flash_MemGet = cb_MemGet;
    Flash_MemFree = cb_MemFree;
    w.flags = SF_RUN;
}

bool IsSaving() { return mpSaveWork && (mpSaveWork->flags & SF_SAVING); }

int Exec() {
    if (!mpSaveWork) return 0;
    WORK& w = W();
    w.exec_frame = klvwk.frame_count;
    if (w.task->IsEmpty()) {
        if (w.flags & SF_HOLDOFF) allow_resets();
        return 0;
    }
    if (w.flags & SF_HOLDOFF) {
        if (w.holdoff > 0) w.holdoff -= klvwk.frame_step;
        if (w.holdoff <= 0) allow_resets();
    }
    if (klvwk.pause_a & 0x4) return w.flags & SF_RUN;
    if ((app_wk.flag & 0x80000000u) && first_save_program()) {
        clear_stack();
        return 1;
    }
    w.task->Update();
    if (!wiiCheckReqReset()) {
        if (w.popup && (w.flags & SF_POPUP_INPUT)) w.popup->exec(0);
        if (w.popup) w.popup->draw();
        if (w.bonus) w.bonus->draw();
    }
    if (w.task->IsEmpty()) {
        // The caller pops its entry on this answer and may not call again (a copy, rename or delete
        // with the autosave off): the chain ends here, resets allowed, or power and reset stay off.
        if (w.flags & SF_HOLDOFF) allow_resets();
        return 0;
    }
    return (w.flags & SF_RUN) ? 1 : 0;
}

void ExecUnderPause() {
    if (mpSaveWork && (W().flags & SF_PAUSE) && W().exec_frame != klvwk.frame_count) Exec();
}

// ---- states ------------------------------------------------------------------------------------

void Task_CheckFlash(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        show(W().pop[POP_CHECKING]);
        W().wait = kCheckWait;
        prepare_job();
        job(Flash_ChkFile(g_SaveFileName, callback));
    } else if (phase == TASK_PHASE_EXEC) {
        if (W().wait > 0) W().wait -= klvwk.frame_step;
        if (W().wait > 0 || !job_done()) return;
        s32 r = W().cb_result;
        // the flash did not start (the save folder cannot be made or written): nothing can be
        // saved, which the write error says; the boot goes on after it
        if (FlashAction == 3) {
            fail(711);
            return;
        }
        if (r == FLASH_RESULT_OK) W().flags |= SF_FILE;
        // only a missing file is no file: one that is there but cannot be opened is a damaged one,
        // never a free name that the create question would delete
        if (r == FLASH_RESULT_OK || r == FLASH_RESULT_OPEN) next({st(Task_ChkBanner)});
        else next({st(Task_Broken)});
    } else if (phase == TASK_PHASE_END) {
        hide();
    }
}

void Task_ChkFile(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        prepare_job();
        job(Flash_ChkFile(g_SaveFileName, callback));
    } else if (phase == TASK_PHASE_EXEC && job_done()) {
        if (W().cb_result == FLASH_RESULT_OK) next({st(Task_ChkBanner)});
        else fail(711);
    }
}

void Task_ChkBanner(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        W().flags &= u16(~SF_BANNER);
        prepare_job();
        job(Flash_ChkFile(g_BannerFileName, callback));
    } else if (phase == TASK_PHASE_EXEC && job_done()) {
        if (W().cb_result == FLASH_RESULT_OK) W().flags |= SF_BANNER;
        if (W().flags & SF_BOOT) {
            if (W().cb_result != FLASH_RESULT_OK && W().cb_result != FLASH_RESULT_OPEN) next({st(Task_Broken)});
            else if ((W().flags & (SF_FILE | SF_BANNER)) == (SF_FILE | SF_BANNER)) next({st(Task_ChkBannerSize)});
            else next({st(Task_ChkFree)});
        } else {
            if (W().flags & SF_BANNER) next({st(Task_Save)});
            else fail(711);
        }
    }
}

void Task_ChkBannerSize(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        prepare_job();
        W().file_size = 0;
        job(Flash_GetFileSize(g_BannerFileName, &W().file_size, callback));
    } else if (phase == TASK_PHASE_EXEC && job_done()) {
        if (W().cb_result != FLASH_RESULT_OK) fail(710);
        else if (W().file_size == kBannerSize) next({st(Task_Load)});
        else next({st(Task_Broken)});
    }
}

void Task_Load(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        prepare_job();
        W().load_count = kNoCount;
        job(Flash_LoadFile(g_SaveFileName, SAVEDATA_FILE_SIZE, &g_SavedataFile, &W().load_count, callback));
    } else if (phase == TASK_PHASE_EXEC && job_done()) {
        if (W().cb_result != FLASH_RESULT_OK) {
            const u32 n = W().load_count;
            Savedata_InitSavedata();  // nothing of a failed read is used
            if (n == 0) {
                // an empty file is a first creation that never got its data: there is no save
                W().flags &= u16(~SF_FILE);
                next({st(Task_ChkFree)});
            } else if (n != kNoCount && n < SAVEDATA_FILE_SIZE) {
                next({st(Task_Broken)});  // a file cut short is a damaged one
            } else {
                fail(710);
            }
            return;
        }
        if (Savedata_IsBroken(g_Savedata)) {
            next({st(Task_Broken)});
            return;
        }
        if (!(app_wk.flag & 0x8000)) {
            int slot = g_Savedata.sys.cur_slot;
            if (g_Savedata.usr[slot].marker != 0) {
                Savedata_SetUsr(slot);
                cprintf("savetask: slot %d current\n", slot);
            }
        }
        cprintf("savetask: loaded\n");
        if (W().flags & SF_BOOT) next({st(Task_CheckRondales)});
        else next({});
    }
}

void Task_ChkFree(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        u32 save = Flash_FileSizeToNANDBlock(SAVEDATA_FILE_SIZE), banner = Flash_FileSizeToNANDBlock(kBannerSize);
        u16 f = W().flags;
        u32 blocks = !(f & SF_FILE) && !(f & SF_BANNER) ? save + banner : !(f & SF_FILE) ? save : banner;
        prepare_job();
        job(Flash_ChkFree(blocks, 2, callback));
    } else if (phase == TASK_PHASE_EXEC && job_done()) {
        s32 r = W().cb_result;
        if (r == FLASH_RESULT_OK) next({st(Task_AskCreate)});
        else if (r == FLASH_RESULT_NOBLOCKS) next({ask(POP_NOBLOCKS)});
        else if (r == FLASH_RESULT_NOFILES) next({ask(POP_NOFILES)});
        else next({ask(POP_CHECKFAIL)});
    }
}

void Task_AskCreate(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        show(W().pop[POP_ASKCREATE], 0, 0x10);
    } else if (phase == TASK_PHASE_EXEC) {
        if (W().pop[POP_ASKCREATE]->exec(0) == 0) return;
        if (answer(W().pop[POP_ASKCREATE]) == 1) {
            hold_off();
            W().flags &= u16(~(SF_FILE | SF_BANNER | SF_BROKEN_SHOWN));
            next({st(Task_Delete, const_cast<char*>(g_SaveFileName)), st(Task_Delete, const_cast<char*>(g_BannerFileName)),
                  st(Task_Create)});
        } else {
            next({helpwait(), ask(POP_CONTINUE)});
        }
    } else if (phase == TASK_PHASE_END) {
        hide();
    }
}

void Task_AskContinue(int phase, void* work) {
    cPopup* p = W().pop[intptr_t(work)];
    if (phase == TASK_PHASE_START) {
        show(p, p->get_selectnum() > 1 ? 1 : 0, 0x10);
    } else if (phase == TASK_PHASE_EXEC) {
        if (p->exec(0) == 0) return;
        switch (answer(p)) {
        case 3: next({helpwait(), ask(POP_CONTINUE)}); break;
        case 5:
            W().flags |= SF_DATAMANAGER;
            next({});
            break;
        case 6:
            play_without_saving();
            next({});
            break;
        case 7:
            if (W().flags & SF_BROKEN_SHOWN) next({st(Task_Broken)});
            else next({st(Task_ChkFree)});
            break;
        default: next({helpwait(), st(Task_AskCreate)}); break;
        }
    } else if (phase == TASK_PHASE_END) {
        hide();
    }
}

// The first creation writes the banner before the save file, and the save file's data goes in by the
// safe write: a run cut short anywhere leaves no save file, an empty one (taken for none, see
// Task_Load), or a whole one beside a whole banner; never a save beside a banner half made.
void Task_Create(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        show(W().pop[POP_CREATING]);
        W().flags |= SF_POPUP_INPUT;
        Savedata_InitSavedata();
        W().flags &= u16(~(SF_FILE | SF_BANNER));
        W().create_step = 0;
    } else if (phase == TASK_PHASE_EXEC) {
        hold_off();
        if (W().create_step == 0) {
            W().create_step = 1;
            T()->Push(Task_CreateBanner, nullptr);  // then Task_SaveBanner; this state resumes after
        } else if (W().create_step == 1) {
            if (!(W().flags & SF_BANNER) || W().cb_result != FLASH_RESULT_OK || W().written != kBannerSize) {
                next({});  // the banner failed (its error has been shown): the chain ends
                return;
            }
            W().create_step = 2;
            prepare_job();
            job(Flash_CreateFile(g_SaveFileName, 0x30, 0, callback));
        } else if (job_done()) {
            if (W().cb_result == FLASH_RESULT_OK) {
                W().flags |= SF_FILE;
                next({st(Task_Save), st(Task_HidePopup), st(Task_CheckRondales)});
            } else {
                fail(711);
            }
        }
    }
}

void Task_Save(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        prepare_job();
        W().written = 0;
        job(Flash_SaveFile(g_SaveFileName, SAVEDATA_FILE_SIZE, &g_SavedataFile, &W().written, callback));
    } else if (phase == TASK_PHASE_EXEC) {
        hold_off();
        if (!job_done()) return;
        if (W().cb_result == FLASH_RESULT_OK && W().written == SAVEDATA_FILE_SIZE) {
            cprintf("savetask: saved\n");
            W().flags |= SF_FILE;
            if (W().flags & SF_BANNER) next({});
            else next({st(Task_Delete, const_cast<char*>(g_BannerFileName)), st(Task_CreateBanner)});
        } else {
            fail(711);
        }
    }
}

void Task_CreateBanner(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        W().flags &= u16(~SF_BANNER);
        prepare_job();
        job(Flash_CreateFile(g_BannerFileName, 0x30, 0, callback));
    } else if (phase == TASK_PHASE_EXEC) {
        hold_off();
        if (!job_done()) return;
        if (W().cb_result == FLASH_RESULT_OK) {
            W().flags |= SF_BANNER;
            next({st(Task_SaveBanner)});
        } else {
            fail(711);
        }
    }
}

void Task_SaveBanner(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        prepare_job();
        W().written = 0;
        W().banner = MEMAlloc(kBannerSize, 32, MEMAREA_MEM2, 0x1F);
        if (!W().banner) {
            W().cb_result = -6;
            W().cb_count = 1;
            return;
        }
        build_banner(static_cast<u8*>(W().banner));
        job(Flash_SaveFile(g_BannerFileName, kBannerSize, W().banner, &W().written, callback));
    } else if (phase == TASK_PHASE_EXEC) {
        hold_off();
        if (!job_done()) return;
        if (W().cb_result == FLASH_RESULT_OK && W().written == kBannerSize) next({});
        else fail(711);
    } else if (phase == TASK_PHASE_END) {
        if (W().banner) MEMFree(W().banner);
        W().banner = nullptr;
    }
}

void Task_Delete(int phase, void* work) {
    if (phase == TASK_PHASE_START) {
        prepare_job();
        job(Flash_Delete(static_cast<const char*>(work), callback));
    } else if (phase == TASK_PHASE_EXEC) {
        hold_off();
        if (job_done()) next({});
    }
}

void Task_Broken(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        show(W().pop[POP_BROKEN], 0, 0x10);
        W().flags |= SF_BROKEN_SHOWN;
    } else if (phase == TASK_PHASE_EXEC) {
        if (W().pop[POP_BROKEN]->exec(0) == 0) return;
        if (answer(W().pop[POP_BROKEN]) == 8) {
            W().flags &= u16(~(SF_FILE | SF_BANNER));
            hold_off();
            next({st(Task_DeleteExec), st(Task_ChkFree)});
        } else {
            next({helpwait(), ask(POP_CONTINUE)});
        }
    } else if (phase == TASK_PHASE_END) {
        hide();
    }
}

void Task_DeleteExec(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        show(W().pop[POP_DELETING]);
        W().flags &= u16(~SF_BROKEN_SHOWN);
        W().wait = kCheckWait;
        W().del_step = 0;
        prepare_job();
        job(Flash_Delete(g_BannerFileName, callback));
    } else if (phase == TASK_PHASE_EXEC) {
        hold_off();
        if (W().wait > 0) W().wait -= klvwk.frame_step;
        if (W().del_step == 0 && job_done()) {
            W().del_step = 1;
            prepare_job();
            job(Flash_Delete(g_SaveFileName, callback));
        } else if (W().del_step == 1 && job_done()) {
            W().del_step = 2;
        }
        if (W().del_step == 2 && W().wait <= 0) next({});
    } else if (phase == TASK_PHASE_END) {
        hide();
    }
}

void Task_Error(int phase, void* work) {
    cPopup* p = W().pop[POP_ERROR];
    if (phase == TASK_PHASE_START) {
        p->set_itemtext(1, int(intptr_t(work)));
        show(p, 0, 0, (W().flags & SF_BOOT) != 0);  // the help bar only at boot
        SavingInfo_Stop();
        klvwk.pause_a |= 0x1000;
        W().flags |= SF_PAUSE;
        // the pointer cursors wait under the popup
        if (MenuCsrPointer_IsExec()) MenuCsrPointer_DisableAllUser();
        W().flags &= u16(~SF_POPUP_INPUT);
        SNDSeSysBAD(-1);
        Savedata_MarkAutosaveFailed();
    } else if (phase == TASK_PHASE_EXEC) {
        if (p->exec(0) == 0) return;
        answer(p);
        if (W().flags & SF_BOOT) {
            // The boot's chain ends here, with what waited below the error dropped. A file the boot
            // could not check, read or write is never overwritten later: the game plays without saving.
            T()->Pop(true);
            clear_stack();
            play_without_saving();
            T()->Push(helpwait().first, helpwait().second);
        } else {
            next({});
        }
    } else if (phase == TASK_PHASE_END) {
        release_pause();
        if (MenuCsrPointer_IsExec()) MenuCsrPointer_RecoverAllUser();
        hide();
    }
}

void Task_HidePopup(int phase, void*) {
    if (phase == TASK_PHASE_START) W().wait = kHoldOff;
    else if (phase == TASK_PHASE_EXEC) {
        W().wait -= klvwk.frame_step;
        if (W().wait <= 0) next({});
    } else if (phase == TASK_PHASE_END) {
        hide();
        W().flags &= u16(~SF_POPUP_INPUT);
    }
}

void Task_CheckRondales(int phase, void*) {
    if (phase != TASK_PHASE_EXEC) return;
    int granted = g_Savedata.sys.bonus_mask, found = found_mask();
    // only a title not granted yet is offered
    if (granted != 3 && granted != found && (found & ~granted) != 0) next({st(Task_AskBonus)});
    else next({});
}

namespace {
cPopup* bonus_popup(int message, bool question) {
    cPopup* p = static_cast<cPopup*>(MEMAlloc(sizeof(cPopup), 8, MEMAREA_GWORK, 0x1F));
    new (p) cPopup;
    p->alloc(3, kLayer);
    p->add_item(0, message, 0);
    p->add_item(1, 2528, 1);
    if (question) p->add_item(2, 2529, 1);
    return p;
}
}  // namespace

void Task_AskBonus(int phase, void*) {
    int found = found_mask(), fresh = found & ~g_Savedata.sys.bonus_mask;
    if (phase == TASK_PHASE_START) {
        show(bonus_popup(fresh == 3 ? 744 : fresh == 2 ? 742 : 740, true), 0, 0x10);
        SNDSetDefVolume();
    } else if (phase == TASK_PHASE_EXEC) {
        if (W().popup->exec(0) == 0) return;
        if (answer(W().popup) == 1) {
            g_Savedata.sys.bonus_mask = s8(found);
            for (int s = 0; s < 4; s++) Savedata_GetBonus(s8(found), s);
            W().flags |= SF_SAVING;
            W().flags &= u16(~SF_BOOT);
            next({helpwait(), st(Task_AnnBonus), st(Task_ChkFile), st(Task_LoopSub)});
        } else {
            next({helpwait(), st(Task_AnnBonusCancel)});
        }
    } else if (phase == TASK_PHASE_END) {
        hide();
    }
}

void Task_AnnBonus(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        int found = found_mask();
        show(bonus_popup(found == 3 ? 745 : found == 2 ? 743 : 741, false), 0, 0x10);
    } else if (phase == TASK_PHASE_EXEC) {
        if (W().popup->exec(0) != 0) {
            answer(W().popup);
            next({helpwait()});
        }
    } else if (phase == TASK_PHASE_END) {
        hide();
    }
}

void Task_AnnBonusCancel(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        show(bonus_popup(746, false), 0, 0x10);
    } else if (phase == TASK_PHASE_EXEC) {
        if (W().popup->exec(0) != 0) {
            answer(W().popup);
            next({helpwait()});
        }
    } else if (phase == TASK_PHASE_END) {
        hide();
    }
}

void Task_LoopSub(int phase, void*) {
    // pops itself once the chain above it has ended
    if (phase == TASK_PHASE_RESUME || phase == TASK_PHASE_EXEC) T()->Pop(false);
    else if (phase == TASK_PHASE_END) W().flags &= u16(~SF_SAVING);
}

void Task_Loop(int phase, void*) {
    if (phase != TASK_PHASE_EXEC) return;
    if ((app_wk.flag & 0x10000) && !(app_wk.flag & 0x80000000u)) {
        app_wk.flag &= ~0x10000u;
        W().flags |= SF_SAVING;
        Savedata_UpdateUsr(g_Savedata.sys.cur_slot);
        T()->Push(Task_LoopSub, nullptr);
        T()->Push(Task_ChkFile, nullptr);
    } else if (!(app_wk.flag & 0x10000)) {
        W().flags &= u16(~SF_SAVING);
    }
}

}  // namespace SAVETASK

using namespace SAVETASK;

// ---- the earlier titles -----------------------------------------------------------------------

void enum_NANDDir(const char* path) {
    if (g_bFindRondalesFolder || g_bFindTorvaneFolder) return;
    u32 num = 0;
    if (NANDReadDir(path, nullptr, &num) != NAND_RESULT_OK || num == 0) return;
    char* names = static_cast<char*>(MEMAlloc(num * 13, 32, MEMAREA_MEM1_2, 0x1F));
    if (!names) return;
    if (NANDReadDir(path, names, &num) == NAND_RESULT_OK) {
        for (u32 i = 0; i < num; i++) {
            char name[14] = {};
            std::memcpy(name, names + i * 13, 13);
            char child[64];
            int n = std::strcmp(path, "/") == 0 ? std::snprintf(child, sizeof child, "/%s", name)
                                                : std::snprintf(child, sizeof child, "%s/%s", path, name);
            if (n < 0 || n >= int(sizeof child)) continue;  // a path that does not fit is not followed
            u8 type = 0;
            if (NANDGetType(child, &type) != NAND_RESULT_OK || type != NAND_TYPE_DIR) continue;
            if (std::strcmp(name, RondalesFolder) == 0) g_bFindRondalesFolder = true;
            if (std::strcmp(name, TorvaneFolder) == 0) g_bFindTorvaneFolder = true;
            enum_NANDDir(child);
        }
    }
    MEMFree(names);
}

void Savetask_EnumEarlierTitles() {
    g_bFindRondalesFolder = false;
    g_bFindTorvaneFolder = false;
    enum_NANDDir("/");
}

// ---- entry points ------------------------------------------------------------------------------

void Savetask_Init() {
    app_wk.flag |= 0x2000;
    SAVETASK::Init();
}

namespace {
void start_chain() {
    T()->Push(Task_LoopSub, nullptr);
    T()->Push(Task_ChkFile, nullptr);
    W().flags |= SF_SAVING;
}

// Phase 2 of every entry point: resets held off, one frame of the save task, done when it is.
void run_entry(int phase, cTASK* caller) {
    if (phase != TASK_PHASE_EXEC) return;
    hold_off();
    if (SAVETASK::Exec() == 0) caller->Pop(false);
}
}  // namespace

void Savetask_MainTask_1st(int phase, void* work) {
    cTASK* caller = static_cast<cTASK*>(work);
    if (phase == TASK_PHASE_START) {
        clear_stack();
        T()->Push(Task_CheckFlash, nullptr);
        W().flags |= SF_BOOT;
    } else if (phase == TASK_PHASE_EXEC) {
        hold_off();
        if (SAVETASK::Exec() != 0) return;
        if (W().flags & SF_DATAMANAGER) {
            caller->Pop(true);
            app_wk.wait_time = 19200;
            caller->Push(Task_WaitTime, caller);
            wiiGotoDataManager();
        } else {
            caller->Pop(false);
        }
    } else if (phase == TASK_PHASE_END) {
        W().flags &= u16(~SF_BOOT);
        allow_resets();
        SNDSetDefVolume();
    }
}

void Savetask_StartSaveOneTime(int phase, void* work) {
    if (phase == TASK_PHASE_START) {
        clear_stack();
        Savedata_UpdateUsr(g_Savedata.sys.cur_slot);
        start_chain();
    }
    run_entry(phase, static_cast<cTASK*>(work));
}

void Savetask_Copy(int phase, void* work) {
    SAVETASK_COPY* a = static_cast<SAVETASK_COPY*>(work);
    if (phase == TASK_PHASE_START) {
        clear_stack();
        if (a->src >= 0 && a->src < 4 && a->dst >= 0 && a->dst < 4)
            std::memcpy(&g_Savedata.usr[a->dst], &g_Savedata.usr[a->src], sizeof(SAVEDATA_USR));
        start_chain();
    }
    run_entry(phase, a->caller);
}

void Savetask_Delete(int phase, void* work) {
    SAVETASK_SLOT* a = static_cast<SAVETASK_SLOT*>(work);
    if (phase == TASK_PHASE_START) {
        clear_stack();
        if (a->slot >= 0 && a->slot < 4) std::memset(&g_Savedata.usr[a->slot], 0, sizeof(SAVEDATA_USR));
        start_chain();
    }
    run_entry(phase, a->caller);
}

void Savetask_Name(int phase, void* work) {
    SAVETASK_NAME* a = static_cast<SAVETASK_NAME*>(work);
    if (phase == TASK_PHASE_START) {
        clear_stack();
        if (a->slot >= 0 && a->slot < 4) {
            SAVEDATA_USR& u = g_Savedata.usr[a->slot];
            // no more than the field holds, always terminated
            std::memset(u.user_name, 0, sizeof u.user_name);
            std::memcpy(u.user_name, a->name, strnlen(a->name, std::min(sizeof a->name, sizeof u.user_name - 1)));
            u.face = s16(a->face);
        }
        start_chain();
    }
    run_entry(phase, a->caller);
}

void Savetask_StartAutosave() {
    if (!mpSaveWork) return;
    clear_stack();
    T()->Push(Task_Loop, nullptr);
}

int Savetask_IsExecSave() { return mpSaveWork && (mpSaveWork->flags & SF_SAVING) ? 1 : 0; }
