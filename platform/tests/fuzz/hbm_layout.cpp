// HOME menu layout file: the file as the menu's loader gives it (its bytes, then a zero), read by
// the menu's set-up; an accepted layout is then opened, pointed at and drawn.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/hbm/hbm.h"
#include "platform/testing/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::start();
    // Exactly the file and its zero, so that a read past them is seen by the sanitizer.
    std::vector<char> buf(size + 1);
    if (size) std::memcpy(buf.data(), data, size);
    buf[size] = 0;
    HBMDataInfo info{};
    info.layoutBuf = buf.data();
    info.adjust = Vec2{1.0f, 1.0f};
    if (HBMCreate(&info)) {
        HBMInit();
        HBMControllerData c{};
        KPADStatus k{};
        c.wiiCon[0].kpad = &k;
        c.wiiCon[0].pos = Vec2{0.1f, 0.2f};
        for (int i = 0; i < 12; i++) HBMCalc(&c);
    }
    HBMDelete();
    return 0;
}
