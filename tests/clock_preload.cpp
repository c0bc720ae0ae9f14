// clock_preload.cpp: the clock of the end-to-end tests, preloaded into the program (under
// qemu-user, with qemu's -E LD_PRELOAD=). It keeps nothing outside the process, so that no
// run can be disturbed by what another left behind. It stands the real-time clock still at
// VORSANDE_TEST_CLOCK, a time in UTC written "YYYY-MM-DD HH:MM:SS.fraction" (as faketime -f
// reads it, in UTC); at "unreadable" no reading succeeds, as none does past 2038 with a
// 32-bit time_t. VORSANDE_TEST_PROCESS_ID is what getpid returns. At the first reading of the
// clock, which the program takes between its two passes, the file VORSANDE_TEST_CHANGE gets
// the bytes of VORSANDE_TEST_CHANGE_TO, in place. Left unset, each is the system's own. With
// VORSANDE_TEST_PRELOAD_PROBE set, it says on loading that it was loaded.
// Built alone, as a runner that has no CMake build does; and against musl, with no C++ library
// (musl-gcc, on musl's headers and gcc's own):
//   c++ -shared -fPIC -O2 -o clock_preload.so tests/clock_preload.cpp -ldl
//   musl-gcc -x c++ -nostdinc++ -shared -fPIC -O2 -o clock_preload.so tests/clock_preload.cpp
//
// Built without _TIME_BITS, whatever the build asks, so that clock_gettime here is the C
// library's own symbol with its own struct timespec: on a 32-bit glibc that is the one with
// 32-bit seconds, which a program built without 64-bit time calls; one built with it calls
// __clock_gettime64, which is taken over as well.
#undef _TIME_BITS
#undef _FILE_OFFSET_BITS

// The C library's headers (stdio.h, not cstdio): the preload uses nothing of the C++ library,
// and so builds against any C library, musl's too, with no C++ library built for it.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

// glibc's timespec as a build with 64-bit time has it on a system whose own is 32 bits
// (bits/types/struct_timespec.h): glibc's 64-bit seconds, and a long of nanoseconds padded to
// 64 bits on the side that keeps it where the low half of a 64-bit field would be. glibc names
// no such type for a build without 64-bit time, so it is laid out here with glibc's types.
#if defined(__GLIBC__) && __TIMESIZE == 32
#define CLOCK_PRELOAD_TIME64
struct clock_preload_timespec64 {
    __time64_t tv_sec;
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    int : 32;
    long tv_nsec;
#else
    long tv_nsec;
    int : 32;
#endif
};
#endif

