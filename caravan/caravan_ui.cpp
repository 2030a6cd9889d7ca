// The caravan map interface's requests: steps set bits in the request word and this check plays
// each element's in, loop and out animations in turn, so every sequence lives in one place.
#include "app/work.h"
#include "caravan/caravan_work.h"
#include "library/klv_work.h"
#include "library/wii_pad.h"
#include "ui/HelpBar.h"
#include "ui/SprAnim.h"

namespace {

constexpr long kOrder = 3861;
constexpr f32 kScrollFade = 384.0f;  // the bird's-eye banner's fade, 1/32-frame units

// The id is turned into the controller's form first, so callers pass the plain id. A bar already
// on screen only changes its text and does not start again.
void help(int id) {
    id = caravan_pad_help(id);
    if (HelpBar_IsDisp()) HelpBar_SetTextID(id);
    else HelpBar_Start(id);
}

}  // namespace

// The map reads user 0's buttons; its texts name them for that user's controller.
int caravan_pad_help(int id) { return HelpBar_PadText(id, wiiConGetExtension(0)); }

int caravan_map_help(bool menu) {
    const bool no_save = (app_wk.flag & 0x8000) != 0;
    return menu ? (no_save ? 2629 : 2628) : (no_save ? 2627 : 2626);
}

void caravan_set_help(int id) { help(id); }

// Ends the start and bird's-eye banners as well as the whole main player, so a sequence that calls
// this must ask again for any loop it wants to keep.
void ui_ssa_stop() {
    Caravan_WORK* w = gpCaravan_Work;
    if (CSprAnim* p = w->spr[CARAVAN_SPR_START]) p->EndSsa(0);
    if (CSprAnim* p = w->spr[CARAVAN_SPR_MAIN])
        for (int s = 0; s <= 12; s++) p->EndSsa(s);
    if (CSprAnim* p = w->spr[CARAVAN_SPR_SCROLL]) p->EndSsa(0);
}

