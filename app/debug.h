// Application errors.
#pragma once

// Sets the abort flag, then stops with the message, cut to 255 characters.
[[noreturn]] void app_err_prt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
