// The online manager: its life, login on its own thread, the nickname check and the own status.
#include "wifi/wifi_manager.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/work.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "platform/enc/enc.h"
#include "platform/os/os.h"
#include "platform/so/so.h"

// Brings up the socket and friend-match libraries, signs in on a separate thread and keeps the
// session going frame by frame. wifi_create builds the one manager, whose constructor starts the
// library and ties the roster to the save data. Login starts the thread, which asks for the login;
// loginCallback records success, and Loop1 has to keep running meanwhile because it drives the
// library. process and login_state carry the progress between them. Shutting down waits for the
// thread before the libraries and the manager go.
wifi::CManager* gp_wifi = nullptr;

namespace {

constexpr int kMutex = 7;
constexpr int kPriority = 17;
constexpr u16 kStatusMark = 0x0205;

struct SO_MEMUSAGE {
    u32 current;
    u32 peak;
};
SO_MEMUSAGE s_memusage;

void* _Alloc(u32, s32 size) {
    s_memusage.current += u32(size);
    if (s_memusage.current > s_memusage.peak) s_memusage.peak = s_memusage.current;
    return MEMAlloc(u32(size), 32, MEMAREA_MEM2, 27);
}

// The library hands the size back on freeing, so the running total can be lowered without storing
// sizes in the blocks.
void _Free(u32, void* block, s32 size) {
    s_memusage.current -= u32(size);
    if (block) MEMFree(block);
}

// The 88-byte record friends see.
void make_status(u8* rec, const char* text, u64 target, s16 face, bool withdrawn) {
    // Clearing first keeps byte 63 as the text's terminator, since at most 63 bytes are copied,
    // and leaves the unused bytes 0. The target goes in highest byte first: 0x0102 puts 1 in byte
    // 70 and 2 in byte 71.
    std::memset(rec, 0, 88);
    std::strncpy(reinterpret_cast<char*>(rec), text, 63);
    for (int i = 0; i < 8; i++) rec[64 + i] = u8(target >> (56 - 8 * i));
    rec[72] = u8(u16(face) >> 8);
    rec[73] = u8(face);
    rec[74] = withdrawn ? 1 : 0;
    rec[76] = u8(kStatusMark >> 8);
    rec[77] = u8(kStatusMark);
}

void send_status(wifi::CManager* m, const char* text, u64 target, bool withdrawn, int frames) {
    make_status(m->status, text, target, s16(m->roster.svdt->nick_face), withdrawn);
    DWC_SetOwnStatusData(m->status, 88);
    // The timer runs in units of 32 a frame: 300 frames become 9600. A negative count stores -1,
    // which Loop1 takes as no expiry.
    m->status_timer = frames >= 0 ? frames * 32 : -1;
}

}  // namespace

const WIFI_SETTINGS& wifi_settings() {
    // Neutral values: a real service's product number and key are the operator's settings.
    static const WIFI_SETTINGS s = {"game", 0x47414D45, 0, "000000",
                                    "AAAAAAAAAAAAAAAAAAAA00000000000000000000000000000000"};
    return s;
}

void* dwc_Alloc(int, u32 size, int align) { return MEMAlloc(size, align, MEMAREA_MEM2, 27); }
void dwc_Free(int, void* block, u32) {
    if (block) MEMFree(block);
}

s32 dNetConnect_Start() {
    static const SOLibraryConfig config = {_Alloc, _Free};
    cprintf("SOInit() ");
    s32 r = SOInit(&config);
    // A library that is already up counts as success, so calling this again is no error. A nonzero
    // result is the code th_login stores in net_error.
    if (r != SO_SUCCESS && r != SO_EALREADY) {
        cprintf("failed (%d)\n", r);
        return NETGetStartupErrorCode(s32(0x80000000u));
    }
    cprintf("success\nSOStartup() ");
    r = SOStartup();
    if (r != SO_SUCCESS && r != SO_EALREADY) {
        cprintf("failed (%d)\n", r);
        return NETGetStartupErrorCode(r);
    }
    cprintf("success\n");
    return 0;
}

void dNetConnect_Finish() {
    // Undoes dNetConnect_Start in reverse: first the startup, then the initialisation.
    SOCleanup();
    SOFinish();
    cprintf("-------------------------------\nSO memory usage MAX:%d\n-------------------------------\n",
                int(s_memusage.peak));
}

wifi::CManager* wifi_inst() { return gp_wifi; }

void wifi_create() {
    // A second call keeps the existing manager and just sets the flag again.
    if (gp_wifi == nullptr) {
        void* p = MEMAlloc(sizeof(wifi::CManager), 32, MEMAREA_MEM2, 27);
        gp_wifi = new (p) wifi::CManager;
    }
    app_wk.wifi_flag |= 0x1;
}

