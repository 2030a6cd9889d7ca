// System configuration from the options of the run (--wide, --progressive, --lang).
#include "platform/sc/sc.h"
#include "platform/host/faults.h"
#include "platform/host/options.h"

void SCInit() {}
s32 SCCheckStatus() { return SC_STATUS_READY; }
u8 SCGetAspectRatio() { return hostOptions().wide ? SC_ASPECT_RATIO_16x9 : SC_ASPECT_RATIO_4x3; }
u8 SCGetProgressiveMode() { return hostOptions().progressive ? SC_PROGRESSIVE_MODE_ON : SC_PROGRESSIVE_MODE_OFF; }
u8 SCGetSoundMode() { return SC_SOUND_MODE_STEREO; }
// The position of the matching code in hostLangCodes is the returned value, so that table must
// keep the order listed in sc.h. An unmatched code falls back to 0, Japanese.
u8 SCGetLanguage() {
    for (u8 i = 0; i < 10; i++)
        if (hostOptions().lang == hostLangCodes[i]) return i;
    return 0;
}
BOOL SCCheckPCMessageRestriction() {
    s32 v = 0;
    // Restricted only when the fault is set and its value is nonzero.
    return hostFaultPeek("sc.msgrestrict", &v) && v != 0 ? TRUE : FALSE;
}
