// Flash-memory job machine: one asynchronous file job at a time, one step per frame; the
// requester's callback receives one result code inside Flash_Exec.
#pragma once
#include "platform/nand/nand.h"
#include "platform/types.h"

// Results passed to the requester's callback.
constexpr long FLASH_RESULT_OK = 1;
constexpr long FLASH_RESULT_NOBLOCKS = -2;
constexpr long FLASH_RESULT_NOFILES = -3;
constexpr long FLASH_RESULT_OPEN = -4;
constexpr long FLASH_RESULT_BROKEN = -5;
constexpr long FLASH_RESULT_ERROR = -10;

typedef void (*FlashCallback)(long result);

void Flash_Init();
bool Flash_Exec();
// True while a job is requested or running (FlashAction 1 or 2).
bool Flash_IsAccess();
u32 Flash_FileSizeToNANDBlock(u32 bytes);

bool Flash_ChkFile(const char* path, FlashCallback cb);
bool Flash_GetFileSize(const char* path, u32* size, FlashCallback cb);
bool Flash_LoadFile(const char* path, u32 size, void* buf, u32* readSize, FlashCallback cb);
bool Flash_SaveFile(const char* path, u32 size, void* buf, u32* writtenSize, FlashCallback cb);
bool Flash_CreateFile(const char* path, u8 perm, u8 attr, FlashCallback cb);
bool Flash_Delete(const char* path, FlashCallback cb);
bool Flash_ChkFree(u32 blocks, u32 inodes, FlashCallback cb);

void Flash_NANDCallback(s32 result, NANDCommandBlock* block);

// The lender of the transfer buffers (installed by their owner before the first read or write).
extern void* (*Flash_MemGet)(u32 size);
extern void (*Flash_MemFree)(void* p);

// Job state: 0 idle, 1 running, 2 requested, 3 unusable.
extern int FlashAction;
