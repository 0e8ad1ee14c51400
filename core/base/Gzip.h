#pragma once

#include "base/Result.h"

#include <string>
#include <string_view>

// The bytes as a gzip file holds them (one member, zlib's default level): what `gzip -d` and
// `zcat` read back to exactly these bytes.
Result<std::string> gzipBytes(std::string_view bytes);
