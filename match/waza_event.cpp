// The special-move scene's timed events: each event of the sound-animation track carries a code
// that switches layouts, post-effects, particle effects on props, faces, outlines, rim colours,
// partner forms, lip-sync and numbered voice lines, or ends the scene. The voice queue plays the
// numbered lines in order, a line waiting for the one before it on its channel.
#include <cstdio>
#include <cstring>

#include "app/debug.h"
#include "app/mchg.h"
#include "app/sound.h"
#include "app/work.h"
#include "chara/PostEffect.h"
#include "chara/WazaNodeCalcWorldCallback.h"
#include "chara/pchr_map.h"
#include "library/klvAnimSound.h"
#include "library/wii_debug.h"
#include "library/klvScnMdl.h"
#include "library/klv_eff.h"
#include "library/klv_work.h"
#include "library/wii_sound.h"
#include "match/PlayerDef.h"
#include "match/camera.h"
#include "match/match_gui.h"
#include "match/waza.h"
#include "match/waza_work.h"
#include "platform/addr.h"
#include "platform/endian.h"
#include "platform/nw4r/g3d/g3d.h"

using namespace nw4r::g3d;

namespace {
// Event code 110 sets this bit and code 100 clears it.
constexpr u32 APPF_STADIUM_HIDE = 0x400;
constexpr int EFFECT_ROWS = 4;

// Dereferences without a test, so the scene's work must exist; waz_cb_snd_anim tests g_pWaza
// before it gets here.
WAZA_WORK& W() { return *g_pWaza; }

// Section 0 is read as a table of big-endian 32-bit addresses, one per name. An index outside the
// table, such as -1, gives null, which callers treat as no name.
const char* waz_name(s32 index) {
    if (index < 0 || index >= app_wk.waza_sec_num[0] || app_wk.waza_sec[0] == nullptr) return nullptr;
    return klvPtr<const char>(get_be32(app_wk.waza_sec[0] + 4 * index));
}

const u8* scene_kind() { return WAZGetSceneKind(W().start_id); }

// Builds the line's name in place by overwriting the last character of vce_name, so the index must
// be one digit and the name keeps the digit asked for last. An empty name gives -1.
int voice_id(int index) {
    WAZA_WORK& w = W();
    const size_t n = std::strlen(w.vce_name);
    if (n == 0) return -1;
    w.vce_name[n - 1] = char('0' + index);
    return wiiSndGetNameToID(w.vce_name);
}

bool sounding(int ch) { return klvVcePlayChk(ch) == 2; }

// ---- Effects on props ----

int effect_row(u32 code) {
    // The create and destroy codes of a pair must give the same row, or effect_destroy would look
    // up the wrong handle: 430 and 431 both give 3, while 410 and 411 take the default 0.
    switch (code) {
    case 420:
    case 421: return 1;
    case 430:
    case 431: return 3;
    default: return 0;
    }
}

void effect_create(int row) {
    WAZA_WORK& w = W();
    if (w.eff_tbl == nullptr || row >= EFFECT_ROWS) return;
    // A row is 12 bytes, three name indices: effect, prop and node. The node name may be null;
    // without the effect or the prop nothing is created.
    const u8* r = w.eff_tbl + 12 * row;
    const char* eff = waz_name(s32(get_be32(r)));
    const char* prop = waz_name(s32(get_be32(r + 4)));
    const char* node = waz_name(s32(get_be32(r + 8)));
    if (eff == nullptr || prop == nullptr) return;
    for (int k = 0; k < WAZA_PROPS; k++) {
        if (w.prop[k].mdl == nullptr || std::strcmp(w.prop[k].name, prop) != 0) continue;
        const u32 h = klvEffCreate(eff, 0.0f, nullptr);
        if (h == 0) return;
        // A negative prop marks a free entry. When none is free the effect still runs, and eff_row
        // keeps its handle so that effect_destroy can end it.
        for (WAZA_EFFECT& e : w.eff)
            if (e.prop < 0) {
                e = WAZA_EFFECT{k, node, h};
                break;
            }
        w.eff_row[row] = h;
        return;
    }
}

void effect_destroy(int row) {
    WAZA_WORK& w = W();
    const u32 h = w.eff_row[row];
    if (h == 0) return;
    // The entry is freed even when the effect has already ended by itself; the enable check below
    // then skips the destroy call.
    for (WAZA_EFFECT& e : w.eff)
        if (e.handle == h) e = WAZA_EFFECT{-1, nullptr, 0};
    if (klvEffIsEnable(h)) klvEffDestroy(h);
    w.eff_row[row] = 0;
}

// ---- Post-effects ----

void post_effect(u32 code) {
    // Blur work is freed before any switch, so it exists only while one of the three blur codes is
    // in force. A code that matches no branch leaves the hook null, which turns the post-effect
    // off.
    Blur_FreeWork();
    KLV_HOOK hook = nullptr;
    if (code >= 310 && code <= 319) {
        // The last digit is the level: code 313 gives 3.
        g_nBloomLevel = s32(code - 310);
        hook = Bloom_Exec;
    } else if (code == 320 || code == 330 || code == 340) {
        Blur_AllocWork(0.5f, code == 320 ? 0.0f : code == 330 ? 16.0f : -16.0f);
        hook = Blur_Exec;
    } else if (code == 350) {
        hook = DepthOfField_Exec;
    }
    klvwk.post_eff_hook = hook;
}

// ---- Voices ----

void reassign_channels(int first) {
    WAZA_WORK& w = W();
    int ch = first;
    for (int i = 0; i < w.voice_num; i++) {
        w.voice[i].ch = u8(ch);
        ch = ch == 4 ? 5 : 4;
    }
    if (w.voice_num > 0) w.voice[0].load_req = 1;
}

void play_special(s32 id, int ch) {
    // A negative id means the sound name was not found at setup; the event then plays nothing.
    if (id >= 0) appVcePlay(id, ch, 1000);
}

// ---- Participants ----

void partner_change(int slot) {
    // Swaps a participant to his second model. The first one stays in the scene but is scaled to
    // zero, and the own flag moves over, so later face resets and rim colours reach the new model.
    // A slot without a second model is left untouched.
    WAZA_WORK& w = W();
    if (slot < 0 || slot >= WAZA_PARTICIPANTS) return;
    WAZA_MODEL_ENTRY& a = w.part[slot].mdl[0];
    WAZA_MODEL_ENTRY& b = w.part[slot].mdl[1];
    if (b.def == nullptr) return;
    a.own = 0;
    if (a.cb != nullptr) a.cb->SetScale(0.0f);
    b.own = 1;
    // The definition's scale is in thousandths: 1200 gives 1.2.
    if (b.cb != nullptr) b.cb->SetScale(f32(s32(b.def->scale)) / 1000.0f);
}

void lip_update() {
    WAZA_WORK& w = W();
    bool any = false;
    for (const WAZA_PARTICIPANT& p : w.part) any = any || p.talk != 0;
    // The lip animation restarts only when the scene goes from nobody talking to somebody; a
    // second speaker joins at the running frame.
    if (any && !w.lip_on) w.lip_frame = 0.0f;
    w.lip_on = any ? 1 : 0;
}

void talk(int slot, bool on) {
    WAZA_WORK& w = W();
    if (slot < 0 || slot >= WAZA_PARTICIPANTS) return;
    WAZA_PARTICIPANT& p = w.part[slot];
    p.talk = on ? 1 : 0;
    // Lip-sync may have left the mouth at some other frame, so the shown model returns to the face
    // that xchg_facical stored last.
    if (!on)
        for (WAZA_MODEL_ENTRY& e : p.mdl)
            if (e.own && e.def != nullptr) wazSetFace(e, e.face);
    lip_update();
}

void rim_colour(int k) {
    WAZA_WORK& w = W();
    const u8* kind = scene_kind();
    if (kind == nullptr) return;
    // The record holds three parallel columns of four words: slot, colour, and length in
    // thousandths. For code 620, k is 2, so they are read at bytes 240, 256 and 272.
    const s32 slot = s32(get_be32(kind + 232 + 4 * k));
    if (slot < 0 || slot >= WAZA_PARTICIPANTS) return;
    const u32 col = get_be32(kind + 248 + 4 * k);
    const f32 len = f32(s32(get_be32(kind + 264 + 4 * k))) / 1000.0f;
    for (WAZA_MODEL_ENTRY& e : w.part[slot].mdl)
        if (e.own && e.body != nullptr) {
            e.body->SetFalloff(col, len);
            break;
        }
}

void facial_table(int slot, int code) {
    WAZA_WORK& w = W();
    if (app_wk.waza_facial == nullptr) return;
    // Rows are 16 bytes: move, participant slot, player id, frame. A move number below 1 ends the
    // table, so it needs that closing row.
    for (const u8* r = app_wk.waza_facial; s32(get_be32(r)) >= 1; r += 16) {
        if (s32(get_be32(r)) != w.start_id || s32(get_be32(r + 4)) != slot) continue;
        const s32 pid = s32(get_be32(r + 8)), frame = s32(get_be32(r + 12));
        for (WAZA_MODEL_ENTRY& e : w.part[slot].mdl)
            if (e.def != nullptr && ChkPlyIDIsSame(e.ply_id, pid, 1) == 1) {
                // The frame goes to both models of the slot, not just to the one whose player
                // matched.
                xchg_facical(code, frame);
                cprintf("wazFacial move %d participant %d player %d frame %d shown %d\n", int(w.start_id), slot, int(e.ply_id), int(frame),
                        int(e.head != nullptr && e.head->GetAnmObj(nw4r::g3d::ANMOBJTYPE_TEXSRT) != nullptr));
                break;
            }
    }
}

}  // namespace

