// The shape shared by the programs that wrap one mode-menu screen: the screen lives in the
// program's work record, runs its three loops and is told to exit at clean-up. A screen that could
// not be created is skipped by every hook.
#pragma once
#include <new>

#include "app/work.h"

template <class Menu>
struct MAPPRG_MENU {
    Menu* pMenu = nullptr;

    static inline MAPPRG_MENU* g_pMapTemp = nullptr;

    static Menu* menu() { return g_pMapTemp != nullptr ? g_pMapTemp->pMenu : nullptr; }

    // Data set: the work record; false when it could not be made.
    static bool Create() {
        g_pMapTemp = new (std::nothrow) MAPPRG_MENU;
        return g_pMapTemp != nullptr;
    }
    // The screen itself, in the data set or on the loader thread.
    static void CreateMenu() {
        g_pMapTemp->pMenu = new (std::nothrow) Menu;
        if (menu() != nullptr) menu()->OnDatset();
    }
    // One step; true once the screen's task stack has emptied.
    static bool Exec() {
        if ((app_wk.flag & APPF_MCHG) || menu() == nullptr) return false;
        menu()->OnLoop1();
        return menu()->pTask == nullptr || menu()->pTask->IsEmpty();
    }
    static void Draw() {
        if (menu() != nullptr) menu()->OnLoop3();
    }
    static void Cleanup() {
        if (menu() != nullptr) {
            menu()->OnExit();
            delete menu();
        }
        delete g_pMapTemp;
        g_pMapTemp = nullptr;
    }
};
