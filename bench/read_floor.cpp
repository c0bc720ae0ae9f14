// read_floor.cpp: the floor of the benchmark: it reads a file to its end in reads of 128 KiB,
// the program's own read size, and looks at none of its bytes. No program that reads the
// whole file so can be faster.
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::size_t read_size = 131072;
alignas(64) unsigned char buffer[read_size];

} // namespace

int main(int argument_count, char** arguments) {
    if (argument_count != 2) {
        std::fputs("usage: read_floor FILE\n", stderr);
        return 2;
    }
    int file = open(arguments[1], O_RDONLY);
    if (file < 0) {
        std::perror(arguments[1]);
        return 1;
    }
    ssize_t got = 0;
    while ((got = read(file, buffer, read_size)) > 0) {
    }
    close(file);
    return got < 0 ? 1 : 0;
}