void wazSetFace(WAZA_MODEL_ENTRY& e, f32 frame) {
    WAZA_WORK& w = W();
    if (e.head == nullptr) return;
    // The face animation is bound on first use and reused from then on.
    AnmObj* a = e.head->GetAnmObj(ANMOBJTYPE_TEXSRT);
    if (a == nullptr) a = WAZBindFaceAnm(e.def, e.head);
    if (a == nullptr) return;
    bool listed = false;
    // Listing the animation once in head_anm is what lets wazSkipFrame tell faces from ordinary
    // animations and leave them alone.
    for (int k = 0; k < w.head_anm_num; k++) listed = listed || w.head_anm[k] == a;
    if (!listed && w.head_anm_num < WAZA_HEAD_ANMS) w.head_anm[w.head_anm_num++] = a;
    a->SetFrame(frame);
    // Rate 0 holds the chosen frame: the animation serves as a set of still faces.
    a->SetUpdateRate(0.0f);
}

void xchg_facical(int code, int frame) {
    int slot;
    f32 f;
    // Slot and frame are set only inside these four ranges, so callers must stay within them. Code
    // 520 gives slot 2 with frame 53, code 560 slot 2 with frame 0; only 910 to 913 use the frame
    // argument.
    if (code >= 500 && code <= 530) slot = (code - 500) / 10, f = 53.0f;
    else if (code >= 540 && code <= 570) slot = (code - 540) / 10, f = 0.0f;
    else if (code >= 900 && code <= 903) slot = code - 900, f = 42.0f;
    else if (code >= 910 && code <= 913) slot = code - 910, f = f32(frame);
    else app_err_prt("failed waza facial [%d]", code);
    for (WAZA_MODEL_ENTRY& e : W().part[slot].mdl) {
        if (e.def == nullptr) continue;
        wazSetFace(e, f);
        // Remembered so that talk can restore this face when the participant stops speaking.
        e.face = f;
    }
}

