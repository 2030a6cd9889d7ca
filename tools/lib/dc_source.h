// The source description of a data container, one statement a line ('#' or ';' starts a comment):
//   section COUNT        starts the next section with its element count
//   word V ...           big-endian 32-bit values (decimal, -decimal or 0x hex)
//   half V ...           big-endian 16-bit values
//   byte V ...           bytes
//   text "..."           the bytes of the string and a zero (\" \\ \n \xHH escapes)
//   zero N               N zero bytes
//   align N              zero bytes up to a multiple of N within the section
//   ptr S OFF            a word that will hold the address of byte OFF of section S
//   reloc AT S OFF       the word at byte AT of this section holds the address of OFF in section S
#pragma once
#include <string>
#include <vector>
#include "tools/lib/container.h"

// False with "line N: ..." in *err.
bool dcParseSource(const std::string& src, std::vector<DcSection>& out, std::string* err);
