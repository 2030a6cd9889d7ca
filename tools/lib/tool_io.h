// Whole-file reads and writes for the data tools.
#pragma once
#include <string>
#include <vector>
#include "platform/types.h"

// Reads the whole file; false (with errno kept) when it cannot be read.
bool toolReadFile(const std::string& path, std::vector<u8>& out);
// Writes the whole file through a temporary name and a rename, so a failed run leaves no torn file.
bool toolWriteFile(const std::string& path, const u8* data, size_t size);
inline bool toolWriteFile(const std::string& path, const std::vector<u8>& v) {
    return toolWriteFile(path, v.data(), v.size());
}
// The words of one line of a readable source, '#' starting a comment; none for a blank line.
std::vector<std::string> toolSourceWords(const std::string& line);
