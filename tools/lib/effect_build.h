// Effect projects ("KEFP") and their texture projects ("KEFT") from a text description; the
// layouts are platform/nw4r/ef/FORMAT.md's.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace effbuild {

// Builds both files from the description's text. On a bad line returns false and sets err to
// "line N: ..." (the caller adds the file name).
bool build(const std::string& text, std::vector<u8>* effect, std::vector<u8>* texture, std::string* err);

}  // namespace effbuild
