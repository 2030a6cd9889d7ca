// A ranking list as the service sends it (the payload after the frame header): checked against its
// layout, each row's record copied out safe, then stored as a top list and as a nearby list.
#include <cstdint>
#include <cstring>
#include <string>
#include "platform/dwc/dwc_wire.h"
#include "wifi/wifi_manager.h"

using namespace dwcwire;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!payloadValid(T_RANK_LIST, data, size)) return 0;
    static wifi::CRanking* rk = new wifi::CRanking;
    static USER_SVDT* svdt = new USER_SVDT;
    std::memset(svdt, 0, sizeof *svdt);
    Reader r(data, size);
    uint32_t total = 0, order = 0;
    uint8_t count = 0;
    r.u32(&total), r.u32(&order), r.u8(&count);
    std::memset(rk->list, 0, sizeof rk->list);
    for (uint32_t i = 0; i < count; i++) {
        DWCRnkData row{};
        std::string rec;
        r.u32(&row.pid), r.u32(&row.order), r.s32(&row.score), r.str(&rec, kMaxRankData);
        row.size = uint32_t(rec.size());
        row.userdata = rec.data();
        rk->CopyRow(i, row);
    }
    if (!r.done()) __builtin_trap();  // a payload passed as valid reads whole
    rk->row_count = count;
    for (int mode : {1, 2}) {
        rk->mode = mode;
        rk->SetDownloadData(svdt);
        const wifi::USER_SVDT_RANKING* part = wifi::RankingOf(svdt);
        const wifi::RANKING_DATA* rows = mode == 1 ? part->top : part->near;
        const be<s32>* ranks = mode == 1 ? part->top_rank : part->near_rank;
        // Only the rows sent are listed, each ranked; the others are empty.
        const int sent = count < wifi::RANKING_ROWS ? int(count) : wifi::RANKING_ROWS;
        if (wifi::RankingRowsReceived(ranks) != sent) __builtin_trap();
        for (int i = 0; i < wifi::RANKING_ROWS; i++) {
            const char* name = rows[i].nickname;
            const void* end = std::memchr(name, 0, sizeof rows[i].nickname);
            if (end == nullptr) __builtin_trap();
            // what is shown ends at the terminator: no mark of the text codes before it
            if (std::memchr(name, '#', size_t(static_cast<const char*>(end) - name)) != nullptr) __builtin_trap();
            if (s32(ranks[i]) > wifi::RANKING_RANK_MAX || (i < sent) != (s32(ranks[i]) > 0)) __builtin_trap();
            if (s32(rows[i].score) < 0 || s32(rows[i].score) > wifi::RANKING_SCORE_MAX) __builtin_trap();
            if (i > 0 && i < sent && wifi::CompareRankingData(&rows[i - 1], &rows[i]) > 0) __builtin_trap();
        }
    }
    return 0;
}
