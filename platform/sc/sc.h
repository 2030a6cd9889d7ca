// System configuration: the console settings, here taken from the command line.
#pragma once
#include "platform/types.h"

enum : s32 { SC_STATUS_READY = 0, SC_STATUS_BUSY = 1, SC_STATUS_FATAL = 2 };
enum : u8 { SC_ASPECT_RATIO_4x3 = 0, SC_ASPECT_RATIO_16x9 = 1 };
enum : u8 { SC_PROGRESSIVE_MODE_OFF = 0, SC_PROGRESSIVE_MODE_ON = 1 };

void SCInit();
s32 SCCheckStatus();
u8 SCGetAspectRatio();
u8 SCGetProgressiveMode();
enum : u8 { SC_SOUND_MODE_MONO = 0, SC_SOUND_MODE_STEREO = 1, SC_SOUND_MODE_SURROUND = 2 };
// Stereo on the host.
u8 SCGetSoundMode();
// 0 Japanese, 1 English, 2 German, 3 French, 4 Spanish, 5 Italian, 6 Dutch, 7 Simplified Chinese,
// 8 Traditional Chinese, 9 Korean (--lang).
u8 SCGetLanguage();
// Whether parental controls restrict messaging with others online (fault sc.msgrestrict).
BOOL SCCheckPCMessageRestriction();
