// HOME button menu glue over the platform's menu.
#include "library/HBMenu.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "library/klv_file.h"
#include "library/klv_pspr.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "library/wii_pad.h"
#include "library/wii_sound.h"
#include "platform/gx/gx.h"
#include "platform/mtx/mtx.h"
#include "platform/sc/sc.h"
#include "platform/wpad/wpad.h"

// Runs the HOME button menu from one per-frame call, HBMenu_Draw, on data that HBMenu_InitData
// loads and HBMenu_CleanupData releases. Bit 0x4 of klvwk.pause_a is the open state: while it is
// clear a HOME press is looked for, and while it is set the controllers are fed to the menu, its
// choice is carried out and it is drawn. A press that may not open the menu fades an icon in and
// out instead. Initialisation has to succeed before the menu can open, since the top bit of
// HBMenuFlag gates both opening and stepping it.
HBMDataInfo HBInfo;
void* HBSEdata;
void* HBSEbuff;
// Bits 0x1 to 0x10 record how far loading got; 0x80000000 is set only after HBMCreate succeeds and
// is the one bit the other functions test.
u32 HBMenuFlag;
OSMutex HBMenuMutex;
HBMControllerData ControllerData;
// Seconds left in which HOME cannot open the menu. It counts down only while the menu is closed,
// so the 0.5 set on opening becomes half a second of refusal after closing.
f32 HBMenuDisableTime;
u8 WiiResetFlag;
// Icon stage: 0 off, 1 fading in, 2 fully shown, 3 fading out. IconTimer holds the seconds left in
// the stage.
s8 IconAction;
f32 IconTimer;
f32 IconAlpha;

