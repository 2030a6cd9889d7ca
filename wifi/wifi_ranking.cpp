// The ranking client: the own record goes up, the top list and the list around the own place come
// down into the save's online record with the rank every row shows.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "wifi/wifi_manager.h"

namespace wifi {

USER_SVDT_RANKING* RankingOf(USER_SVDT* svdt) { return reinterpret_cast<USER_SVDT_RANKING*>(svdt->ranking); }

int CompareRankingData(const RANKING_DATA* a, const RANKING_DATA* b) {
    if (s32(a->score) != s32(b->score)) return s32(a->score) > s32(b->score) ? -1 : 1;
    if (s16(a->face) != s16(b->face)) return s16(a->face) < s16(b->face) ? -1 : 1;
    return std::memcmp(a, b, sizeof *a);
}

void SanitizeRankingData(RANKING_DATA* r) {
    r->nickname[sizeof r->nickname - 1] = '\0';
    // A two-byte character is kept whole; its second byte is never a control code. A first byte
    // without a second byte that can follow it is no character: a space, the byte after it looked
    // at on its own.
    for (size_t i = 0; i < sizeof r->nickname && r->nickname[i]; i++) {
        const u8 c = u8(r->nickname[i]);
        if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
            const u8 t = u8(r->nickname[i + 1]);
            if (t == 0) r->nickname[i] = '\0';
            else if (t < 0x40 || t == 0x7F || t > 0xFC) r->nickname[i] = ' ';
            else i++;
        } else if (c == '#' || c < 0x20) {
            r->nickname[i] = ' ';
        }
    }
    const s16 face = r->face;
    if (face < 0 || face > RANKING_FACE_EMPTY) r->face = RANKING_FACE_EMPTY;
    r->score = std::clamp<s32>(r->score, 0, RANKING_SCORE_MAX);
    r->games = std::clamp<s32>(r->games, 0, RANKING_GAMES_MAX);
    r->hours = std::clamp<s32>(r->hours, 0, RANKING_HOURS_MAX);
    r->time = std::clamp<s32>(r->time, 0, RANKING_HOUR - 1);
}

CRanking::CRanking()
    : flags(0), last_error(0), roster(nullptr), budget(BUDGET_START), category(0), mode(0), param(), own_order(0),
      row_count(0), total(0), rows(), list() {}

void CRanking::Init(CUserData* r) { roster = r; }

int CRanking::LibInit() {
    if ((flags & FLAG_INIT) || last_error != 0) return 0;
    const WIFI_SETTINGS& s = wifi_settings();
    const std::string init = std::string(s.ranking_token) + "velkorawii";
    const int r = DWC_RnkInitialize(init.c_str(), roster ? &roster->user : nullptr);
    if (r != DWC_RNK_SUCCESS) cprintf("DWC_RnkInitialize error [%d]\n", r);
    if (r == DWC_RNK_SUCCESS || r == DWC_RNK_ERROR_INIT_ALREADYINITIALIZED) flags |= FLAG_INIT;
    else last_error = r;
    return r;
}

void CRanking::LibExit() {
    if (!(flags & FLAG_INIT)) return;
    DWC_RnkShutdown();
    flags = 0;
}

void CRanking::ErrorClear() {
    last_error = 0;
    LibExit();
}

namespace {
void printRequestError(int r) {
    const char* what = r == DWC_RNK_IN_ERROR                  ? "in error"
                       : r == DWC_RNK_ERROR_INVALID_PARAMETER ? "invalid parameter"
                       : r == DWC_RNK_ERROR_NOTREADY          ? "not initialized"
                       : r == DWC_RNK_ERROR_INVALID_KEY       ? "invalid key"
                       : r == DWC_RNK_ERROR_NOMEMORY          ? "nomemory"
                                                              : nullptr;
    if (what) cprintf("[err]DWC_RnkPutScoreAsync %s\n", what);
}
}  // namespace

int CRanking::request(bool send, u32 cat, s32 score, const RANKING_DATA* record, int m, const DWCRnkGetParam* p) {
    if (last_error != 0) return 1;
    if (!(flags & FLAG_INIT)) {
        last_error = -1;
        return 1;
    }
    if (IsBudgetOut()) {
        last_error = -2;
        return 1;
    }
    int r;
    if (send) {
        r = DWC_RnkPutScoreAsync(cat, 1, score, record, sizeof *record);
    } else {
        category = s32(cat);
        mode = m;
        param = p ? *p : DWCRnkGetParam{};
        r = DWC_RnkGetScoreAsync(m, cat, 1, &param);
    }
    if (r != DWC_RNK_SUCCESS) {
        printRequestError(r);
        last_error = r;
        return 1;
    }
    budget += BUDGET_STEP;
    flags |= send ? FLAG_SEND : FLAG_RECV;
    return 0;
}

int CRanking::SendData(u32 cat, s32 score, const RANKING_DATA* record) {
    return request(true, cat, score, record, 0, nullptr);
}

int CRanking::RecvData(u32 cat, int m, const DWCRnkGetParam* p) { return request(false, cat, 0, nullptr, m, p); }

void CRanking::CreateTopListParam(DWCRnkGetParam* p) { *p = DWCRnkGetParam{12, 1, RANKING_ROWS, 0}; }
void CRanking::CraeteNearbyParam(DWCRnkGetParam* p) { *p = DWCRnkGetParam{12, 1, RANKING_ROWS, 0}; }

