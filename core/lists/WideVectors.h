#pragma once

// Some passes over long answers have a second form that reads 64 bytes per instruction. It is
// compiled for processors with the AVX-512 byte and compress instructions and chosen at run time,
// so the program still runs everywhere; the portable form gives the same results.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VEMLO_WIDE_VECTORS 1
// For the functions written with the wide instructions.
#define VEMLO_WIDE_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi2,popcnt,bmi,bmi2")))
#endif

enum class VectorWidth {
    Widest,   // the wide form where the processor has it, else the portable one
    Portable, // the form every processor runs
};

// Whether VectorWidth::Widest means the wide form on this processor.
inline bool wideVectorsAvailable() {
#if defined(VEMLO_WIDE_VECTORS)
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2");
    }();
    return available;
#else
    return false;
#endif
}