namespace {

constexpr u32 HBSE_BUFF_SIZE = 0x18700;
constexpr f32 CURSOR_X_WIDE = 1.2368421f;
// Divides frames_f to give a cursor step: at frames_f 2 a held direction moves about 0.07 per
// call, on an axis running from -1 to 1.
constexpr f32 STICK_DIV = 28.444445f;

void* HBLayout;
void* HBSpeaker;
void* HBMessage;
void* HBConfig;
u32 HBConfigSize;

// A loose disc file into a 32-byte-aligned MEM2 block, followed by a zero byte (the menu reads its
// text files as strings, and a file need not end in a newline); null when missing.
void* load(const char* path, u32* size = nullptr) {
    int n = klvSysFileSize(path);
    // Refusing 0x7FFFFFFF along with empty files also keeps the int arithmetic on the size in
    // range.
    if (n <= 0 || n == 0x7FFFFFFF) return nullptr;
    void* p = klvMemGet(u32(n) + 1, 32, 1);
    if (!p) return nullptr;
    static_cast<u8*>(p)[n] = 0;
    klvSysFileLoad(path, 0, p, n);
    // The reported size leaves out the added zero byte, and is not written at all on failure.
    if (size) *size = u32(n);
    return p;
}

// Null for a language without a layout of its own, 8 for instance; the caller then falls back to
// homeBtn.arc and language 0.
const char* layout_name(int lang) {
    switch (lang) {
    case 0: return "homeBtn.arc";
    case 1: return "homeBtn_ENG.arc";
    case 2: return "homeBtn_GER.arc";
    case 3: return "homeBtn_FRA.arc";
    case 4: return "homeBtn_SPA.arc";
    case 5: return "homeBtn_ITA.arc";
    case 6: return "homeBtn_NED.arc";
    case 7: return "homeBtn_CHN.arc";
    case 9: return "homeBtn_KOR.arc";
    default: return nullptr;
    }
}

bool wide() { return klvwk.wide != 0; }
f32 xlimit() { return wide() ? CURSOR_X_WIDE : 1.0f; }

f32 clampf(f32 v, f32 lo, f32 hi) { return v < lo ? lo : v > hi ? hi : v; }

bool menu_open() { return (klvwk.pause_a & 0x4) != 0; }

void open_menu() {
    klvwk.pause_a |= 0x4;
    HBMInit();
    for (int ch = 0; ch < 4; ch++) {
        ControllerData.wiiCon[ch].kpad = &kpad[ch];
        ControllerData.wiiCon[ch].pos = Vec2{0.0f, 0.0f};
    }
    HBMSetAdjustFlag(1);
    wiiSndSetMasterVolume(0.0f, 100);
    wiiVibAllStop();
    klvBgmPause(0, -1);
    klvBgmPause(1, -1);
    for (int ch = 0; ch < 4; ch++) klvVcePause(ch, true, 0);
    for (int ch = 0; ch < 4; ch++) wiiPadControlDpd(ch, 2);
    IconAction = 0;
    HBMenuDisableTime = 0.5f;
}

// The prohibition icon starts, or is kept on.
void icon_restart() {
    switch (IconAction) {
    case 0:
        IconAction = 1;
        IconAlpha = 0.0f;
        IconTimer = 0.5f;
        break;
    case 2: IconTimer = 1.0f; break;
    case 3:
        IconAction = 1;
        // Turns a fade-out round without a jump in brightness: at alpha 0.4 the timer becomes 0.3,
        // and icon_step's 1 - 0.3 / 0.5 gives 0.4 again.
        IconTimer = 0.5f * (1.0f - IconAlpha);
        break;
    default: break;
    }
}

// 2. while the menu is closed
void closed_step() {
    bool home = false;
    for (int ch = 0; ch < 4; ch++) home |= (klvwk.pad[ch].sys_pressed & 0x0F) != 0;
    if (HBMenuDisableTime > 0.0f) HBMenuDisableTime -= klvwk.frames_f / 60.0f;
    bool may = !(klvwk.mode & 0x20) && !(HBMenuDisableTime > 0.0f);
    if (home && may) {
        for (int ch = 0; ch < 4; ch++) {
            u32 type;
            // One busy controller on any channel is enough to keep the menu shut for this press.
            if (WPADProbe(ch, &type) == WPAD_ERR_BUSY) may = false;
        }
    }
    // A menu that could not be created never opens; the press shows the icon instead.
    if (!(HBMenuFlag & 0x80000000u)) may = false;
    if (!home) return;
    if (may) open_menu();
    else if (!(klvwk.mode & 0x40)) icon_restart();
}

// 3. the controllers, as cursors
void feed_controllers() {
    for (int ch = 0; ch < 4; ch++) {
        HBMKPadData& d = ControllerData.wiiCon[ch];
        u32 type = 0;
        s32 r = WPADProbe(ch, &type);
        if (r == WPAD_ERR_NONE && type != 1 && type != 2) type = 0;
        // These four errors keep the controller attached; any other failure detaches it by
        // clearing kpad, while its cursor position stays for a later return.
        if (r != WPAD_ERR_NONE && r != WPAD_ERR_BUSY && r != WPAD_ERR_TRANSFER && r != WPAD_ERR_INVALID && r != WPAD_ERR_CORRUPTED) {
            d.kpad = nullptr;
            continue;
        }
        d.kpad = &kpad[ch];
        d.use_devtype = type;
        bool moved = false;
        if (type == 2) {
            moved = calcDigitalCursorPos(kpad[ch].ex_status.cl.hold, &d.pos) != 0;
            const f32 fr = klvwk.frames_f;
            f32 dx = clampf(fr * kpad[ch].ex_status.cl.lstick.x / STICK_DIV, -1.0f, 1.0f);
            f32 dy = clampf(fr * kpad[ch].ex_status.cl.lstick.y / STICK_DIV, -1.0f, 1.0f);
            if (dx != 0.0f || dy != 0.0f) {
                d.pos.x = clampf(d.pos.x + dx, -xlimit(), xlimit());
                // Subtracted because cursor y grows downwards, as the direction buttons show,
                // while the stick's y is taken as positive upwards.
                d.pos.y = clampf(d.pos.y - dy, -1.0f, 1.0f);
                moved = true;
            }
        }
        // Buttons and stick win over pointing. With neither moving and no valid pointer, the
        // cursor stays where it was.
        if (!moved && kpad[ch].dpd_valid_fg > 0) {
            d.pos.x = kpad[ch].pos.x;
            d.pos.y = kpad[ch].pos.y;
        }
    }
}

// 4. the choice, the menu's sound and its drawing
void open_step() {
    feed_controllers();
    switch (HBMCalc(&ControllerData)) {
    case HBM_SELECT_HOMEBTN:
        klvwk.pause_a &= u16(~0x4);
        wp_hbm_end();
        wiiSndSetMasterVolume(1.0f, 100);
        klvBgmPause(0, 1);
        klvBgmPause(1, 1);
        for (int ch = 0; ch < 4; ch++) klvVcePause(ch, false, 0);
        break;
    case HBM_SELECT_BTN1:
        // The pause bit is left set here, but WiiResetFlag makes HBMenu_Draw return at once from
        // the next call on.
        WiiResetFlag = 1;
        wiiwk.reset_req |= 0x8;
        break;
    case HBM_SELECT_BTN2:
        klvwk.pause_a &= u16(~0x4);
        if (klvwk.disc_err == 0) {
            if (klvwk.soft_reset_hook) klvwk.soft_reset_hook();
        } else {
            WiiResetFlag = 1;
            wiiwk.reset_req |= 0x8;
        }
        break;
    default: break;
    }
    // Reached after every choice, so the menu is still drawn once in the call that closes it.
    HBMUpdateSound();
    const GXRenderModeObj* rm = static_cast<const GXRenderModeObj*>(klvsys.rmode);
    const f32 s = f32(klvwk.scr_h) / 456.0f;
    const f32 w = rm ? f32(rm->viWidth) / 640.0f : 1.0f;
    const f32 e = (klvwk.mode & 0x2) ? f32(klvsys.pal_lines) : 0.0f;
    const f32 X = wide() ? 416.0f : 304.0f;
    Mtx44 m;
    // With scr_h 456, viWidth 640 and neither wide nor mode bit 0x2, the view spans -304 to 304 by
    // -228 to 228. The extra pal_lines extend only the bottom edge.
    C_MTXOrtho(m, 228.0f * s, -(228.0f + e) * s, -X * w, X * w, 0.0f, 500.0f);
    GXSetProjection(m, GX_ORTHOGRAPHIC);
    HBMDraw();
}

// 5. the prohibition icon's stages
void icon_step() {
    if (IconAction <= 0) return;
    // At frames_f 2 each call takes 1/30 second, so the first step of a fresh fade-in leaves 0.467
    // and an alpha of about 0.07.
    IconTimer -= klvwk.frames_f / 60.0f;
    if (IconTimer <= 0.0f) {
        if (IconAction == 1) {
            IconAction = 2;
            IconAlpha = 1.0f;
            IconTimer = 1.0f;
        } else if (IconAction == 2) {
            IconAction = 3;
            IconTimer = 0.5f;
        } else {
            IconAction = 0;
            IconAlpha = 0.0f;
        }
    } else if (IconAction == 1) {
        IconAlpha = 1.0f - IconTimer / 0.5f;
    } else if (IconAction == 3) {
        IconAlpha = IconTimer / 0.5f;
    }
    if (IconAction > 0 && !menu_open()) HBMenu_DisableIconDraw();
}

}  // namespace