void xchg_edge(int code) {
    int slot, mode;
    // The tens digit is the mode and the last digit the slot: 1012 is mode 1 for slot 2. Mode 0
    // clears both edge settings, mode 1 turns on the second edge colour, mode 2 hides the edge.
    if (code >= 1000 && code <= 1003) slot = code - 1000, mode = 0;
    else if (code >= 1010 && code <= 1013) slot = code - 1010, mode = 1;
    else if (code >= 1020 && code <= 1023) slot = code - 1020, mode = 2;
    else app_err_prt("failed waza edge [%d]", code);
    for (WAZA_MODEL_ENTRY& e : W().part[slot].mdl) {
        if (e.def == nullptr || e.head == nullptr) continue;
        // The head hangs under the body, so the settings go to the topmost parent rather than to
        // the head itself.
        KlvScnMdl* m = e.head;
        while (m->GetParent() != nullptr) m = m->GetParent();
        if (mode == 1) m->EnableEdgeColor2();
        else m->DisableEdgeColor2();
        if (mode == 2) m->EnableEdgeHide();
        else m->DisableEdgeHide();
        // The global flag is only raised here; modes 0 and 2 leave it as it is, and event 1040
        // clears it.
        if (mode == 1) klvwk.flag |= KLV_FLAG_OUTLINE2;
    }
}