namespace {

struct test_clock {
    int64_t seconds;
    int32_t nanoseconds;
};

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
int64_t days_since_1970(int64_t year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t year_of_era = year - era * 400;
    int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

// The time that TEXT writes, "YYYY-MM-DD HH:MM:SS" and a fraction of a second or none.
bool read_time(const char* text, test_clock& clock) {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int length = 0;
    if (sscanf(text, "%d-%d-%d %d:%d:%d%n", &year, &month, &day, &hour, &minute, &second,
               &length) != 6) {
        return false;
    }
    int second_of_day = (hour * 60 + minute) * 60 + second;
    clock.seconds = days_since_1970(year, month, day) * 86400 + second_of_day;
    clock.nanoseconds = 0;
    if (text[length] == '.') {
        const char* digit = text + length + 1;
        for (int32_t scale = 100000000; scale > 0 && *digit >= '0' && *digit <= '9'; scale /= 10) {
            clock.nanoseconds += (*digit++ - '0') * scale;
        }
    }
    return true;
}

// A file that cannot be changed stops the program, so that a case does not pass unchanged.
void stop_unchanged(const char* file) {
    fprintf(stderr, "clock_preload: %s could not be changed\n", file);
    abort();
}

void write_in_place(const char* file, const char* bytes_of) {
    int from = open(bytes_of, O_RDONLY);
    int to = open(file, O_WRONLY | O_TRUNC);
    char buffer[65536];
    ssize_t got = 0;
    while (from >= 0 && to >= 0 && (got = read(from, buffer, sizeof buffer)) > 0) {
        if (write(to, buffer, static_cast<size_t>(got)) != got) {
            got = -1;
            break;
        }
    }
    if (from < 0 || to < 0 || got < 0 || close(to) != 0) {
        stop_unchanged(file);
    }
    close(from);
}

void change_the_file_once() {
    static bool changed = false;
    const char* file = getenv("VORSANDE_TEST_CHANGE");
    const char* bytes_of = getenv("VORSANDE_TEST_CHANGE_TO");
    if (changed || file == nullptr || bytes_of == nullptr) {
        return;
    }
    changed = true;
    write_in_place(file, bytes_of);
}

enum class reading_from { system, test_clock, nowhere };

// Where a reading of the clock comes from, and the test clock's time where it gives it. A
// setting that is not a time stops the program, so that a mistyped case does not run on the
// system's clock.
reading_from clock_source(clockid_t clock_id, test_clock& clock) {
    if (clock_id == CLOCK_REALTIME) {
        change_the_file_once();
    }
    const char* text = getenv("VORSANDE_TEST_CLOCK");
    if (clock_id != CLOCK_REALTIME || text == nullptr) {
        return reading_from::system;
    }
    if (strcmp(text, "unreadable") == 0) {
        return reading_from::nowhere;
    }
    if (!read_time(text, clock)) {
        fputs("clock_preload: VORSANDE_TEST_CLOCK is not a time\n", stderr);
        abort();
    }
    return reading_from::test_clock;
}

template <typename function> function next_definition(const char* name) {
    return reinterpret_cast<function>(dlsym(RTLD_NEXT, name));
}

// Said on standard error, the one stream that a probe sees whatever the program prints.
__attribute__((constructor)) void say_when_loaded() {
    if (getenv("VORSANDE_TEST_PRELOAD_PROBE") != nullptr) {
        fputs("clock_preload: loaded\n", stderr);
    }
}

} // namespace

// A reading that does not fit fails, as the C library's own does.
extern "C" int clock_gettime(clockid_t clock_id, timespec* reading) {
    test_clock clock{};
    reading_from source = clock_source(clock_id, clock);
    if (source == reading_from::system) {
        return next_definition<int (*)(clockid_t, timespec*)>("clock_gettime")(clock_id, reading);
    }
    if (source == reading_from::nowhere || static_cast<time_t>(clock.seconds) != clock.seconds) {
        errno = EOVERFLOW;
        return -1;
    }
    *reading = timespec{};
    reading->tv_sec = static_cast<time_t>(clock.seconds);
    reading->tv_nsec = clock.nanoseconds;
    return 0;
}

#ifdef CLOCK_PRELOAD_TIME64
// The C library's name for the call with 64-bit time, which the preload must take over.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" int __clock_gettime64(clockid_t clock_id, clock_preload_timespec64* reading) {
    test_clock clock{};
    reading_from source = clock_source(clock_id, clock);
    if (source == reading_from::system) {
        return next_definition<int (*)(clockid_t, clock_preload_timespec64*)>("__clock_gettime64")(
            clock_id, reading);
    }
    if (source == reading_from::nowhere) {
        errno = EOVERFLOW;
        return -1;
    }
    *reading = clock_preload_timespec64{};
    reading->tv_sec = clock.seconds;
    reading->tv_nsec = clock.nanoseconds;
    return 0;
}
#endif

extern "C" pid_t getpid() {
    const char* text = getenv("VORSANDE_TEST_PROCESS_ID");
    if (text == nullptr) {
        return next_definition<pid_t (*)()>("getpid")();
    }
    return static_cast<pid_t>(atoi(text));
}

