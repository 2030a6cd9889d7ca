// Application errors: abort the running program change, then stop as a fatal error.
#include "app/debug.h"

#include <cstdarg>
#include <cstdio>

#include "app/lib_if.h"
#include "app/work.h"

void app_err_prt(const char* fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    app_wk.flag2 |= APPF2_ABORT;
    sys_err_prt("%s", buf);
}
