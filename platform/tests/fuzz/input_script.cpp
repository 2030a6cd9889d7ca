// Input scripts (--input): the text parsed, then played frame by frame into the remotes and read
// back through KPAD as the game reads its controllers.
#include <climits>
#include <string>
#include "platform/host/input.h"
#include "platform/testing/fuzz.h"
#include "platform/wpad/kpad.h"
#include "platform/wpad/wpad.h"
#include "platform/wpad/wpad_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::start();
    static bool pads = [] {
        WPADHostReset();
        KPADInit();
        return true;
    }();
    (void)pads;
    hostInputReset();
    std::string err;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!fuzz::run([&] { hostInputLoadScript(text, &err); })) return 0;
    KPADStatus st[1];
    for (int frame : {0, 1, 2, 3, 10, 100, 1000, INT_MAX}) {
        // the script's own text as a console line: an `after` line in it is heard
        if (frame == 10) hostInputHeard(text.c_str());
        fuzz::run([&] { hostInputBeginFrame(frame); });
        for (s32 ch = 0; ch < WPAD_MAX_CONTROLLERS; ch++) KPADRead(ch, st, 1);
    }
    hostInputReset();
    return 0;
}
