// Match voices: situations become voice types through ordered rule rows; the line then takes a
// voice channel (pre-empting for the important situations) and is panned to the requester.
#include "match/matchvoice.h"

#include "app/sound.h"
#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "library/wii_sound.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/Result.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchply.h"
#include "match/matchrnd.h"
#include "wifi/wifi.h"

namespace {

// Speaker tests.
enum : u8 {
    SPK_CHARA,   // the speaker is one of the characters
    SPK_ID,      // the speaker's id is one of the ids
    SPK_CHARA1,  // character 1, but never id 272
};

// Conditions of a rule (t = the speaker's team).
enum : u8 {
    C_NONE,
    C_MATE,          // a player of t is character a
    C_MATE_NS,       // the same, not the speaker
    C_MATE_ID,       // a player of t has id a
    C_MATE_ID_NS,    // a player of t other than the speaker has id a or b
    C_MATE_ANY,      // a player of t is character a, b or c
    C_MATE1_NS,      // a player of t other than the speaker is character 1 (not 272)
    C_MATE_EXCEPT_NS,// a player of t other than the speaker is character a with an id other than b
    C_MATE_KEEPER,   // a keeper of t other than the speaker is character a
    C_OPP,           // a player of the other team is character a
    C_OPP_EXCEPT,    // a player of the other team is character a with an id other than b
    C_OPP_KIND1,     // a player of the other team whose definition has chara_kind 1
    C_OTHER,         // the other argument is character a
    C_OTHER1,        // the other argument is character 1 (not 272)
    C_SIDE_TEAM,     // the speaker's side block has saved_team set or team_id a
    C_SAVED_TEAM,    // the speaker's side block has saved_team set
    C_COACH,         // the side block's coach_id is a
    C_COACH_CHARA,   // the side block's coach is character a
    C_BEHIND,        // t has fewer goals than the other team
};

// How a rule's line is spoken.
enum : u8 {
    SW_NONE,
    SW_LAST_MATE,   // the last team-mate that is 184, else 187, else 41 speaks; none: no line
    SW_FIRST_MATE1, // the first team-mate that is character 1 (not 272) speaks; none: no line
    SW_DRAW,        // the match random discipline picks 30 (0) or 29 (1)
};

struct VoiceCond {
    constexpr VoiceCond(u8 k = C_NONE, s16 x = 0, s16 y = 0, s16 z = 0) : kind(k), a(x), b(y), c(z) {}
    u8 kind;
    s16 a, b, c;
};

struct VoiceRule {
    s8 sit_lo, sit_hi;  // the situations the row serves
    u8 alt;             // an alternative of the row above (tried when that one fails)
    u8 spk_kind;
    s16 spk[6];         // 0 ends the list
    VoiceCond cond[3];
    u8 chance;          // percent; 100 draws nothing
    s8 result;
    u8 sw;
};

#define CHARA(...) SPK_CHARA, {__VA_ARGS__}
#define ID(...) SPK_ID, {__VA_ARGS__}
#define ONE SPK_CHARA1, {1}
#define NOC {}

// The rule rows, by situation, in the order they are looked at.
constexpr VoiceRule kRules[] = {
    {29, 29, 0, ONE, NOC, 100, 29, SW_LAST_MATE},
    {1, 1, 0, CHARA(23), {{C_OTHER, 55}}, 100, 29, SW_NONE},
    {5, 5, 0, CHARA(55), {{C_OTHER, 23}}, 100, 29, SW_NONE},
    {17, 19, 0, CHARA(345), NOC, 10, 29, SW_NONE},
    {17, 19, 0, CHARA(184), NOC, 100, 30, SW_FIRST_MATE1},
    {22, 22, 0, CHARA(140, 138, 38, 56, 57, 133), {{C_OTHER1}}, 100, 29, SW_NONE},
    {24, 24, 0, CHARA(238), {{C_OTHER, 140}}, 100, 29, SW_NONE},
    {25, 25, 0, ONE, {{C_OTHER, 140}}, 100, 29, SW_NONE},
    // Possession won.
    {26, 26, 0, CHARA(395), {{C_MATE, 396}}, 50, 29, SW_NONE},
    {26, 26, 0, CHARA(396), {{C_MATE, 395}}, 50, 29, SW_NONE},
    {26, 26, 0, CHARA(340), {{C_MATE, 337}}, 30, 29, SW_NONE},
    {26, 26, 0, CHARA(334), {{C_OPP, 213}}, 50, 29, SW_NONE},
    {26, 26, 0, CHARA(337), {{C_MATE, 340}}, 50, 29, SW_NONE},
    {26, 26, 0, CHARA(345), NOC, 10, 29, SW_NONE},
    {26, 26, 0, CHARA(301), {{C_MATE, 192}}, 20, 30, SW_NONE},
    {26, 26, 0, CHARA(322), {{C_OPP, 192}}, 50, 29, SW_NONE},
    {26, 26, 0, CHARA(319), {{C_OPP, 192}}, 50, 29, SW_NONE},
    {26, 26, 0, CHARA(223), {{C_MATE, 192}}, 50, 29, SW_NONE},
    {26, 26, 0, CHARA(304), {{C_MATE, 192}}, 50, 30, SW_NONE},
    // Possession lost.
    {27, 27, 0, CHARA(335), {{C_OPP, 194}}, 50, 30, SW_NONE},
    {27, 27, 0, CHARA(332), {{C_OPP, 192}}, 50, 29, SW_NONE},
    {27, 27, 0, CHARA(345), NOC, 10, 29, SW_NONE},
    {27, 27, 0, CHARA(346), {{C_OPP, 193}}, 50, 29, SW_NONE},
    {27, 27, 0, CHARA(301), {{C_SIDE_TEAM, 19}, {C_BEHIND}}, 50, 34, SW_NONE},
    {27, 27, 0, CHARA(302), {{C_MATE_KEEPER, 209}}, 50, 29, SW_NONE},
    // Event cut-in.
    {28, 28, 0, CHARA(242), {{C_MATE, 140}}, 50, 29, SW_NONE},
    {28, 28, 0, CHARA(192), {{C_MATE, 303}}, 50, 31, SW_NONE},
    {28, 28, 0, CHARA(334), {{C_MATE, 213}}, 50, 30, SW_NONE},
    {28, 28, 0, CHARA(252), {{C_MATE_ID, 276}}, 50, 29, SW_NONE},
    {28, 28, 0, CHARA(253), {{C_OPP, 192}}, 50, 29, SW_NONE},
    {28, 28, 0, CHARA(348), {{C_OPP, 194}}, 50, 29, SW_NONE},
    {28, 28, 0, CHARA(345), NOC, 10, 29, SW_NONE},
    {28, 28, 0, CHARA(251), {{C_SIDE_TEAM, 22}}, 50, 29, SW_NONE},
    {28, 28, 0, CHARA(301), {{C_MATE, 192}}, 30, 29, SW_NONE},
    {28, 28, 1, CHARA(301), {{C_COACH, 200}}, 30, 37, SW_NONE},
    {28, 28, 1, CHARA(301), {{C_MATE, 263}}, 30, 36, SW_NONE},
    {28, 28, 0, CHARA(320), {{C_OPP, 301}}, 30, 29, SW_NONE},
    {28, 28, 0, CHARA(321), {{C_MATE, 350}}, 50, 29, SW_NONE},
    {28, 28, 0, CHARA(350), {{C_SIDE_TEAM, 14}}, 50, 29, SW_NONE},
    {28, 28, 0, CHARA(362), {{C_MATE, 192}}, 20, 29, SW_NONE},
    {28, 28, 1, CHARA(362), {{C_OPP, 363}}, 20, 30, SW_NONE},
    {28, 28, 1, CHARA(362), {{C_MATE, 363}, {C_MATE, 364}, {C_SAVED_TEAM}}, 50, 31, SW_NONE},
    {28, 28, 0, ID(402), {{C_MATE, 219}}, 20, 29, SW_NONE},
    {28, 28, 1, ID(402), {{C_MATE_ANY, 213, 395, 396}}, 50, 30, SW_NONE},
    {28, 28, 0, ID(399), {{C_SIDE_TEAM, 14}}, 50, 29, SW_NONE},
    {28, 28, 0, CHARA(222), {{C_MATE, 194}}, 70, 29, SW_NONE},
    {28, 28, 0, CHARA(338), {{C_COACH, 282}}, 70, 29, SW_NONE},
    {28, 28, 0, CHARA(303), {{C_MATE, 193}}, 50, 30, SW_NONE},
    {28, 28, 1, CHARA(303), {{C_MATE_KEEPER, 1}}, 50, 31, SW_NONE},
    {28, 28, 0, CHARA(305), {{C_MATE, 192}}, 50, 29, SW_NONE},
    {28, 28, 0, CHARA(306), {{C_MATE, 320}}, 70, 29, SW_NONE},
    {28, 28, 0, CHARA(307), {{C_MATE, 192}}, 30, 29, SW_NONE},
    {28, 28, 0, ONE, {{C_COACH_CHARA, 200}}, 100, 31, SW_NONE},
    {28, 28, 0, ID(4, 5), {{C_MATE_NS, 186}}, 100, 29, SW_NONE},
    {28, 28, 0, CHARA(186), {{C_MATE_ID_NS, 4, 5}}, 100, 29, SW_NONE},
    {28, 28, 0, ID(6), {{C_MATE1_NS}}, 100, 29, SW_NONE},
    {28, 28, 0, ID(26, 27), {{C_MATE_ID_NS, 48}}, 100, 29, SW_NONE},
    {28, 28, 0, ID(48), {{C_MATE_ID_NS, 26, 27}}, 100, 29, SW_NONE},
    {28, 28, 0, CHARA(29), {{C_MATE_ID_NS, 26, 27}}, 100, 29, SW_NONE},
    {28, 28, 0, CHARA(31), {{C_MATE_NS, 38}, {C_MATE_NS, 157}, {C_MATE_ID_NS, 120}}, 100, 29, SW_NONE},
    {28, 28, 0, CHARA(38), {{C_MATE_NS, 31}, {C_MATE_NS, 157}, {C_MATE_ID_NS, 120}}, 100, 30, SW_NONE},
    {28, 28, 0, CHARA(157), {{C_MATE_NS, 31}, {C_MATE_NS, 38}, {C_MATE_ID_NS, 120}}, 100, 29, SW_NONE},
    {28, 28, 0, ID(120), {{C_MATE_NS, 31}, {C_MATE_NS, 38}, {C_MATE_NS, 157}}, 100, 29, SW_NONE},
    {28, 28, 0, CHARA(43), {{C_MATE_NS, 41}}, 100, 29, SW_NONE},
    {28, 28, 0, CHARA(47), {{C_MATE1_NS}}, 100, 29, SW_NONE},
    {28, 28, 0, CHARA(51), {{C_MATE_NS, 38}}, 100, 29, SW_NONE},
    {28, 28, 0, ID(59, 60), {{C_MATE_EXCEPT_NS, 34, 275}}, 100, 29, SW_NONE},
    {28, 28, 0, ID(117), {{C_MATE_ID_NS, 116}}, 100, 29, SW_NONE},
    {28, 28, 0, ID(116), {{C_MATE_ID_NS, 117}}, 100, 29, SW_NONE},
    {28, 28, 0, CHARA(145), {{C_MATE_NS, 136}}, 100, 29, SW_NONE},
    {28, 28, 0, CHARA(136), {{C_MATE_NS, 145}}, 100, 29, SW_NONE},
    {28, 28, 0, CHARA(139), {{C_OPP_KIND1}}, 100, 29, SW_NONE},
    {28, 28, 0, CHARA(160), {{C_MATE1_NS}}, 100, 29, SW_NONE},
    {28, 28, 0, CHARA(164), {{C_MATE_EXCEPT_NS, 34, 275}}, 100, 29, SW_NONE},
    {28, 28, 0, CHARA(166), {{C_MATE1_NS}}, 100, 29, SW_NONE},
    {28, 28, 0, CHARA(189), {{C_MATE_ID_NS, 56}}, 100, 29, SW_DRAW},
    {28, 28, 0, CHARA(191), {{C_OPP_EXCEPT, 34, 275}}, 100, 29, SW_NONE},
    {28, 28, 0, CHARA(171), {{C_MATE_EXCEPT_NS, 48, 276}}, 100, 29, SW_NONE},
    {28, 28, 0, CHARA(208), {{C_MATE_NS, 194}}, 100, 29, SW_NONE},
    {28, 28, 0, CHARA(209), {{C_MATE_NS, 192}}, 100, 29, SW_NONE},
    {28, 28, 0, ID(275), {{C_MATE_NS, 194}}, 100, 29, SW_NONE},
    {28, 28, 0, ID(277), {{C_MATE_NS, 193}}, 100, 29, SW_NONE},
    {28, 28, 0, ID(273), {{C_MATE_NS, 208}}, 100, 29, SW_NONE},
    {28, 28, 0, ID(276), {{C_MATE_NS, 192}}, 100, 29, SW_NONE},
    {28, 28, 0, ID(274), {{C_MATE_NS, 209}}, 100, 29, SW_NONE},
    {28, 28, 0, CHARA(259), {{C_OPP, 193}, {C_OPP, 192}}, 100, 29, SW_NONE},
    {28, 28, 0, CHARA(263), {{C_OPP, 193}, {C_OPP, 192}}, 100, 29, SW_NONE},
};

#undef CHARA
#undef ID
#undef ONE
#undef NOC

bool is_chara(const _PWORK* q, int c) { return q != nullptr && ChkPlyIDIsSame(q->ply_id, c, 0) != 0; }
bool is_chara1(const _PWORK* q) { return is_chara(q, 1) && q->ply_id != 272; }

bool speaker_holds(const VoiceRule& r, const _PWORK* p) {
    if (r.spk_kind == SPK_CHARA1) return is_chara1(p);
    for (s16 c : r.spk) {
        if (c == 0) break;
        if (r.spk_kind == SPK_ID ? p->ply_id == c : is_chara(p, c)) return true;
    }
    return false;
}

// Some player of team t (other than `self` when given) that passes the test.
template <class F>
bool any_of_team(u8 t, const _PWORK* self, F test) {
    for (int i = 0; i < 11; i++) {
        const _PWORK* q = get_pw(t, u8(i));
        if (q == nullptr || q == self) continue;
        if (test(q)) return true;
    }
    return false;
}

const MATCH_SETTING_TEAM& side_block(const _PWORK* p) { return match_setting.team[p->side & 1]; }

bool cond_holds(const VoiceCond& c, const _PWORK* p, const _PWORK* other) {
    const u8 t = p->team & 1;
    const u8 o = u8(1 - t);
    switch (c.kind) {
    case C_NONE: return true;
    case C_MATE: return any_of_team(t, nullptr, [&](const _PWORK* q) { return is_chara(q, c.a); });
    case C_MATE_NS: return any_of_team(t, p, [&](const _PWORK* q) { return is_chara(q, c.a); });
    case C_MATE_ID: return any_of_team(t, nullptr, [&](const _PWORK* q) { return q->ply_id == c.a; });
    case C_MATE_ID_NS:
        return any_of_team(t, p, [&](const _PWORK* q) { return q->ply_id == c.a || (c.b != 0 && q->ply_id == c.b); });
    case C_MATE_ANY:
        return any_of_team(t, nullptr,
                           [&](const _PWORK* q) { return is_chara(q, c.a) || is_chara(q, c.b) || is_chara(q, c.c); });
    case C_MATE1_NS: return any_of_team(t, p, [&](const _PWORK* q) { return is_chara1(q); });
    case C_MATE_EXCEPT_NS:
        return any_of_team(t, p, [&](const _PWORK* q) { return is_chara(q, c.a) && q->ply_id != c.b; });
    case C_MATE_KEEPER:
        return any_of_team(t, p, [&](const _PWORK* q) { return q->field_pos == 0 && is_chara(q, c.a); });
    case C_OPP: return any_of_team(o, nullptr, [&](const _PWORK* q) { return is_chara(q, c.a); });
    case C_OPP_EXCEPT:
        return any_of_team(o, nullptr, [&](const _PWORK* q) { return is_chara(q, c.a) && q->ply_id != c.b; });
    case C_OPP_KIND1:
        return any_of_team(o, nullptr, [&](const _PWORK* q) {
            const PLAYER_DEF* d = GetPLYIDToPlayerEntry(q->ply_id, q->side);
            return d != nullptr && d->chara_kind == 1;
        });
    case C_OTHER: return is_chara(other, c.a);
    case C_OTHER1: return is_chara1(other);
    case C_SIDE_TEAM: return side_block(p).saved_team != 0 || side_block(p).team_id == c.a;
    case C_SAVED_TEAM: return side_block(p).saved_team != 0;
    case C_COACH: return side_block(p).coach_id == c.a;
    case C_COACH_CHARA: return ChkPlyIDIsSame(side_block(p).coach_id, c.a, 0) != 0;
    case C_BEHIND: return *MM_getGoal(t, false) < *MM_getGoal(o, false);
    default: return false;
    }
}

// The last team-mate (highest team number, not p) that is 184, else 187, else 41.
_PWORK* last_mate_of(_PWORK* p) {
    for (int c : {184, 187, 41}) {
        for (int i = 10; i >= 0; i--) {
            _PWORK* q = get_pw(p->team & 1, u8(i));
            if (q != nullptr && q != p && is_chara(q, c)) return q;
        }
    }
    return nullptr;
}

_PWORK* first_mate1_of(_PWORK* p) {
    for (int i = 0; i < 11; i++) {
        _PWORK* q = get_pw(p->team & 1, u8(i));
        if (q != nullptr && q != p && is_chara1(q)) return q;
    }
    return nullptr;
}

// One row: its conditions, its chance and its speaker; true when it gives the line.
bool try_rule(const VoiceRule& r, _PWORK* p, _PWORK* other, _PWORK** speaker, int* type) {
    for (const VoiceCond& c : r.cond)
        if (!cond_holds(c, p, other)) return false;
    _PWORK* s = p;
    if (r.sw == SW_LAST_MATE) s = last_mate_of(p);
    if (r.sw == SW_FIRST_MATE1) s = first_mate1_of(p);
    if (s == nullptr) return false;
    if (r.chance < 100 && !voice_chance(r.chance)) return false;
    *type = r.result;
    if (r.sw == SW_DRAW) *type = _MatchRandomi(0, 1, "matchvoice", __LINE__) == 0 ? 30 : 29;
    *speaker = s;
    return true;
}

bool has_rules(int situation) {
    switch (situation) {
    case 1: case 5: case 17: case 18: case 19: case 22: case 24: case 25: case 26: case 27: case 28: case 29:
        return true;
    default: return false;
    }
}

bool priority_line(int situation) {
    return (situation >= 17 && situation <= 19) || (situation >= 22 && situation <= 25) || situation == 28;
}

// The channel of a line, or -1 when every channel is still loading.
int take_channel(int situation) {
    int ch = -1;
    if (priority_line(situation)) {
        for (int k = 0; k < 3; k++) {
            if (klvVcePlayChk(k) == 1) continue;
            klvVceStop(k);
            ch = k;
        }
        return ch;
    }
    for (int k = 0; k < 3; k++)
        if (klvVcePlayChk(k) == 0) return k;
    for (int k = 0; k < 3; k++) {
        if (klvVcePlayChk(k) == 2) {
            klvVceStop(k);
            return k;
        }
    }
    return -1;
}

}  // namespace