namespace {
// The login thread ends before the library under it is shut down (it may still be inside a call).
void join_login(wifi::CManager* m) {
    while (m->login_thread.state != 0) OSSleepMilliseconds(1);
}
}  // namespace

void wifi_release() {
    wifi::CManager* m = gp_wifi;
    if (m == nullptr) {
        wifi_standin_note("wifi_release");
    } else {
        // The order matters: the login thread runs on a stack inside the manager and calls the
        // library, so it must end before either goes. Logging out comes before the library
        // shutdown for the same reason.
        join_login(m);
        m->Logout();
        wifi_func_clear_error();
        DWC_Shutdown();
        DeleteMatchInfo();
        // The manager was built by placement new in MEMAlloc memory, so it is destroyed by hand
        // and its block returned with MEMFree; delete would use the wrong allocator.
        m->~CManager();
        MEMFree(m);
        gp_wifi = nullptr;
    }
    app_wk.wifi_flag &= ~0x1u;
}

const char* MyNameC() { return gp_wifi ? gp_wifi->nickname : ""; }

void wifi_change_status(u64 target, bool withdrawn, int frames) {
    if (!is_wifi_mode() || gp_wifi == nullptr) return;
    send_status(gp_wifi, gp_wifi->nickname, target, withdrawn, frames);
}

