// Layout archives ("KLYA" holding "KLYT" layouts, "KLAN" animations and "KLTX" pictures) from a
// readable description; the layouts are platform/nw4r/lyt/FORMAT.md's. The description, one
// directive a line ('#' starts a comment):
//   archive ROOT                         the root directory (first, once)
//   layout FILE WIDTH HEIGHT             a layout; the panes that follow are its own
//   pane NAME KIND PARENT X Y W H [opt]  KIND null|rect|pic; PARENT an earlier pane or '-';
//                                        opt: rot=DEG scale=SX,SY alpha=0..255 hide
//                                        colour=RRGGBBAA corners=TL,TR,BR,BL tex=FILE uv=S0,T0,S1,T1
//   texture FILE FORMAT W H PAINT        FORMAT I8|IA8|RGB565|RGB5A3|RGBA8; PAINT fill=C, vgrad=TOP,BOTTOM
//                                        or hgrad=LEFT,RIGHT (colours RRGGBBAA)
//   anim FILE FRAMES                     an animation; the keys that follow are its own
//   key PANE TARGET F:V [F:V ...]        TARGET x|y|rot|sx|sy|alpha|show; frames ascending
// Files are entered as ROOT/FILE in the order given.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace lytbuild {

// Builds the archive. On a bad line returns false and sets err to "line N: ..." (the caller adds
// the file name).
bool build(const std::string& text, std::vector<u8>* archive, std::string* err);

}  // namespace lytbuild
