// Writers of the game's table files: data containers (big-endian, relocatable sections),
// texture-cut files and layout files (little-endian records).
#pragma once
#include <string>
#include <vector>
#include "platform/types.h"

// A word inside a section that holds the address of (section, offset) once loaded.
struct DcPointer {
    u32 at;       // byte offset of the word within its section
    int section;  // target section
    u32 offset;   // byte offset within the target section
};

struct DcSection {
    std::vector<u8> data;  // contents; words the reader takes as numbers are big-endian
    u32 count = 0;         // element count
    std::vector<DcPointer> pointers;
};

// Every pointer word lies inside its section (4-aligned, computed without wrapping), points inside
// its target section, and no word is named twice (it would be relocated twice); false with the
// reason in *err.
bool dcCheckPointers(const std::vector<DcSection>& sections, std::string* err);

// The container block: header, sections (each 16-byte aligned), relocation table. Fails (empty
// result, reason in *err) on a pointer that does not pass dcCheckPointers or a block beyond 4 GiB.
std::vector<u8> dcBuild(const std::vector<DcSection>& sections, std::string* err);

// A table of strings as two sections: section `first` the string addresses, `first + 1` the bytes.
void dcStringTable(std::vector<DcSection>& out, const std::vector<std::string>& strings);

struct TexCutRec {
    u16 u, v, w, h, kind;
    u32 col;
};
std::vector<u8> texCutFile(const std::vector<TexCutRec>& cuts);

struct LayoutRec {
    u16 f[12];  // x at 3, y at 4, texture w, h at 5, 6, u, v at 7, 8, display w, h at 9, 10, kind at 11
    u32 col;
};
std::vector<u8> layoutFile(const std::vector<LayoutRec>& cells);
