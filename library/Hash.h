// The 32-bit FNV-1 hash of loaded name tables (the game library's copy).
#pragma once
#include "platform/types.h"

u32 Hash_MakeString(const char* s);