// Each sequence is a chain of bits: a request plays the way in and sets a waiting bit, whose end
// sets the bit of the loop. The blocks run from top to bottom, so a bit set for a later block is
// served in the same call, while one set for an earlier block waits for the next call.
int ui_action_chk() {
    Caravan_WORK* w = gpCaravan_Work;
    u32& r = w->ui_request;
    CSprAnim* banner = w->spr[CARAVAN_SPR_START];
    CSprAnim* main = w->spr[CARAVAN_SPR_MAIN];
    CSprAnim* scroll = w->spr[CARAVAN_SPR_SCROLL];
    CARAVAN_SSA_CALLBACKS& cb = w->cb;
    auto play = [](CSprAnim* p, int slot, u32 flags, SpriteAnimationCallback* c) {
        if (p != nullptr) p->PlaySsa(slot, kOrder, 0, 0, flags, c);
    };
    // A missing player counts as ended, so a sequence still runs through to its last flag change.
    auto ended = [](CSprAnim* p, int slot) { return p == nullptr || p->SlotEnded(slot); };
    int result = 0;
    // the start banner
    if (r & 0x1) {
        play(banner, 0, 0x40, nullptr);
        r = (r | 0x2) & ~0x1u;
    }
    if ((r & 0x2) && ended(banner, 0)) r &= ~0x2u;
    // the map interface in, loop and out
    if (r & (0x4 | 0x8)) {
        play(main, 3, 0x40, cb.pNext);
        help(caravan_map_help((r & 0x8) != 0));
        r = (r | 0x10) & ~0xCu;
        result = 1;
    }
    if ((r & 0x10) && ended(main, 3)) {
        ui_ssa_stop();
        r = (r | 0x20) & ~0x10u;
        // Set only when the way in has finished; the way out clears it as soon as it starts.
        w->flag |= CARAVAN_FLAG_UI_ACTION;
    }
    if (r & 0x20) {
        play(main, 4, 0x48, cb.pNext);
        // No waiting bit follows, since the loop runs until ui_ssa_stop ends it.
        r &= ~0x20u;
        result = 1;
    }
    if (r & (0x40 | 0x80)) {
        ui_ssa_stop();
        play(main, 5, 0x40, cb.pNext);
        // Both bits play the same way out; 0x80 leaves the help bar standing.
        if (r & 0x40) HelpBar_Hide();
        r = (r | 0x100) & ~0xC0u;
        w->flag &= ~CARAVAN_FLAG_UI_ACTION;
        result = 1;
    }
    if ((r & 0x100) && ended(main, 5)) {
        ui_ssa_stop();
        r &= ~0x100u;
        w->flag &= ~CARAVAN_FLAG_UI;
    }
    // the in-map menu
    if (r & 0x200) {
        play(main, 0, 0x40, cb.pMenuTop);
        // The information panel comes in with the menu, but only slot 0 is waited for.
        play(main, 6, 0x40, cb.pInfo);
        r = (r | 0x400) & ~0x200u;
        result = 1;
    }
    if ((r & 0x400) && ended(main, 0)) {
        ui_ssa_stop();
        r = (r | 0x800) & ~0x400u;
    }
    if (r & 0x800) {
        play(main, 1, 0x48, cb.pMenuTop);
        play(main, 7, 0x48, cb.pInfo);
        // The stop above also ended the map's loop. Its block stands higher up, so slot 4 returns
        // in the next call.
        r = (r | 0x20) & ~0x800u;
        result = 1;
    }
    if (r & (0x1000 | 0x2000)) {
        ui_ssa_stop();
        play(main, 2, 0x40, cb.pMenuTop);
        play(main, 8, 0x40, cb.pInfo);
        // 0x2000 takes the map interface out together with the menu; 0x1000 closes the menu alone
        // and brings the map's loop back.
        if (r & 0x2000) {
            play(main, 5, 0x40, cb.pNext);
            w->flag &= ~CARAVAN_FLAG_UI_ACTION;
            r |= 0x8000;
        } else {
            r |= 0x4000 | 0x20;
        }
        r &= ~0x3000u;
        result = 1;
    }
    if ((r & (0x4000 | 0x8000)) && ended(main, 2)) {
        ui_ssa_stop();
        // The stop just ended slot 4 too, so it is asked for once more unless the interface is
        // leaving.
        if (!(r & 0x8000)) r |= 0x20;
        r &= ~0xC000u;
    }
    // the information panel
    if (r & 0x10000) {
        play(main, 6, 0x40, cb.pInfo);
        r = (r | 0x20000) & ~0x10000u;
        result = 1;
    }
    if ((r & 0x20000) && ended(main, 6)) {
        ui_ssa_stop();
        r = (r | 0x40000) & ~0x20000u;
    }
    if (r & 0x40000) {
        play(main, 7, 0x48, cb.pInfo);
        r &= ~0x40000u;
        result = 1;
    }
    if (r & 0x80000) {
        ui_ssa_stop();
        play(main, 8, 0x40, cb.pInfo);
        r = (r | 0x100000) & ~0x80000u;
        result = 1;
    }
    if ((r & 0x100000) && ended(main, 8)) {
        ui_ssa_stop();
        r &= ~0x100000u;
        w->flag &= ~CARAVAN_FLAG_UI;
    }
    // the bird's-eye banner fades in and out over the same counter
    const bool scrolling = scroll != nullptr && scroll->HasParts() && (scroll->SlotFlags(0) & 0x3);
    if (r & 0x200000) {
        // A request while the banner is already playing is dropped, so its fade does not start
        // again from 0.
        if (!scrolling) {
            play(scroll, 0, 0x48, cb.pScroll);
            w->scroll_fade = 0.0f;
            r |= 0x400000;
            result = 1;
        }
        r &= ~0x200000u;
    }
    if (r & 0x400000) {
        w->scroll_fade += klvwk.frame_step_f;
        if (w->scroll_fade >= kScrollFade) {
            w->scroll_fade = kScrollFade;
            r &= ~0x400000u;
        }
    }
    if (r & 0x800000) {
        // Tested afresh because the block above may have started the banner in this very call,
        // after `scrolling` was taken.
        if (scroll != nullptr && scroll->HasParts() && (scroll->SlotFlags(0) & 0x3)) {
            // Counts down from wherever the fade in had got to, so an interrupted fade turns round
            // without a jump.
            w->scroll_fade -= klvwk.frame_step_f;
            if (w->scroll_fade <= 0.0f) {
                scroll->EndSsa(0);
                w->scroll_fade = 0.0f;
                r &= ~0x800000u;
                result = 1;
            }
        } else {
            r &= ~0x800000u;
        }
        // The fade in is cancelled, or both would go on moving the same counter.
        r &= ~0x400000u;
    }
    return result;
}
