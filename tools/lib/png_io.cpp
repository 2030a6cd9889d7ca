// PNG reading and writing through libpng's simplified interface.
#include "tools/lib/png_io.h"

#include <png.h>
#include <cstring>
#include <string>

namespace texfmt {

// Reads in libpng's two steps: the header first, then the pixels. A failure in the header or the
// size check leaves img untouched; one while decoding leaves it resized and filled with zeros.
bool readPng(const std::string& path, Image* img, std::string* err, int maxSide) {
    png_image pi;
    std::memset(&pi, 0, sizeof pi);
    pi.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&pi, path.c_str())) {
        if (err) *err = path + ": " + pi.message;
        return false;
    }
    if (maxSide > 0 && (pi.width > uint32_t(maxSide) || pi.height > uint32_t(maxSide))) {
        if (err)
            *err = path + ": " + std::to_string(pi.width) + " x " + std::to_string(pi.height) +
                   " is larger than the largest texture (" + std::to_string(maxSide) + " x " + std::to_string(maxSide) + ")";
        // The header step leaves libpng's reading state allocated, and the second step that would
        // release it is not reached on this path.
        png_image_free(&pi);
        return false;
    }
    // Must be set before PNG_IMAGE_SIZE and the second step, which both depend on it.
    pi.format = PNG_FORMAT_BGRA;  // bytes B, G, R, A = little-endian 0xAARRGGBB words
    img->w = int(pi.width);
    img->h = int(pi.height);
    img->argb.assign(size_t(pi.width) * pi.height, 0);
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(pi));
    if (!png_image_finish_read(&pi, nullptr, bytes.data(), 0, nullptr)) {
        if (err) *err = path + ": " + pi.message;
        png_image_free(&pi);
        return false;
    }
    for (size_t i = 0; i < img->argb.size(); i++) {
        const uint8_t* p = &bytes[4 * i];
        // Built with shifts, so the word comes out the same on any byte order: B, G, R, A of 10,
        // 20, 30, FF in hex becomes 0xFF302010.
        img->argb[i] = uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    return true;
}

// Precondition: img.argb holds w * h words, since libpng reads that many pixels from the buffer
// sized by it.
bool writePng(const std::string& path, const Image& img, std::string* err) {
    png_image pi;
    std::memset(&pi, 0, sizeof pi);
    pi.version = PNG_IMAGE_VERSION;
    pi.width = uint32_t(img.w);
    pi.height = uint32_t(img.h);
    pi.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> bytes(img.argb.size() * 4);
    for (size_t i = 0; i < img.argb.size(); i++) {
        uint32_t c = img.argb[i];
        bytes[4 * i] = uint8_t(c);
        bytes[4 * i + 1] = uint8_t(c >> 8);
        bytes[4 * i + 2] = uint8_t(c >> 16);
        bytes[4 * i + 3] = uint8_t(c >> 24);
    }
    // The first 0 means no conversion to 8 bits, the second rows packed without gaps.
    if (!png_image_write_to_file(&pi, path.c_str(), 0, bytes.data(), 0, nullptr)) {
        if (err) *err = path + ": " + pi.message;
        return false;
    }
    return true;
}

}  // namespace texfmt
