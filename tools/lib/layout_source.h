// Readable sources of texture-cut tables and layout files, in front of their record writers
// (texCutFile, layoutFile of container.h). Both are comma-separated tables (csv_source.h) with one
// row per record, numbered from 0 in order without a gap:
//   cut tables: cut,u,v,w,h,kind,col
//   layouts:    row,x,y,w,h,u,v,dw,dh,kind,col  (f0,f1,f2 optional, 0 when absent)
// u, v, w, h: the texture rectangle (texels); x, y: the cell's place; dw, dh: its shown size, negative
// to mirror; kind: the blend kind; col: 0xAARRGGBB. Every refusal is a CsvError naming the file and,
// for a row, its line.
#pragma once
#include <vector>

#include "tools/lib/container.h"
#include "tools/lib/csv_source.h"

// The records of a cut table; a table with fewer than minRows cuts is refused (the game reads that
// many).
std::vector<TexCutRec> texCutRows(const CsvTable& t, int minRows = 0);
// The cells of a layout; fewer than minRows is refused.
std::vector<LayoutRec> layoutRows(const CsvTable& t, int minRows = 0);