// A file that changes at the program's seeks, and a file system whose clock shows no change.
//
// At the program's n-th seek, VORSANDE_TEST_SEEK_CHANGE gets the bytes of the n-th of the files
// that VORSANDE_TEST_SEEK_CHANGE_TO names, separated by colons, in place; seeks past the last
// change nothing. With VORSANDE_TEST_FIXED_FILE_TIMES set, every file's status shows the times
// 1970-01-01 00:00:00, as a file system whose clock is coarser than an edit does: only a new
// size or another file shows a change.
namespace {

void change_the_file_at_seek() {
    static int seeks = 0;
    const char* file = getenv("VORSANDE_TEST_SEEK_CHANGE");
    const char* names = getenv("VORSANDE_TEST_SEEK_CHANGE_TO");
    if (file == nullptr || names == nullptr) {
        return;
    }
    const char* name = names;
    for (int skipped = seeks++; skipped > 0 && name != nullptr; --skipped) {
        name = strchr(name, ':');
        name = name != nullptr ? name + 1 : nullptr;
    }
    if (name == nullptr) {
        return;
    }
    char bytes_of[4096] = {};
    size_t length = strcspn(name, ":");
    memcpy(bytes_of, name, length < sizeof bytes_of ? length : sizeof bytes_of - 1);
    write_in_place(file, bytes_of);
}

bool file_times_fixed() {
    return getenv("VORSANDE_TEST_FIXED_FILE_TIMES") != nullptr;
}

template <typename status> int with_fixed_times(int result, status* buffer) {
    if (result == 0 && file_times_fixed()) {
        buffer->st_atim = timespec{};
        buffer->st_mtim = timespec{};
        buffer->st_ctim = timespec{};
    }
    return result;
}

} // namespace

// glibc's headers declare the C library's calls noexcept, and musl's do not: the definitions
// here leave it out, which a compiler takes after either, where adding it to musl's is an error.
extern "C" off_t lseek(int file, off_t offset, int whence) {
    change_the_file_at_seek();
    return next_definition<off_t (*)(int, off_t, int)>("lseek")(file, offset, whence);
}

extern "C" int stat(const char* name, struct stat* buffer) {
    return with_fixed_times(
        next_definition<int (*)(const char*, struct stat*)>("stat")(name, buffer), buffer);
}

extern "C" int fstat(int file, struct stat* buffer) {
    return with_fixed_times(next_definition<int (*)(int, struct stat*)>("fstat")(file, buffer),
                            buffer);
}

// glibc's own symbols for the calls with 64-bit offsets, which a 32-bit program built with
// 64-bit file offsets calls in place of those above. musl has none: its off_t is 64 bits
// everywhere, and its headers make these names macros for the calls above.
#ifdef __GLIBC__
extern "C" off64_t lseek64(int file, off64_t offset, int whence) {
    change_the_file_at_seek();
    return next_definition<off64_t (*)(int, off64_t, int)>("lseek64")(file, offset, whence);
}

extern "C" int stat64(const char* name, struct stat64* buffer) {
    return with_fixed_times(
        next_definition<int (*)(const char*, struct stat64*)>("stat64")(name, buffer), buffer);
}

extern "C" int fstat64(int file, struct stat64* buffer) {
    return with_fixed_times(next_definition<int (*)(int, struct stat64*)>("fstat64")(file, buffer),
                            buffer);
}
#endif

#if defined(__GLIBC__) && __TIMESIZE == 32
// glibc's struct stat as a build with 64-bit time has it on a system whose own time is 32 bits
// (bits/struct_stat_time64_helper.h), up to its times: three timespecs of 64-bit seconds and
// padded nanoseconds, 16 bytes each, which are set to zero here.
struct stat_with_time64 {
    __dev_t st_dev;
    __ino64_t st_ino;
    __mode_t st_mode;
    __nlink_t st_nlink;
    __uid_t st_uid;
    __gid_t st_gid;
    __dev_t st_rdev;
    __off64_t st_size;
    __blksize_t st_blksize;
    __blkcnt64_t st_blocks;
    int64_t times[6];
};

namespace {

int with_fixed_times64(int result, stat_with_time64* buffer) {
    if (result == 0 && file_times_fixed()) {
        memset(buffer->times, 0, sizeof buffer->times);
    }
    return result;
}

} // namespace

