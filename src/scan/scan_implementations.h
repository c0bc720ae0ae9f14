// scan_implementations.h: the ways to scan that separator_scan.cpp chooses among, one for each
// set of instructions and each in a file of its own. Only the files of the scans include it.
#pragma once

#include "scan/separator_scan.h"

// Each scans as scan_separators (separator_scan.h) says.
bool scan_portable(separator_search& search, const unsigned char* from, const unsigned char* to);
#if VECTOR_CODE
bool scan_sse2(separator_search& search, const unsigned char* from, const unsigned char* to);
bool scan_avx2(separator_search& search, const unsigned char* from, const unsigned char* to);
#endif
