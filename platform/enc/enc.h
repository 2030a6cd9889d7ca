// Text encoding conversion.
#pragma once
#include "platform/types.h"

enum { ENC_OK = 0, ENC_ERR_NO_BUF_LEFT = -1, ENC_ERR_INVALID_PARAM = -2, ENC_ERR_INVALID_FORMAT = -3 };

// Shift-JIS (code page 932) to UTF-16. On entry *dstLen is the room in units and *srcLen the bytes
// to read; on return they hold the units written and the bytes read.
s32 ENCConvertStringSjisToUnicode(u16* dst, s32* dstLen, const u8* src, s32* srcLen);