void CRanking::CopyRow(u32 i, const DWCRnkData& row) {
    if (i >= ROWS_MAX) return;
    rows[i] = row;
    std::memset(&list[i], 0, sizeof list[i]);
    if (row.userdata) std::memcpy(&list[i], row.userdata, std::min<u32>(row.size, sizeof list[i]));
    SanitizeRankingData(&list[i]);
    // The service's score is the one that ranks the row.
    list[i].score = std::clamp<s32>(row.score, 0, RANKING_SCORE_MAX);
    rows[i].userdata = nullptr;  // the library's copy goes with its next request
}

// The finished download's rows, each record copied out and made safe; a failing query is an error.
void CRanking::readResult() {
    bool ok = DWC_RnkResGetTotal(&total) == DWC_RNK_SUCCESS;
    row_count = 0;
    std::memset(list, 0, sizeof list);
    if (ok && mode == DWC_RNK_GET_MODE_ORDER) {
        ok = DWC_RnkResGetOrder(&own_order) == DWC_RNK_SUCCESS;
    } else if (ok) {
        ok = DWC_RnkResGetRowCount(&row_count) == DWC_RNK_SUCCESS;
        row_count = std::min<u32>(row_count, ROWS_MAX);
        for (u32 i = 0; ok && i < row_count; i++) {
            DWCRnkData row;
            ok = DWC_RnkResGetRow(&row, i) == DWC_RNK_SUCCESS;
            if (ok) CopyRow(i, row);
        }
    }
    if (ok) return;
    row_count = 0;
    cprintf("[err]DWC_RnkGetState [code:%d]\n", DWC_RnkGetState());
    CError* e = CError::Inst();
    if (e->ErrorCheck() == 0 && !e->IsError()) e->SetAppError(ERROR_TYPE_APPLI_RANKING);
}

void CRanking::Exec() {
    budget = std::max<s32>(budget - klvwk.frame_step, 0);
    if (!(flags & FLAG_INIT) || !(flags & (FLAG_SEND | FLAG_RECV))) return;
    const int r = DWC_RnkProcess();
    if (r == DWC_RNK_SUCCESS) return;
    if (r != DWC_RNK_PROCESS_NOTASK) {
        last_error = r;
        flags &= ~u32(FLAG_SEND | FLAG_RECV);
        return;
    }
    const bool download = (flags & FLAG_RECV) != 0;
    flags &= ~u32(FLAG_SEND | FLAG_RECV);
    if (DWC_RnkGetState() != DWC_RNK_STATE_COMPLETED) {
        cprintf("[err]DWC_RnkGetState [code:%d]\n", DWC_RnkGetState());
        CError* e = CError::Inst();
        if (e->ErrorCheck() == 0 && !e->IsError()) e->SetAppError(ERROR_TYPE_APPLI_RANKING);
        return;
    }
    cprintf("DWC_RnkProcess Succeeded \n");
    last_error = 0;
    if (download) readResult();
}

// Only the rows the service sent are stored, each with a rank of 1 or more; the rest of the list
// stays empty (rank 0), so that nobody is shown who is not on the service.
void CRanking::SetDownloadData(USER_SVDT* svdt) {
    if (mode != DWC_RNK_GET_MODE_TOPLIST && mode != DWC_RNK_GET_MODE_NEAR) {
        std::fprintf(stderr, "wifi ranking not mode.\n");
        return;
    }
    USER_SVDT_RANKING* rk = RankingOf(svdt);
    be<s32>* ranks = mode == DWC_RNK_GET_MODE_TOPLIST ? rk->top_rank : rk->near_rank;
    RANKING_DATA* out = mode == DWC_RNK_GET_MODE_TOPLIST ? rk->top : rk->near;
    const int n = int(std::min<u32>(row_count, RANKING_ROWS));
    s64 rank[RANKING_ROWS] = {};  // the service's order may lie anywhere
    RANKING_DATA stored[RANKING_ROWS] = {};
    auto score = [this](int i) { return s32(list[i].score); };
    if (mode == DWC_RNK_GET_MODE_TOPLIST) {
        for (int i = 0; i < n; i++) {
            stored[i] = list[i];
            rank[i] = i > 0 && score(i) == score(i - 1) ? rank[i - 1] : i + 1;
        }
    } else if (n == 0) {
        rk->own_rank = 0;  // the service has no row for the player
    } else {
        // The own row (the first downloaded) goes after every other row that scores higher.
        const s32 own = s32(rows[0].order);
        const s32 s = score(0);
        rk->own_rank = own;
        int g = 0;
        while (g < n - 1 && score(g + 1) > s) g++;
        for (int i = 0; i < g; i++) stored[i] = list[i + 1];
        stored[g] = list[0];
        for (int i = g + 1; i < n; i++) stored[i] = list[i];
        rank[g] = own;
        for (int a = 0, i = 0; i < g; i++) {
            if (i == 0 || s32(stored[i].score) != s32(stored[i - 1].score)) a = i;
            rank[i] = s64(own) - (g - a);
        }
        for (int a = g, i = g + 1; i < n; i++) {
            if (s32(stored[i].score) != s32(stored[i - 1].score)) a = i;
            rank[i] = s32(stored[i].score) == s ? own : s64(own) + (a - g);
        }
    }
    std::sort(stored, stored + n,
              [](const RANKING_DATA& a, const RANKING_DATA& b) { return CompareRankingData(&a, &b) < 0; });
    for (int i = 0; i < RANKING_ROWS; i++) {
        ranks[i] = i < n ? s32(std::clamp<s64>(rank[i], 1, RANKING_RANK_MAX)) : 0;
        out[i] = stored[i];
    }
}

int RankingRowsReceived(const be<s32>* ranks) {
    int n = 0;
    while (n < RANKING_ROWS && s32(ranks[n]) > 0) n++;
    return n;
}

}  // namespace wifi
