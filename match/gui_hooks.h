// What the training mini-games and the penalty shoot-out borrow of the match GUI: its cut tables
// and layout, the caption player set up for training, and the frame, markers and pause menu for
// the shoot-out.
#pragma once

struct KLV_TEXCUT;
struct STRUC_LAYOUT;
struct _PWORK;

// Training HUD.
KLV_TEXCUT* truiGetFaseTcut();
// 0: the GUI parts' cuts, 1: the button icons' cuts; anything else none.
KLV_TEXCUT* get_onm_tcut(int which);
// 0: the main GUI layout; anything else none.
STRUC_LAYOUT* get_onm_lot(int which);
// The caption player for training: pages 22-25, sprite set 1345 and file 33536, its own task stack.
void truiTelopLoad();
// Frees pages 23-25 and the caption task stack; the caption page 22 stays.
void truiTelopUnload();

// Penalty shoot-out.
void pk_gui_init();
void pk_gui_term();
void pk_gui_exec();
// Runs and draws the pause menu while the game or the online play is paused.
void pk_gui_draw();
// The controllers' side codes from the first value of each of the four rows, then a GUI start.
void pk_make_marker_prm(int (*sides)[3]);
// A player's marker; (-1, 0) shows none.
void pk_disp_plyicon(_PWORK* player, int a, int b);
