// read_floor.cpp: the floors of the benchmark. It reads a file to its end in reads of 128 KiB,
// the program's own read size, into a buffer that begins a cache line, as the program's does.
// Alone, it looks at none of the bytes: no program that reads the whole file so can be faster
// (the read floor). With --count it counts the file's line feeds as it reads, in the plainest
// fast loop that one thread runs (the count floor): where the machine has AVX2, a comparison of
// each 32 bytes with the line feed and a population count of its mask, and elsewhere a loop
// over the bytes. It prints the count, so that the compiler cannot leave the loop out. The
// program's scan looks at every byte as the count does, and finds more in it.
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define COUNT_WITH_AVX2 1
#else
#define COUNT_WITH_AVX2 0
#endif

namespace {

constexpr std::size_t read_size = 131072;
alignas(64) unsigned char buffer[read_size];

std::size_t line_feeds_in(const unsigned char* bytes, std::size_t length) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < length; ++at) {
        count += bytes[at] == '\n' ? 1 : 0;
    }
    return count;
}

#if COUNT_WITH_AVX2
__attribute__((target("avx2,popcnt"))) std::size_t line_feeds_by_avx2(const unsigned char* bytes,
                                                                      std::size_t length) {
    const __m256i line_feeds = _mm256_set1_epi8('\n');
    std::size_t count = 0;
    std::size_t at = 0;
    for (; at + 32 <= length; at += 32) {
        __m256i here = _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes + at));
        auto mask =
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(here, line_feeds)));
        count += static_cast<std::size_t>(__builtin_popcount(mask));
    }
    return count + line_feeds_in(bytes + at, length - at);
}
#endif

} // namespace

int main(int argument_count, char** arguments) {
    bool counting = argument_count == 3 && std::strcmp(arguments[1], "--count") == 0;
    if (argument_count != 2 && !counting) {
        std::fputs("usage: read_floor [--count] FILE\n", stderr);
        return 2;
    }
    const char* name = arguments[argument_count - 1];
    int file = open(name, O_RDONLY);
    if (file < 0) {
        std::perror(name);
        return 1;
    }
#if COUNT_WITH_AVX2
    bool by_avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#endif
    std::size_t line_feeds = 0;
    ssize_t got = 0;
    while ((got = read(file, buffer, read_size)) > 0) {
        if (!counting) {
            continue;
        }
        auto length = static_cast<std::size_t>(got);
#if COUNT_WITH_AVX2
        line_feeds += by_avx2 ? line_feeds_by_avx2(buffer, length) : line_feeds_in(buffer, length);
#else
        line_feeds += line_feeds_in(buffer, length);
#endif
    }
    close(file);
    if (counting) {
        std::printf("%zu\n", line_feeds);
    }
    return got < 0 ? 1 : 0;
}