void wazShowEffLine(bool on) {
    WAZA_WORK& w = W();
    // The mode is read when hiding as well as when showing, so it should change only while no
    // lines are up. The shown flag makes repeated calls do nothing.
    if (w.effline_mode == 2) {
        if (on && !w.effline_shown) {
            w.line = CreateHerotimeLine();
            w.effline_shown = 1;
        } else if (!on && w.effline_shown) {
            DestroyHerotimeLine(w.line);
            w.line = 0;
            w.effline_shown = 0;
        }
    } else {
        if (on && !w.effline_shown) {
            match_gui_wazaeff_start();
            w.effline_shown = 1;
        } else if (!on && w.effline_shown) {
            match_gui_wazaeff_stop();
            w.effline_shown = 0;
        }
    }
}

void wazSkipFrame(int frame) {
    WAZA_WORK& w = W();
    if (w.scene_anim != nullptr) w.scene_anim->SetFrame(f32(frame));
    if (w.skipping) {
        if (auto* t = static_cast<nw4r::snd::detail::klvAnimSoundImpl*>(w.snd_anm)) {
            const s32 last = w.snd_frames - 1;
            // Clamped to the track: with 100 frames, 150 becomes 99 and -5 becomes 0.
            const s32 to = frame < 0 ? 0 : frame > last ? last : frame;
            if (last >= 0) t->UpdateFrame(f32(to), nw4r::snd::detail::PLAY_DIRECTION_FORWARD);
            w.snd_frame = f32(to);
        }
    }
    // Cleared only after the sound track has been moved, so that events raised by that move still
    // meet the filter in waz_cb_snd_anim.
    w.skipping = 0;
    for (int i = 0; i < app_wk.resobj_listnum; i++) {
        const RESOBJ_SLOT& s = app_wk.resobj[app_wk.resobj_list[i]];
        // Tag 3 marks the animations; the cast below is valid for that tag alone, since models are
        // listed under other tags.
        if (s.obj == nullptr || s.tag != 3) continue;
        auto* a = static_cast<AnmObj*>(s.obj);
        bool face = false;
        for (int k = 0; k < w.head_anm_num; k++) face = face || w.head_anm[k] == a;
        // Faces keep their frame because it selects an expression, not a point in time.
        if (!face) a->SetFrame(f32(frame));
    }
}

void waz_cb_snd_anim(int, long, const char*, unsigned long code, void*) {
    if (g_pWaza == nullptr) return;
    const WAZA_WORK& w = W();
    const u32 c = u32(code);
    if (w.skipping) {
        // Outline settings last beyond their frame, so they must be applied even when their event
        // is jumped over. Numbered voice lines pass only during a setup skip; all other codes are
        // dropped.
        const bool outline = c >= 1000 && c <= 1110;
        const bool voice = w.setup_skip && c >= 800 && c <= 808;
        if (!outline && !voice) return;
    }
    wazEvent(c);
}

