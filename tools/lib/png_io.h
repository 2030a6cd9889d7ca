// PNG pictures for the tools and tests (libpng), as 0xAARRGGBB words.
#pragma once
#include <string>
#include "tools/lib/tex_format.h"

namespace texfmt {
// Reads any PNG (palette, grey, 16-bit...) as 8-bit RGBA. Returns false and sets err on failure.
// With maxSide, a picture wider or higher is refused from its header, before anything is allocated.
bool readPng(const std::string& path, Image* img, std::string* err, int maxSide = 0);
// Writes an RGBA PNG.
bool writePng(const std::string& path, const Image& img, std::string* err);
}  // namespace texfmt
