// The console's local date and time.
#pragma once
#include "platform/types.h"

void Calendar_GetDate(u32* year, u32* month, u32* day, u32* hour, u32* minute, u32* second);
// (year - 2000) << 26 | month(0-11) << 22 | day << 17 | hour << 12 | minute << 6 | second
u32 Calendar_GetDateID();
