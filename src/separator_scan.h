// separator_scan.h: the scans of the stream for separator lines that use the vector
// instructions of x86-64, beside the portable scan in the line reader.
#pragma once

#include "random_choice.h"

#include <cstddef>

// The ways the passes can look for separator lines: the portable scan, and on x86-64 the
// scans with SSE2, which every such machine has, and with AVX2, where the machine has it.
// `fastest` is none of them yet: opening the file chooses the fastest that the machine runs.
enum class scan_path : unsigned char { fastest, portable, sse2, avx2 };

#if defined(__x86_64__)
#define SEPARATOR_SCAN_X86 1

bool machine_has_avx2();

// Each scan looks at the bytes from `from` to `to`, a stretch of the stream, for the lines
// and the 255-character pieces of lines that begin with a separator mark, and counts them
// off `wanted`. piece_distance is how far past `from` the next piece begins (0: a piece
// begins at `from`); the scan leaves it as the same for `to`. The result is whether
// `wanted` came down to 0, and then found_at is where the last one counted begins. A scan
// reads the byte before `from` and up to 63 bytes past `to`, whose values change no result.
bool scan_separators_sse2(const unsigned char* from, const unsigned char* to, quote_number& wanted,
                          std::size_t& piece_distance, const unsigned char*& found_at);
bool scan_separators_avx2(const unsigned char* from, const unsigned char* to, quote_number& wanted,
                          std::size_t& piece_distance, const unsigned char*& found_at);

#endif

inline bool machine_runs(scan_path path) {
#if SEPARATOR_SCAN_X86
    return path != scan_path::avx2 || machine_has_avx2();
#else
    return path == scan_path::portable;
#endif
}
