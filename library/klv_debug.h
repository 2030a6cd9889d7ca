// On-screen debug text, strings, build date and font glyphs (declared with the console print).
#pragma once
#include "library/wii_debug.h"
