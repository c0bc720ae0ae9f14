// host_posix.cpp: the host layer for Linux and other POSIX systems, and the program's start.
#include "host.h"
#include "run/quote_printer.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char host_line_end[] = "\n";

namespace {

struct posix_host_state {
    int quote_file;           // -1 while no file is open
    struct stat quote_status; // the open file's, as fstat last gave it
};
posix_host_state host = {-1, {}};

bool same_file(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

bool same_time(const timespec& one, const timespec& other) {
    return one.tv_sec == other.tv_sec && one.tv_nsec == other.tv_nsec;
}

// The times of the last change of the file's data and of its status, to the nanosecond where
// the file system keeps them.
bool same_times(const struct stat& one, const struct stat& other) {
#if defined(__APPLE__)
    return same_time(one.st_mtimespec, other.st_mtimespec) &&
           same_time(one.st_ctimespec, other.st_ctimespec);
#else
    return same_time(one.st_mtim, other.st_mtim) && same_time(one.st_ctim, other.st_ctim);
#endif
}

bool write_all(int descriptor, const char* bytes, std::size_t count) {
    while (count > 0) {
        ssize_t written = write(descriptor, bytes, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

// The build names it (DEFAULT_QUOTES_FILE): by default, the bundled file under the install
// prefix.
const char* host_default_quotes_file() {
    return DEFAULT_QUOTES_FILE;
}

// Names are bytes here, of no known code page.
bool host_opens_double_byte_character(char /*byte*/) {
    return false;
}

bool host_names_are_upper_case() {
    return false;
}

// Only a regular file is a quotes file, and anything else is refused before it is opened:
// opening a FIFO releases its writer, and opening a device can start it (a watchdog, a serial
// line). What opens must be the file that was looked at, not one put in its place since.
// O_NONBLOCK and O_NOCTTY keep an open that should not have happened from waiting or from
// taking a terminal.
bool host_open_quote_file(const char* name) {
    struct stat named {};
    if (stat(name, &named) != 0 || !S_ISREG(named.st_mode)) {
        return false;
    }
    int file = open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (file < 0) {
        return false;
    }
    if (fstat(file, &host.quote_status) != 0 || !S_ISREG(host.quote_status.st_mode) ||
        !same_file(host.quote_status, named)) {
        close(file);
        return false;
    }
    host.quote_file = file;
#ifdef POSIX_FADV_SEQUENTIAL // not every POSIX system has the advice
    posix_fadvise(file, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    return true;
}

std::ptrdiff_t host_read_quote_file(unsigned char* into, std::size_t count) {
    ssize_t got = 0;
    do {
        got = read(host.quote_file, into, count);
    } while (got < 0 && errno == EINTR);
    return got;
}

bool host_seek_quote_file(file_offset offset) {
    auto at = static_cast<off_t>(offset);
    return lseek(host.quote_file, at, SEEK_SET) == at;
}

// Written to, truncated or touched since it was last looked at, the file has a new size or
// a new time; renamed over, it is another file, which this one's descriptor does not read.
// A status that cannot be read is a change, and the one last read stays.
bool host_quote_file_unchanged() {
    struct stat now {};
    if (fstat(host.quote_file, &now) != 0) {
        return false;
    }
    bool unchanged = same_file(now, host.quote_status) &&
                     now.st_size == host.quote_status.st_size && same_times(now, host.quote_status);
    host.quote_status = now;
    return unchanged;
}

file_offset host_quote_file_size() {
    return static_cast<file_offset>(host.quote_status.st_size);
}

bool host_close_quote_file() {
    int result = close(host.quote_file);
    host.quote_file = -1;
    return result == 0;
}

bool host_write_output(const char* bytes, std::size_t count) {
    return write_all(STDOUT_FILENO, bytes, count);
}

bool host_output_is_quote_file() {
    struct stat output {};
    return fstat(STDOUT_FILENO, &output) == 0 && same_file(output, host.quote_status);
}

void host_write_diagnostic(const char* text) {
    write_all(STDERR_FILENO, text, std::strlen(text));
    write_all(STDERR_FILENO, host_line_end, sizeof host_line_end - 1);
}

// With 32 bits, a file of 2 GiB or more would not open, and the clock would not read from
// 2038 on. The build asks the C library for 64 bits (_FILE_OFFSET_BITS, and of glibc
// _TIME_BITS); one that cannot give them stops here rather than run so. A system whose time
// is 32 bits whatever is asked (FreeBSD on i386) builds, and past 2038 its runs seed from
// the process identifier.
static_assert(sizeof(off_t) >= 8, "off_t must hold offsets past 2 GiB");
#if defined(__GLIBC__)
static_assert(sizeof(time_t) >= 8, "time_t must hold dates past 2038");
#endif

// Read through the C library, not a raw system call, so that a clock set from outside
// (a faked time of day, say) pins the run's choice. A reading that fails is not retried
// with time(): the C library takes that from the same clock, and whole seconds would reach
// only a quarter of the seeds; the process identifier seeds the run instead.
bool host_clock(std::uint32_t& hundredths) {
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) {
        return false;
    }
    // tv_nsec is never negative, so before 1970 the sum is the reading rounded down, and
    // the unsigned arithmetic keeps it modulo 2^32.
    auto reading = static_cast<std::uint64_t>(now.tv_sec) * 100 +
                   static_cast<std::uint64_t>(now.tv_nsec / 10000000);
    hundredths = static_cast<std::uint32_t>(reading);
    return true;
}

std::uint16_t host_process_id() {
    return static_cast<std::uint16_t>(getpid());
}

namespace {

// A standard descriptor that the program was started without would be the next one opened,
// the quotes file's, which would then be taken for standard output or standard error. Each
// closed one of 0 to 2 is opened on /dev/null the other way round, so that using it fails as
// it would have: a write to standard output or standard error, a read of standard input.
// Where /dev/null does not open, the descriptor stays closed: a quotes file that takes it is
// still refused as standard output, and as standard error it is open only for reading.
void open_closed_standard_descriptors() {
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; descriptor++) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        int flags = descriptor == STDIN_FILENO ? O_WRONLY : O_RDONLY;
        int opened = open("/dev/null", flags | O_NOCTTY);
        if (opened >= 0 && opened != descriptor) {
            close(opened);
        }
    }
}

} // namespace

int main(int argument_count, char** arguments) {
    open_closed_standard_descriptors();
    return run_quote_printer(argument_count, arguments);
}