// Order matters in this chain: the create codes 420, 430 and 440 also lie within the destroy range
// 411 to 441 and must be tested first. Unknown codes do nothing, and a multiple of 2000 asks for
// the scene's end.
void wazEvent(u32 c) {
    WAZA_WORK& w = W();
    if (c == 100) app_wk.flag &= ~APPF_STADIUM_HIDE;
    else if (c == 110) app_wk.flag |= APPF_STADIUM_HIDE;
    else if (c == 120 || c == 121) w.lyt_shown[0] = c == 120;
    else if (c == 130 || c == 131) w.lyt_shown[1] = c == 130;
    else if (c == 220) {
        // Takes the group's last object out and holds it until code 230 puts it back. The null
        // test stops a second 220 from overwriting the held object.
        if (w.stored == nullptr && w.group != nullptr) w.stored = w.group->PopBack();
    } else if (c == 230) {
        if (w.stored != nullptr && w.group != nullptr) w.group->PushBack(w.stored);
        w.stored = nullptr;
    } else if (c == 240 || c == 245) wazShowEffLine(c == 245);
    else if (c == 250) w.effline_mode = 2;
    else if (c == 255) w.effline_mode = 1;
    else if (c >= 300 && c <= 399) post_effect(c);
    else if (c == 410 || c == 420 || c == 430 || c == 440) effect_create(effect_row(c));
    else if (c >= 411 && c <= 441) effect_destroy(effect_row(c));
    else if ((c >= 500 && c <= 530) || (c >= 540 && c <= 570)) xchg_facical(int(c), 0);
    else if (c >= 600 && c <= 630) rim_colour(int(c - 600) / 10);
    else if (c == 750 || c == 760) MAPHideCenterLineNode(c == 760);
    else if (c >= 800 && c <= 808) {
        if (w.voice_num > 0) {
            const int i = int(c - 800);
            if (i < w.voice_num) w.voice[i].play_req = 1;
            if (i + 1 < w.voice_num) w.voice[i + 1].load_req = 1;
        }
    } else if (c == 810) {
        play_special(w.vce_armed, 5);
        reassign_channels(4);
    } else if (c == 820) {
        play_special(w.vce_avatar, 4);
    } else if (c == 830) {
        play_special(w.vce_trance, 4);
        reassign_channels(5);
    } else if (c >= 900 && c <= 903) xchg_facical(int(c), 0);
    else if (c >= 910 && c <= 913) facial_table(int(c - 910), int(c));
    else if ((c >= 1000 && c <= 1003) || (c >= 1010 && c <= 1013) || (c >= 1020 && c <= 1023)) xchg_edge(int(c));
    else if (c >= 1031 && c <= 1033) klvwk.outline_width[0] = s32(c - 1030);
    else if (c >= 1040 && c <= 1043) {
        klvwk.outline_width[1] = s32(c - 1040);
        if (c != 1040) klvwk.flag |= KLV_FLAG_OUTLINE2;
        else klvwk.flag &= ~u32(KLV_FLAG_OUTLINE2);
    } else if (c >= 1050 && c <= 1079) klvwk.outline_col[0] = u32(GameParam(int(c) - 939));
    else if (c >= 1080 && c <= 1109) {
        // Both colour ranges reach the same parameters: 1050 for the first outline and 1080 for
        // the second both read parameter 111.
        klvwk.outline_col[1] = u32(GameParam(int(c) - 969));
        klvwk.flag |= KLV_FLAG_OUTLINE2;
    } else if (c >= 1200 && c <= 1203) partner_change(int(c - 1200));
    else if (c == 1210) partner_change(0);
    else if (c >= 1300 && c <= 1303) talk(int(c - 1300), true);
    else if (c >= 1310 && c <= 1313) talk(int(c - 1310), false);
    else if (c >= 2000 && c % 2000 == 0) w.end_req = 1;
}

