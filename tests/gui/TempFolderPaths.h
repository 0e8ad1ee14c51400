#pragma once

#include "TempFolder.h"

#include <QString>

#include <string_view>

// A path inside a test's folder, as the windows take paths.
inline QString qpath(const TempFolder& folder, std::string_view name) {
    return QString::fromStdString(folder.path(name));
}
