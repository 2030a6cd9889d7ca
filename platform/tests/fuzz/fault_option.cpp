// --fault arguments: parsed and armed, then taken at frames around the window they name.
#include <climits>
#include <string>
#include "platform/host/faults.h"
#include "platform/testing/fuzz.h"

// Arms one fault from the raw input, then peeks and takes it at frames from 0 up to INT_MAX. Input
// that is refused ends the run early.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::start();
    // Needed on entry too, because the early return skips the clearing at the end.
    hostFaultsClearAll();
    hostFaultsSetFrame(0);
    const std::string arg(reinterpret_cast<const char*>(data), size);
    std::string err;
    bool ok = false;
    if (!fuzz::run([&] { ok = hostFaultParse(arg, &err); }) || !ok) return 0;
    const std::string name = arg.substr(0, arg.find('='));
    s32 value;
    for (int frame : {0, 1, 2, 100, 0x3FFFFFFF, INT_MAX - 1, INT_MAX}) {
        hostFaultsSetFrame(frame);
        // Repeated takes let windows of one or two calls run out.
        for (int i = 0; i < 3; i++) {
            hostFaultPeek(name.c_str(), &value);
            hostFaultTake(name.c_str(), &value);
        }
    }
    hostFaultsClearAll();
    hostFaultsSetFrame(0);
    return 0;
}