bool voice_chance(int n) {
    const int r = is_wifi_key() ? int(u32(sync_count()) % 100u) : klvRndi(0, 99);
    return r < n;
}

_PWORK* select_voice_type(_PWORK* p, int situation, _PWORK* other, int* type) {
    // 1.
    *type = situation;
    _PWORK* speaker = p;
    // 2.
    if (situation > 29 || !has_rules(situation)) return speaker;
    // 4. Situation 29 is only ever the line of its rule.
    if (situation == 29) *type = -1;
    // 3.
    constexpr int n = int(sizeof kRules / sizeof kRules[0]);
    for (int i = 0; i < n; i++) {
        const VoiceRule& r = kRules[i];
        if (r.alt || situation < r.sit_lo || situation > r.sit_hi || !speaker_holds(r, p)) continue;
        for (int k = i; k < n && (k == i || kRules[k].alt); k++)
            if (try_rule(kRules[k], p, other, &speaker, type)) return speaker;
        break;
    }
    return speaker;
}

void MP_playVoice(_PWORK* p, int situation, _PWORK* other) {
    MATCH_MGR& m = match_mgr;
    // 1.
    if (m.state == MM_STATE_STOPPAGE || m.state == MM_STATE_FULLTIME || m.state == MM_STATE_INTERVAL ||
        m.state == MM_STATE_FORCEDEND)
        return;
    // 2.
    if (is_wifi_key()) m.cutin_timer = 0.0f;
    // 3.
    int type = -1;
    _PWORK* s = select_voice_type(p, situation, other, &type);
    if (type == -1) return;
    // 4.
    m.waza.voice_pl = m.waza.voice_as = -1;
    // 5.
    const int ch = take_channel(situation);
    if (ch < 0) return;
    if (situation >= 22 && situation <= 25) m.waza.voice_pl = ch;
    // 6. Always the requester's pan, also when a team-mate answers for him.
    const float pan = priority_line(situation) ? SNDGetPanSide(s8(p->team)) : SNDGetPan3D(p->pos);
    // 7.
    Replay_VceRegist(s->ply_id, s->side, type, ch, pan);
    m.cutin_timer = 0.0f;
}
