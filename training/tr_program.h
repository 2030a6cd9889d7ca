// The shape every training program shares: the game object built on the loader thread, then the
// program's steps run through it.
#pragma once
#include <cstring>
#include <new>

#include "app/appli.h"
#include "app/debug.h"
#include "app/mchg.h"
#include "app/work.h"

// The game object from the work pool, cleared and constructed on the loader thread.
template <class T, T*& inst, int kLimit>
void threadLoadFunc() {
    void* mem = MEMAlloc(sizeof(T), 16, MEMAREA_GWORK, 25);
    if (mem == nullptr) app_err_prt("mpprg_minigame_%03d: no memory for the game object", cur_mapl + 1);
    std::memset(mem, 0, sizeof(T));
    T* g = new (mem) T();
    g->construct(kLimit);
    inst = g;
}

template <class T, T*& inst, int kLimit>
void program(int step) {
    switch (step) {
    case MAPPRG_DATASET: app_wk.loader_a = threadLoadFunc<T, inst, kLimit>; break;
    case MAPPRG_TOPLOOP: inst->toploop(); break;
    case MAPPRG_EXEC: inst->loop1(); break;
    case MAPPRG_DRAW: inst->loop3(); break;
    case MAPPRG_CLEANUP:
        if (inst != nullptr) {
            inst->restore_light();
            inst->tkDestructor();
            inst->~T();
        }
        inst = nullptr;
        break;
    default: break;
    }
}
