// scan_implementations.h: the ways to scan that separator_scan.cpp chooses among, one for each
// set of instructions and each in a file of its own. Only the files of the scans include it.
#pragma once

#include "scan/separator_scan.h"

// The vector scans are built for x86-64, unless the build leaves them out (PORTABLE_SCAN_ONLY),
// so that the portable scan can be run there end to end too.
#if defined(__x86_64__) && !defined(PORTABLE_SCAN_ONLY)
#define VECTOR_SCANS 1
#else
#define VECTOR_SCANS 0
#endif

// Each scans as scan_separators (separator_scan.h) says.
bool scan_portable(separator_search& search, const unsigned char* from, const unsigned char* to);
#if VECTOR_SCANS
bool scan_sse2(separator_search& search, const unsigned char* from, const unsigned char* to);
bool scan_avx2(separator_search& search, const unsigned char* from, const unsigned char* to);
#endif
