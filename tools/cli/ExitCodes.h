#pragma once

// What the command-line tool's exit status means; the usage text repeats it.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsageOrFile = 1;
inline constexpr int kExitConversionError = 2;
inline constexpr int kExitTransportFailed = 3;
inline constexpr int kExitNotConfirmed = 4;
