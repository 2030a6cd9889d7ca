// The console's local date and time.
#include "library/wii_calender.h"
#include "platform/os/os.h"

// Both calls break one fresh clock reading into calendar fields; this one hands out months as
// 1-12, the other packs the raw 0-11 month.
void Calendar_GetDate(u32* year, u32* month, u32* day, u32* hour, u32* minute, u32* second) {
    OSCalendarTime td;
    OSTicksToCalendarTime(OSGetTime(), &td);
    *year = static_cast<u32>(td.year);
    *month = static_cast<u32>(td.mon + 1);
    *day = static_cast<u32>(td.mday);
    *hour = static_cast<u32>(td.hour);
    *minute = static_cast<u32>(td.min);
    *second = static_cast<u32>(td.sec);
}

u32 Calendar_GetDateID() {
    OSCalendarTime td;
    OSTicksToCalendarTime(OSGetTime(), &td);
    // Largest unit on top, so IDs compare in time order for years 2000 to 2063.
    return static_cast<u32>(td.year - 2000) << 26 | static_cast<u32>(td.mon) << 22 |
           static_cast<u32>(td.mday) << 17 | static_cast<u32>(td.hour) << 12 | static_cast<u32>(td.min) << 6 |
           static_cast<u32>(td.sec);
}
