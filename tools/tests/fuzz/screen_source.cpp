// The per-screen source: what parses names only animations of the file in its slots, and every
// animation it holds either writes a file that reads back or is refused with a reason.
#include <cstdlib>
#include <string>
#include <vector>
#include "tools/lib/screen_source.h"
#include "tools/lib/ssa_build.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x10000) return 0;
    ScreenSource src;
    std::string err;
    if (!screenParse(std::string(reinterpret_cast<const char*>(data), size), "fuzz", &src, &err)) {
        if (err.empty()) std::abort();
        return 0;
    }
    for (const ScreenSlot& s : src.slots)
        if (src.anim(s.anim) == nullptr || (s.set == 0) == (s.label == 0)) std::abort();
    for (const ScreenAnim& a : src.anims) {
        err.clear();
        const std::vector<u8> bytes = screenAnimFile(a, "fuzz", &err);
        if (bytes.empty()) {
            if (err.empty()) std::abort();
            continue;
        }
        SsaAnim back;
        if (!ssaRead(bytes, &back, &err) || back.endFrame != u32(a.frames) || back.parts.size() != a.parts.size() + 1) std::abort();
    }
    return 0;
}