namespace wifi {

CManager::CManager()
    : flags(0), process(0), login_state(0), name_state(0), bad_words(0), word_result{}, nickname{},
      nickname_u16{}, login_thread{}, login_thread_on(0), net_error(0), status_timer(-1), status{} {
    login_thread.entry = th_login;
    login_thread.arg = this;
    login_thread.stack = login_stack;
    login_thread.stack_size = sizeof login_stack;
    login_thread.priority = kPriority;
    cprintf("DWC_Init()\n");
    dwcInit();
}

void CManager::dwcInit() {
    const WIFI_SETTINGS& s = wifi_settings();
    DWC_Init(1, s.game_name, s.game_code, dwc_Alloc, dwc_Free);
    SAVEDATA_SYS* sys = SavedataSys();
    // The roster works on copies of the user and friend records, while save_user and save_friends
    // point at the saved originals.
    std::memcpy(&roster.user, sys->dwc_user, sizeof roster.user);
    std::memcpy(roster.friends, sys->dwc_friend, sizeof roster.friends);
    roster.save_user = reinterpret_cast<DWCUserData*>(sys->dwc_user);
    roster.save_friends = reinterpret_cast<DWCFriendData*>(sys->dwc_friend);
    roster.svdt = &sys->online;
    roster.dirty = 0;
    roster.InitUserData();
    ranking.Init(&roster);
    CreateMatchInfo();
}

int CManager::Login() {
    // Returns 1 when already signed in or on the way, otherwise 0. A thread that cannot be created
    // also gives 0; its error is left in net_error for ExecLogin to report.
    if (IsLogin() || login_state != 0) return 1;
    login_state = 1;
    login_thread_on = 1;
    net_error = 0;
    process = 1;
    send_status(this, "_", 0, false, -1);
    login_thread.state = 1;
    if (klvCreateThread(&login_thread)) {
        klvResumeThread(&login_thread);
    } else {
        // No thread: the socket layer counts as not started.
        login_thread.state = 0;
        login_thread_on = 0;
        net_error = NETGetStartupErrorCode(s32(0x80000000u));
    }
    DWC_SetReportLevel(0);
    app_wk.wifi_flag |= 0x2;
    return 0;
}

void CManager::shutdownLibrary() {
    join_login(this);
    // During login the ranking and match are left alone, as they run after sign-in; the friends
    // library and sockets are still shut down. With neither a login under way nor a session there
    // is nothing to close.
    if (process == 1) {
        DWC_ShutdownFriendsMatch();
        dNetConnect_Finish();
    } else if (IsLogin()) {
        match.CloseConnection();
        ranking.LibExit();
        DWC_ShutdownFriendsMatch();
        dNetConnect_Finish();
    }
}

void CManager::Logout() {
    shutdownLibrary();
    process = 0;
    login_state = 0;
    flags &= u16(~FLAG_LOGIN);
    login_thread_on = 0;
    net_error = 0;
    app_wk.wifi_flag &= ~0x2u;
}

void CManager::dwcShutdown() {
    Logout();
    wifi_func_clear_error();
    DWC_Shutdown();
}

int CManager::GetLoginStatus() const {
    if (IsLogin()) return 2;
    // Tested before net_error, so a failed login still reads as in progress until ExecLogin has
    // cleared login_state.
    if (login_state != 0) return 1;
    if (net_error != 0) return -1;
    return 0;
}

void CManager::ChangeName(const char* name) {
    std::memset(nickname, 0, sizeof nickname);
    std::memset(nickname_u16, 0, sizeof nickname_u16);
    std::strncpy(nickname, name, sizeof nickname - 1);
    s32 dst = 32, src = s32(std::strlen(nickname));
    ENCConvertStringSjisToUnicode(nickname_u16, &dst, reinterpret_cast<const u8*>(nickname), &src);
}

int CManager::StartNameCheck(const char* name) {
    if (!IsLogin()) return 0;
    std::memset(nickname, 0, sizeof nickname);
    std::memset(nickname_u16, 0, sizeof nickname_u16);
    std::strncpy(nickname, name, sizeof nickname - 1);
    s32 dst = 32, src = s32(std::strlen(nickname));
    // The result arrives later in members, filled while ExecLogin polls. A 0 from this function
    // means that no check was started.
    if (ENCConvertStringSjisToUnicode(nickname_u16, &dst, reinterpret_cast<const u8*>(nickname), &src) != ENC_OK)
        return 0;
    const u16* words[1] = {nickname_u16};
    if (DWC_CheckProfanityAsync(words, 1, nullptr, 0, reinterpret_cast<char*>(word_result), &bad_words) != TRUE)
        return 0;
    process = 2;
    name_state = 1;
    return 1;
}

void CManager::th_login(void* param) {
    CManager* m = static_cast<CManager*>(param);
    cprintf("Connecting to the network...\n");
    const s32 r = dNetConnect_Start();
    if (r != 0) {
        cprintf("Failed to conect to the network\n");
        klvLockMutex(kMutex);
        m->login_thread_on = 0;
        m->net_error = r;
        klvUnlockMutex(kMutex);
        return;
    }
    const WIFI_SETTINGS& s = wifi_settings();
    DWC_InitFriendsMatch(&m->roster.user, s.product, s.secret_key, 0, 0, m->roster.friends, 32);
    static const u16 kNoName[1] = {0};
    DWC_LoginAsync(kNoName, nullptr, loginCallback, m);
    klvLockMutex(kMutex);
    // The callback may already have set 3, and this must not take it back to 2. ExecLogin does not
    // drive the library during login until the state is at least 2.
    if (m->login_state < 2) m->login_state = 2;
    klvUnlockMutex(kMutex);
}

void CManager::loginCallback(int error, int profileID, void* param) {
    CManager* m = static_cast<CManager*>(param);
    cprintf("Login callback : %d\n", error);
    // A failure changes no state here; process stays 1, so ExecLogin goes on asking ErrorCheck.
    if (error != 0) {
        cprintf("Login Failed\n");
        return;
    }
    cprintf("Login Success. ProfileID=%d\n", profileID);
    m->match.SetMatchCallback();
    // Asked before GetMyFriendCodeInit, while a missing friend code can still be seen.
    if (m->roster.GetMyFriendCode() == 0) m->roster.dirty = 1;
    m->roster.GetMyFriendCodeInit();
    m->net_error = 0;
    m->flags |= FLAG_LOGIN;
    m->login_state = 3;
    m->login_thread_on = 0;
    m->process = 0;
}

void CManager::Loop1() {
    wifi_rejects_say();
    // While match.inside is set the session step is skipped, but rejects and errors are still
    // handled.
    if (!match.inside) {
        klvLockMutex(kMutex);
        ExecLogin();
        if (IsLogin() && status_timer >= 0) {
            status_timer -= klvwk.frame_step;
            // The temporary status has run out and the plain nickname replaces it; the -1 stops
            // the timer, so this happens once.
            if (status_timer <= 0 && is_wifi_mode()) send_status(this, nickname, 0, false, -1);
        }
        if (IsLogin()) match.ExecMatching();
        if (IsLogin()) ranking.Exec();
        if (IsLogin() && match.thread_state == 0) DWC_ProcessFriendsMatch();
        klvUnlockMutex(kMutex);
    }
    CError::Inst()->ErrorCheck();
}

void CManager::ExecLogin() {
    if (process != 1 && !IsLogin()) return;
    if (process == 1) {
        if (CError::Inst()->ErrorCheck() != 0) {
            // Back at 0, a new Login call is accepted.
            login_state = 0;
            flags &= u16(~FLAG_LOGIN);
        } else if (net_error != 0) {
            CError::Inst()->SetNETError(net_error);
        } else if (login_state >= 2) {
            DWC_ProcessFriendsMatch();
        }
    }
    if (process == 2) {
        name_state = DWC_CheckProfanityProcess();
        if (name_state == DWC_PROFANITY_STATE_SUCCESS) {
            process = 0;
            // The nickname is published when no bad words were counted, for 300 frames at first;
            // otherwise the status stays as it was.
            if (bad_words == 0 && is_wifi_mode()) send_status(this, nickname, 0, false, 300);
        } else if (name_state == DWC_PROFANITY_STATE_ERROR) {
            process = 0;
        }
    }
    // State 3 lasts until the next pass through here, then becomes 4.
    if (login_state == 3) login_state = 4;
}
}  // namespace wifi