// Returns 1 only when everything is loaded and the menu created. A failure returns 0 with the
// earlier blocks still held, and HBMenu_CleanupData frees them.
int HBMenu_InitData() {
    HBMenuFlag = 0;
    OSInitMutex(&HBMenuMutex);
    HBSEdata = HBSEbuff = HBLayout = HBSpeaker = HBMessage = HBConfig = nullptr;
    HBSEdata = load("/HomeButton2/HomeButtonSe.arc");
    if (!HBSEdata) return 0;
    HBMenuFlag |= 0x1;
    HBSEbuff = klvMemGet(HBSE_BUFF_SIZE, 32, 1);
    if (!HBSEbuff) return 0;
    int lang = SCGetLanguage();
    const char* name = layout_name(lang);
    if (!name) {
        name = "homeBtn.arc";
        lang = 0;
    }
    char path[64];
    std::snprintf(path, sizeof path, "/HomeButton2/%s", name);
    if (!(HBLayout = load(path))) return 0;
    HBMenuFlag |= 0x2;
    if (!(HBSpeaker = load("/HomeButton2/SpeakerSe.arc"))) return 0;
    HBMenuFlag |= 0x4;
    if (!(HBMessage = load("/HomeButton2/home.csv"))) return 0;
    HBMenuFlag |= 0x8;
    if (!(HBConfig = load("/HomeButton2/config.txt", &HBConfigSize))) return 0;
    HBMenuFlag |= 0x10;
    HBInfo = HBMDataInfo{};
    HBInfo.layoutBuf = HBLayout;
    HBInfo.spkSeBuf = HBSpeaker;
    HBInfo.msgBuf = HBMessage;
    HBInfo.configBuf = HBConfig;
    HBInfo.backFlag = 1;
    HBInfo.region = lang;
    HBInfo.configBufSize = HBConfigSize;
    HBInfo.frameDelta = (klvwk.mode & 0x2) ? 2.0f * 1.2f : 2.0f;
    HBInfo.adjust = wide() ? Vec2{1.3684210f, 1.0f} : Vec2{1.0f, 1.0f};
    HBInfo.pAllocator = klvGetAllocator(1);
    OSLockMutex(&HBMenuMutex);
    bool ok = HBMCreate(&HBInfo);
    if (ok) HBMCreateSound(HBSEdata, HBSEbuff, HBSE_BUFF_SIZE);
    OSUnlockMutex(&HBMenuMutex);
    if (!ok) return 0;
    HBMenuFlag |= 0x80000000u;
    HBMenuDisableTime = 0.0f;
    return 1;
}

