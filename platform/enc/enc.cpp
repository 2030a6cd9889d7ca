/*
 * Decodes code page 932 bytes into UTF-16 units through iconv, by way of a scratch buffer, so a
 * null destination still yields the unit count.
 */
#include "platform/enc/enc.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

s32 ENCConvertStringSjisToUnicode(u16* dst, s32* dstLen, const u8* src, s32* srcLen) {
    if (!dstLen || !srcLen || !src || *srcLen < 0 || *dstLen < 0) return ENC_ERR_INVALID_PARAM;
    iconv_t cd = iconv_open("UTF-16LE", "CP932");
    if (cd == iconv_t(-1)) return ENC_ERR_INVALID_PARAM;
    std::vector<char> in(src, src + *srcLen);
    std::vector<char> out(size_t(*dstLen) * 2 + 2);
    char* ip = in.data();
    char* op = out.data();
    // iconv is not offered the spare unit, so *dstLen bounds the output.
    size_t il = in.size(), ol = size_t(*dstLen) * 2;
    const size_t r = iconv(cd, &ip, &il, &op, &ol);
    const int err = r == size_t(-1) ? errno : 0;
    iconv_close(cd);
    // Counts are set even when conversion stops early.
    const s32 units = s32((op - out.data()) / 2);
    for (s32 i = 0; i < units && dst; i++)
        dst[i] = u16(u8(out[size_t(i) * 2]) | u8(out[size_t(i) * 2 + 1]) << 8);
    *dstLen = units;
    *srcLen = s32(ip - in.data());
    if (err == E2BIG) return ENC_ERR_NO_BUF_LEFT;
    if (err != 0) return ENC_ERR_INVALID_FORMAT;
    return ENC_OK;
}
