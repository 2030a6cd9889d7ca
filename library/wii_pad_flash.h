// Wii Remote memory pump: per-channel remote presence and remote-memory write state.
#pragma once
#include "platform/types.h"

// Bits of a channel's status byte.
constexpr u8 WPFLASH_NO_REMOTE = 0x01;
constexpr u8 WPFLASH_WRITE_REQ = 0x04;
constexpr u8 WPFLASH_WRITE_RUN = 0x10;
constexpr u8 WPFLASH_WRITE_DONE = 0x40;

extern u8 ConnectFlag[4];

void WPFlash_Init();
void WPFlash_Exec();
// True while a remote-memory write is requested, running or finished but not handled.
bool WPFlash_IsWriteAccess();
void WPFlash_WPADCallback(long channel, long result);