void HBMenu_Draw() {
    if (!(klv_init_flag & 0x4) || WiiResetFlag == 1) return;
    if (!menu_open()) closed_step();
    // Tested afresh rather than with else, so a menu opened by closed_step is stepped and drawn in
    // the same call.
    if (menu_open() && (HBMenuFlag & 0x80000000u)) open_step();
    icon_step();
}

void HBMenu_DisableIconDraw() {
    PRIM_SPR spr;
    std::memset(&spr, 0, sizeof spr);
    int tw = 0, th = 0;
    klvTexSize(TEX_ID_HBM_NOUSE, &tw, &th);
    // Full alpha is 128, not 255: an IconAlpha of 0.5 gives 64 and the colour 0x40808080.
    const int a = int(128.0f * IconAlpha);
    spr.col = (u32(a) << 24) | 0x808080u;
    spr.attr = 0x61;
    spr.tex = TEX_ID_HBM_NOUSE;
    spr.layer = 0x101F;
    int x, y;
    if (wide()) {
        x = klvwk.w2d - (klvwk.deb_x + 72);
        y = klvwk.scr_h - (klvwk.deb_y + 72);
    } else {
        x = klvwk.scr_w - (klvwk.deb_x + 72);
        y = klvwk.scr_h - klvwk.deb_y - 86;
    }
    // Positions, sizes and texture coordinates are in sixteenths, so x 500 is stored as 8000. The
    // second pos entry is the size, and the zeroed first uv makes the sprite show the whole
    // texture.
    spr.pos[0][0] = s16(x * 16);
    spr.pos[0][1] = s16(y * 16);
    spr.pos[1][0] = s16(tw * 16);
    spr.pos[1][1] = s16(th * 16);
    spr.uv[1][0] = s16(tw * 16);
    spr.uv[1][1] = s16(th * 16);
    klvSetSprt(&spr);
}

int calcDigitalCursorPos(u32 b, Vec2* pos) {
    const f32 step = klvwk.frames_f / STICK_DIV;
    // A diagonal moves 0.7071 of the step on both axes, which keeps its speed equal to a straight
    // move.
    const f32 diag = 0.7071f * step;
    const u32 dirs = b & (WPAD_CL_BUTTON_UP | WPAD_CL_BUTTON_LEFT | WPAD_CL_BUTTON_DOWN | WPAD_CL_BUTTON_RIGHT);
    switch (dirs) {
    case WPAD_CL_BUTTON_UP: pos->y -= step; break;
    case WPAD_CL_BUTTON_LEFT: pos->x -= step; break;
    case WPAD_CL_BUTTON_DOWN: pos->y += step; break;
    case WPAD_CL_BUTTON_RIGHT: pos->x += step; break;
    case WPAD_CL_BUTTON_UP | WPAD_CL_BUTTON_LEFT: pos->y -= diag, pos->x -= diag; break;
    case WPAD_CL_BUTTON_UP | WPAD_CL_BUTTON_RIGHT: pos->y -= diag, pos->x += diag; break;
    case WPAD_CL_BUTTON_DOWN | WPAD_CL_BUTTON_LEFT: pos->y += diag, pos->x -= diag; break;
    case WPAD_CL_BUTTON_DOWN | WPAD_CL_BUTTON_RIGHT: pos->y += diag, pos->x += diag; break;
    // No direction, opposite ones or three at once leave the position untouched and return 0,
    // which lets the pointer take over in feed_controllers. A move stopped by the edge still
    // returns 1.
    default: return 0;
    }
    pos->x = clampf(pos->x, -xlimit(), xlimit());
    pos->y = clampf(pos->y, -1.0f, 1.0f);
    return 1;
}

void HBMenu_CleanupData() {
    // This block is loaded first, so null means nothing else is held; it also makes a second call
    // harmless.
    if (!HBSEdata) return;
    if (HBMenuFlag & 0x80000000u) {
        // The menu is deleted before the blocks are freed because HBInfo handed it pointers into
        // them.
        OSLockMutex(&HBMenuMutex);
        HBMDeleteSound();
        HBMDelete();
        OSUnlockMutex(&HBMenuMutex);
        HBMenuFlag &= ~0x80000000u;
    }
    for (void** p : {&HBConfig, &HBMessage, &HBSpeaker, &HBLayout, &HBSEdata, &HBSEbuff}) {
        if (*p) klvMemFree(*p);
        *p = nullptr;
    }
}
