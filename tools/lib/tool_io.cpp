/*
 * Gives the data tools whole-file reading, whole-file replacement and splitting of source lines
 * into words; failures come back as false, with no message printed.
 */
#include "tools/lib/tool_io.h"

#include <cstdio>
#include <sstream>
#include <unistd.h>

bool toolReadFile(const std::string& path, std::vector<u8>& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out.clear();
    u8 buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    // A short read ends the loop both at end of file and on an error; only ferror tells them
    // apart.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool toolWriteFile(const std::string& path, const u8* data, size_t size) {
    std::string tmp = path + ".tmp" + std::to_string(getpid());
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    // An empty vector may hand over a null pointer, so size 0 skips fwrite.
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    // Closing flushes buffered bytes and can fail, so it comes first in the expression and runs
    // even after a failed write.
    ok = (std::fclose(f) == 0) && ok;
    if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(tmp.c_str());
    return ok;
}

std::vector<std::string> toolSourceWords(const std::string& line) {
    std::istringstream ws(line.substr(0, line.find('#')));
    std::vector<std::string> w;
    for (std::string s; ws >> s;) w.push_back(s);
    return w;
}
