// Socket library start-up: the host's sockets need none, so these only keep the calls' order and
// answer what --fault so.init / so.startup inject.
#pragma once
#include "platform/types.h"

typedef void* (*SOAlloc)(u32 name, s32 size);
typedef void (*SOFree)(u32 name, void* block, s32 size);
struct SOLibraryConfig {
    SOAlloc alloc;
    SOFree free;
};

enum { SO_SUCCESS = 0, SO_EALREADY = -7 };

s32 SOInit(const SOLibraryConfig* config);
s32 SOStartup();
s32 SOCleanup();
s32 SOFinish();
// The start-up error code (51000 to 51999) for a failed SOInit (0x80000000) or SOStartup result.
s32 NETGetStartupErrorCode(s32 result);