// The C library's names for the calls with 64-bit time, which the preload must take over.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" int __stat64_time64(const char* name, stat_with_time64* buffer) {
    using call = int (*)(const char*, stat_with_time64*);
    return with_fixed_times64(next_definition<call>("__stat64_time64")(name, buffer), buffer);
}

// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" int __fstat64_time64(int file, stat_with_time64* buffer) {
    using call = int (*)(int, stat_with_time64*);
    return with_fixed_times64(next_definition<call>("__fstat64_time64")(file, buffer), buffer);
}
#endif

// A file that grows as the program reads it, and one that is cut once the quote is printed.
//
// Before each of the program's reads (it reads only its quotes file), VORSANDE_TEST_APPEND
// gets VORSANDE_TEST_APPEND_AT_READ bytes of lines without a tilde appended. Once the program
// has written VORSANDE_TEST_CUT_AFTER_OUTPUT bytes to standard output, VORSANDE_TEST_CUT is
// cut to VORSANDE_TEST_CUT_TO bytes, once. A file that cannot be changed stops the program,
// so that a case does not pass unchanged.
namespace {

using read_call = ssize_t (*)(int, void*, size_t);
using write_call = ssize_t (*)(int, const void*, size_t);

// The C library's own read and write, looked up once: the hooks run on every read and write.
read_call library_read() {
    static read_call found = nullptr;
    if (found == nullptr) {
        found = next_definition<read_call>("read");
    }
    return found;
}

write_call library_write() {
    static write_call found = nullptr;
    if (found == nullptr) {
        found = next_definition<write_call>("write");
    }
    return found;
}

size_t size_setting(const char* name) {
    const char* text = getenv(name);
    return text != nullptr ? static_cast<size_t>(strtoull(text, nullptr, 10)) : 0;
}

// The lines appended, kept off the stack: the hooks of read and write run in every program
// that the preload is loaded into, on every read and write, and some run on small stacks
// (Wine's threads).
char appended[65536];

// Written past the hook of write, which counts only what the program writes.
void append_before_read() {
    const char* name = getenv("VORSANDE_TEST_APPEND");
    if (name == nullptr) {
        return;
    }
    static const char line[] = "a line appended as the file is read\n";
    for (size_t at = 0; at < sizeof appended; ++at) {
        appended[at] = line[at % (sizeof line - 1)];
    }
    int file = open(name, O_WRONLY | O_APPEND);
    write_call write_next = library_write();
    for (size_t left = size_setting("VORSANDE_TEST_APPEND_AT_READ"); file >= 0 && left > 0;) {
        size_t chunk = left < sizeof appended ? left : sizeof appended;
        if (write_next(file, appended, chunk) != static_cast<ssize_t>(chunk)) {
            stop_unchanged(name);
        }
        left -= chunk;
    }
    if (file < 0 || close(file) != 0) {
        stop_unchanged(name);
    }
}

void cut_after_output(int descriptor, ssize_t written) {
    static size_t output = 0;
    static bool cut = false;
    const char* name = getenv("VORSANDE_TEST_CUT");
    if (name == nullptr || descriptor != STDOUT_FILENO || written <= 0 || cut) {
        return;
    }
    output += static_cast<size_t>(written);
    if (output >= size_setting("VORSANDE_TEST_CUT_AFTER_OUTPUT")) {
        cut = true;
        if (truncate(name, static_cast<off_t>(size_setting("VORSANDE_TEST_CUT_TO"))) != 0) {
            stop_unchanged(name);
        }
    }
}

} // namespace

extern "C" ssize_t read(int descriptor, void* into, size_t count) {
    append_before_read();
    return library_read()(descriptor, into, count);
}

extern "C" ssize_t write(int descriptor, const void* bytes, size_t count) {
    ssize_t written = library_write()(descriptor, bytes, count);
    cut_after_output(descriptor, written);
    return written;
}
