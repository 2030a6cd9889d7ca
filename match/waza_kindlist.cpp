// What a special move's scene needs to know before it starts: whether the move counts as failed,
// and which players fill the scene's eight model slots.
#include <cstddef>

#include "app/work.h"
#include "chara/pchr.h"
#include "match/PlayerDef.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchrnd.h"
#include "match/matchwaza.h"
#include "match/waza.h"
#include "platform/endian.h"
#include "wifi/wifi.h"

namespace {

constexpr int MEMBERS = 11;
constexpr int SLOTS = 8;
constexpr int MAX_PARTNERS = 3;

s32 performers(int move) {
    if (app_wk.waza_tbl2 == nullptr || move <= 0 || move >= app_wk.waza_tbl2_num) return 0;
    return s16(get_be16(app_wk.waza_tbl2 + 140 * size_t(move) + 20));
}

s16 candidate(int move, int k) {
    return s16(get_be16(app_wk.waza_tbl2 + 140 * size_t(move) + WAZ_PARTNER_OFFSET + 2 * k));
}

// Non-zero: the move brings its own group; 0: its partners come from the team.
s32 fixed_group(int move) {
    if (app_wk.waza_tbl == nullptr || move <= 0 || move >= app_wk.waza_num) return 0;
    return s32(get_be32(app_wk.waza_tbl + 100 * size_t(move)));
}

struct Partners {
    _PWORK* p[MAX_PARTNERS] = {};
    int n = 0;
    bool has(const _PWORK* q) const {
        for (int i = 0; i < n; i++)
            if (p[i] == q) return true;
        return false;
    }
};

// A team-mate that may still join: not the user, not the user's own character, not chosen yet.
bool free_mate(const _PWORK* q, const _PWORK* user, const Partners& got) {
    return q != nullptr && q != user && !ChkPlyIDIsSame(user->ply_id, q->ply_id, 0) && !got.has(q);
}

// 1. The partners of a move of two or more performers.
Partners partners_of(int move, _PWORK* user) {
    Partners got;
    const int want = performers(move) - 1;
    if (want <= 0) return got;
    const int need = want < MAX_PARTNERS ? want : MAX_PARTNERS;
    const u8 team = user->team & 1;
    if (fixed_group(move) == 0) {
        const MP_UNION_WORK& u = match_info.union_work[user->ply_no % MI_PLAYERS];
        for (int k = 0; k < MAX_PARTNERS && got.n < need; k++)
            if (u.union_pw[k] != nullptr) got.p[got.n++] = u.union_pw[k];
        return got;
    }
    for (int c = 0; c < 10 && got.n < need; c++) {
        const s16 id = candidate(move, c);
        if (id == 0) break;
        _PWORK* found = nullptr;
        for (int n = 0; n < MEMBERS && found == nullptr; n++) {
            _PWORK* q = get_pw(team, u8(n));
            if (free_mate(q, user, got) && q->ply_id == id) found = q;
        }
        for (int n = 0; n < MEMBERS && found == nullptr; n++) {
            _PWORK* q = get_pw(team, u8(n));
            if (free_mate(q, user, got) && q->field_pos != 0 && ChkPlyIDIsSame(q->ply_id, id, 1)) found = q;
        }
        for (int n = 0; n < MEMBERS && found == nullptr; n++) {
            _PWORK* q = get_pw(team, u8(n));
            if (free_mate(q, user, got) && ChkPlyIDIsSame(q->ply_id, id, 1)) found = q;
        }
        if (found != nullptr) got.p[got.n++] = found;
    }
    for (int n = 0; n < MEMBERS && got.n < need; n++) {
        _PWORK* q = get_pw(team, u8(n));
        if (!free_mate(q, user, got) || q->field_pos == 0) continue;
        const PLAYER_DEF* d = GetPLYIDToPlayerEntry(q->ply_id, q->side);
        const s32 cls = d != nullptr ? d->position.get() : -1;
        if (cls == 0 || cls == 4 || cls == 5) got.p[got.n++] = q;
    }
    if (got.n < need) {
        _PWORK* k = get_gk_pw(team);
        if (k != nullptr && k != user && !got.has(k)) got.p[got.n++] = k;
    }
    return got;
}

// One random player of a team from index `lo` to 10 that `ok` accepts. Online both consoles must
// agree without trusting the draw's index: the draw is still made, the index counts down from 10.
template <class OK>
_PWORK* random_of(u8 team, int lo, OK ok) {
    const bool online = is_wifi_key() != 0;
    int countdown = 10;
    for (int tries = 0; tries < 64; tries++) {
        const int r = _MatchRandomi(lo, 10);
        const int idx = online ? countdown-- : r;
        if (idx < lo) break;
        _PWORK* q = get_pw(team, u8(idx));
        if (ok(q)) return q;
    }
    // Nobody found by the draws: the first acceptable from the top.
    for (int idx = 10; idx >= lo; idx--)
        if (_PWORK* q = get_pw(team, u8(idx)); ok(q)) return q;
    return nullptr;
}

int id_of(const _PWORK* p) { return p != nullptr ? p->ply_id : 0; }

}  // namespace

bool MM_chkWazaFailFlag() {
    const QX_WAZA_DATA& w = match_mgr.waza;
    switch (w.kind) {
    case 0: return (w.blocked && !w.won) || (w.blocked && w.won && (w.waza_id == 321 || w.waza_id == 351));
    case 1: return w.won != 0;
    case 2: return w.blocked != 0;
    case 3: return w.level != 4 && !w.won;
    default: return false;
    }
}

void Match_make_waza_kind_list(int waza_id, _PWORK* user, _PWORK* target, int out[8]) {
    for (int k = 0; k < SLOTS; k++) out[k] = 0;
    const be<s32>* types = WAZGetMdlType(waza_id);
    if (types == nullptr || user == nullptr) return;
    const Partners got = partners_of(waza_id, user);
    const bool group = performers(waza_id) >= 2;
    const u8 own = user->team & 1;
    int next = 0;
    _PWORK* mate = nullptr;
    _PWORK* rival = nullptr;
    bool mate_drawn = false, rival_drawn = false;
    for (int k = 0; k < SLOTS; k++) {
        switch (types[k].get()) {
        case 0: return;
        case 1:
        case 5: out[k] = user->ply_id; break;
        case 2:
        case 6:
            if (group) {
                out[k] = next < got.n ? got.p[next++]->ply_id : 0;
                break;
            }
            if (!mate_drawn) {
                mate = random_of(own, 1, [&](const _PWORK* q) { return q != nullptr && q != user; });
                mate_drawn = true;
            }
            out[k] = id_of(mate);
            break;
        case 3:
        case 7: out[k] = id_of(target); break;
        case 4:
        case 8:
            if (!rival_drawn) {
                rival = random_of(own ^ 1, 0,
                                  [&](const _PWORK* q) { return q != nullptr && q != target && q->field_pos != 0; });
                rival_drawn = true;
            }
            out[k] = id_of(rival);
            break;
        default: break;
        }
    }
}