void wazVceSetup() {
    WAZA_WORK& w = W();
    // 1.
    w.voice_num = 0;
    std::memset(w.voice, 0, sizeof w.voice);
    if (w.vce_name[0] != 0) {
        for (int d = 0; d < WAZA_VOICES; d++) {
            // Lines must be numbered from 0 without gaps; the first missing name ends the list.
            if (voice_id(d) < 0) break;
            WAZA_VOICE& v = w.voice[w.voice_num++];
            v.index = u8(d);
            v.ch = d % 2 == 0 ? 4 : 5;
        }
    }
    // 2.
    w.vce_trance = w.vce_avatar = w.vce_armed = -1;
    char name[32];
    const PLAYER_DEF* d0 = w.part[0].mdl[0].def;
    // Move entries are 140 bytes; move 0 and numbers beyond the table give null.
    const u8* def = app_wk.waza_tbl2 != nullptr && w.start_id > 0 && w.start_id < app_wk.waza_tbl2_num
                        ? app_wk.waza_tbl2 + 140 * size_t(w.start_id)
                        : nullptr;
    if (w.special != 0) {
        if (d0 != nullptr && s16(d0->corv_ply_id) > 0) {
            std::snprintf(name, sizeof name, "CTRANCE_%03d", int(s16(d0->corv_ply_id)));
            w.vce_trance = wiiSndGetNameToID(name);
            if (w.vce_trance >= 0) appVceLoad(u32(w.vce_trance), 4, 0);
        }
    } else if (def != nullptr && (get_be16(def + 134) & 0x2) != 0 && w.start_id != 151) {
        // 3.
        int avatar = w.players[0];
        if (w.start_id == 219 && d0 != nullptr && s16(d0->corv_ply_id) > 0) avatar = s16(d0->corv_ply_id);
        else if (GetPLYIDToListID(w.players[0], 0) > 0) {
            // the list's first player stands for all its forms (the lines are named by player id)
            s32 list[5];
            GetPLYIDToListIDTbl(list, w.players[0], 0);
            if (list[0] > 0) avatar = list[0];
        }
        std::snprintf(name, sizeof name, "ARMED_%03d", avatar);
        w.vce_armed = wiiSndGetNameToID(name);
        // The armed and avatar lines load on separate channels, 5 and 4, matching the channels
        // that events 810 and 820 play them on.
        if (w.vce_armed >= 0) appVceLoad(u32(w.vce_armed), 5, 0);
        std::snprintf(name, sizeof name, "AVATAR_%03d", avatar);
        w.vce_avatar = wiiSndGetNameToID(name);
        if (w.vce_avatar >= 0) appVceLoad(u32(w.vce_avatar), 4, 0);
    } else if (w.voice_num > 0) {
        // 4.
        w.voice[0].load_req = 1;
    }
    cprintf("wazVceSetup %s lines=%d trance=%d armed=%d avatar=%d (partner %d)\n", w.vce_name, w.voice_num, w.vce_trance, w.vce_armed,
            w.vce_avatar, d0 != nullptr ? int(s16(d0->corv_ply_id)) : -1);
}

void wazaExecVoice() {
    WAZA_WORK& w = W();
    // Each line goes from load request to loading, loaded and started. A blocked line returns
    // instead of continuing, so no later line can overtake it, and its request stays set for the
    // next frame.
    for (int i = 0; i < w.voice_num; i++) {
        WAZA_VOICE& v = w.voice[i];
        // 1.
        const int id = voice_id(v.index);
        // 2.
        if (v.started) continue;
        // 3.
        if (v.load_req) {
            for (int j = 0; j < i; j++) {
                const WAZA_VOICE& e = w.voice[j];
                if (e.load_req || e.loading) return;
                if (e.ch == v.ch && (sounding(e.ch) || !e.started || e.play_req)) return;
            }
            v.load_req = 0;
            if (id >= 0) {
                appVceLoad(u32(id), v.ch, 0);
                v.loading = 1;
            }
        }
        // 4.
        if (v.loading) {
            // Negative means the load failed, positive that it finished, and zero that it is still
            // running.
            const int r = klvVceLoadEndChk(v.ch);
            if (r < 0) v.loading = 0;
            else if (r > 0) v.loading = 0, v.loaded = 1;
        }
        // 5.
        if (v.play_req) {
            // All earlier lines must have started and their channels be silent, so lines do not
            // overlap even across the two channels.
            for (int j = 0; j < i; j++)
                if (sounding(w.voice[j].ch) || !w.voice[j].started) return;
            // A line asked for before its data is ready keeps its request and plays in the frame
            // the load finishes.
            if (v.loaded && id >= 0) {
                appVcePlay(id, v.ch, 1000);
                v.play_req = 0;
                v.started = 1;
            }
        }
    }
}
