// mkart's picture description, drawn without a font (labels are refused): a drawn picture has the
// size its image line gives.
#include <cstdlib>
#include <string>
#include "tools/lib/art_build.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    texfmt::Image img;
    std::string err;
    if (!artDraw(std::string(reinterpret_cast<const char*>(data), size), "fuzz", nullptr, &img, &err)) return 0;
    if (img.w < 1 || img.h < 1 || img.argb.size() != size_t(img.w) * size_t(img.h)) std::abort();
    return 0;
}
