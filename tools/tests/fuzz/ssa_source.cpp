// mkssa's source: parsed and written; what the writer accepts reads back to the same bytes and
// loads in the game's player, which evaluates it at its first and last frame.
#include <cstdlib>
#include <string>
#include <vector>
#include "app/work.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "platform/addr.h"
#include "tools/lib/ssa_build.h"
#include "ui/SprAnim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    static u8* pool = [] {
        u8* p = static_cast<u8*>(klvMemGet(0x400000, 64, KLV_MEM2));
        SprAnim_Initialize();
        return p;
    }();
    SsaAnim a;
    std::string err;
    if (!ssaParseSource(std::string(reinterpret_cast<const char*>(data), size), "fuzz", &a, &err)) return 0;
    const std::vector<u8> bytes = ssaWrite(a, "fuzz", &err);
    if (bytes.empty()) std::abort();  // a parsed source passed the same checks
    SsaAnim back;
    if (!ssaRead(bytes, &back, &err) || ssaWrite(back, "fuzz", &err) != bytes) std::abort();
    if (bytes.size() > 0x100000) return 0;
    app_wk.gwork_base = app_wk.gwork_top = app_wk.gwork_reset = klvAddr(pool);
    app_wk.gwork_end = app_wk.gwork_base + 0x400000;
    fuzz::ArenaBlock blk(bytes.data(), bytes.size());
    CSprAnim p;
    p.SSA_alloc(1);
    if (p.SSA_load_data(0, blk.data(), int(blk.size())) != 0) std::abort();
    for (int t : {0, p.pstData[0].stData.lEndTime}) {
        SprAnim_ResetCalcBuff();
        // the writer keeps every file within the scratch pools
        if (CSprAnim::SsdataMakeCurrentFrameData(&p.pstData[0].stData, t) == nullptr) std::abort();
    }
    return 0;
}
