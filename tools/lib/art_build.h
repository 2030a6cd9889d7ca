// The project's own UI pictures from a readable description: panels, frames, gradients, bars,
// balls, team emblems, seven-segment digits and labels in the project's font, drawn over one another in order.
//
// Description ('#' starts a comment; colours are 0xAARRGGBB; sizes in pixels):
//   image W H [COLOUR]                       the canvas (default clear), first
//   fill X Y W H COLOUR
//   frame X Y W H WIDTH COLOUR
//   panel X Y W H FILL BORDER WIDTH          a filled box inside a border
//   gradient X Y W H FROM TO [across]        top to bottom (or left to right)
//   bar X Y W H VALUE MAX FILL BACK          a gauge filled VALUE / MAX from the left
//   ball CX CY R COLOUR [RING WIDTH]         a disc, optionally ringed
//   emblem X Y SIZE TEAM                     the team's emblem (as its emblem pictures), SIZE square
//   digits X Y H COLOUR TEXT                 seven-segment digits 0-9 (and '-'), H high
//   label X Y COLOUR TEXT...                 the rest of the line in the project's font (24 x 25)
#pragma once
#include <string>
#include "tools/lib/tex_format.h"

class FontRaster;

// Draws the description; a label needs `font` (null refuses labels). False with "FILE:LINE: why".
bool artDraw(const std::string& text, const std::string& file, FontRaster* font, texfmt::Image* out, std::string* err);
