// Background model loader: loads the models, textures and animations of a list of players one
// file per task while the game keeps running.
#pragma once
#include "app/task.h"
#include "platform/types.h"

class cFile;

namespace MDLSYNC {

constexpr int ENTRY_MAX = 24;
constexpr int ANM_REQ_MAX = 48;
constexpr int TEX_REQ_MAX = 48;
constexpr int PAGE_REQ_MAX = 24;

struct ENTRY {
    s16 player;
    s16 side;
    s8 second;
};
struct REQ {
    s32 id;    // animation or texture set; file label for a page request
    s32 slot;  // file slot; texture page for a page request
};
struct WORK {
    s16 cursor;
    s16 count;
    ENTRY entry[ENTRY_MAX];
    s16 anm_num;
    REQ anm[ANM_REQ_MAX];
    s16 tex_num;
    REQ tex[TEX_REQ_MAX];
    s16 page_num;
    REQ page[PAGE_REQ_MAX];
    cFile* file;  // the read in flight
    s32 elapsed;
    s8 fade;
    s8 home;      // the HOME-allowed bit when loading started
};
static_assert(sizeof(WORK) <= 1136);

extern cTASK mTask;
extern WORK* mpMDLSync_Work;

void Loop(int phase, void* work);
void Wait(int phase, void* work);
bool EntrySub(int model);
void MDLLoad(int phase, void* work);
void COLLoad(int phase, void* work);
void TEXLoad(int phase, void* work);
void ANMLoad(int phase, void* work);
void SANLoad(int phase, void* work);
void NODLoad(int phase, void* work);
void BNXLoad(int phase, void* work);

}  // namespace MDLSYNC

// Boot: the loader's work (work pool) and its task stack.
void MDLSyncCreate();
void MDLSyncLoadInit(s8 fade);
int MDLSyncLoadEntry(int player, int side, bool second);
int MDLSyncLoadExec();
int MDLSyncLoadIsExec();
void MDLSyncLoadInitTask();
