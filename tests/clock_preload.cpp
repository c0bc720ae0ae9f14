// clock_preload.cpp: a clock for the end-to-end tests, preloaded into the program where
// faketime cannot do what they need: under qemu-user (with qemu's -E LD_PRELOAD=), and for a
// clock that fails or a file that changes during a run. It stands the real-time clock still
// at VORSANDE_TEST_CLOCK, a time in UTC written as faketime -f reads it ("YYYY-MM-DD
// HH:MM:SS.fraction"); at "unreadable" no reading succeeds, as none does past 2038 with a
// 32-bit time_t. VORSANDE_TEST_PROCESS_ID is what getpid returns. At the first reading of the
// clock, which the program takes between its two passes, the file VORSANDE_TEST_CHANGE gets
// the bytes of VORSANDE_TEST_CHANGE_TO, in place. Left unset, each is the system's own.
//
// Built without _TIME_BITS, whatever the build asks, so that clock_gettime here is the C
// library's own symbol: on a 32-bit system that is the one with 32-bit seconds, which a
// program built without 64-bit time calls; one built with it calls __clock_gettime64.
#undef _TIME_BITS
#undef _FILE_OFFSET_BITS

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The readings as the C library lays them out. Its own timespec holds seconds and
// nanoseconds as long; the 64-bit one of a 32-bit system pads 32-bit nanoseconds to 64 bits,
// on the side that keeps them where a long would be.
struct native_timespec {
    long seconds;
    long nanoseconds;
};
struct timespec64 {
    std::int64_t seconds;
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    std::int32_t padding;
    std::int32_t nanoseconds;
#else
    std::int32_t nanoseconds;
    std::int32_t padding;
#endif
};

constexpr int clock_realtime = 0;

struct test_clock {
    std::int64_t seconds;
    std::int32_t nanoseconds;
};

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
std::int64_t days_since_1970(std::int64_t year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    std::int64_t year_of_era = year - era * 400;
    std::int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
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
    if (std::sscanf(text, "%d-%d-%d %d:%d:%d%n", &year, &month, &day, &hour, &minute, &second,
                    &length) != 6) {
        return false;
    }
    int second_of_day = (hour * 60 + minute) * 60 + second;
    clock.seconds = days_since_1970(year, month, day) * 86400 + second_of_day;
    clock.nanoseconds = 0;
    if (text[length] == '.') {
        const char* digit = text + length + 1;
        for (std::int32_t scale = 100000000; scale > 0 && *digit >= '0' && *digit <= '9';
             scale /= 10) {
            clock.nanoseconds += (*digit++ - '0') * scale;
        }
    }
    return true;
}

// A file that cannot be changed stops the program, so that a case does not pass unchanged.
void change_the_file_once() {
    static bool changed = false;
    const char* file = std::getenv("VORSANDE_TEST_CHANGE");
    const char* bytes_of = std::getenv("VORSANDE_TEST_CHANGE_TO");
    if (changed || file == nullptr || bytes_of == nullptr) {
        return;
    }
    changed = true;
    int from = open(bytes_of, O_RDONLY);
    int to = open(file, O_WRONLY | O_TRUNC);
    char buffer[65536];
    ssize_t got = 0;
    while (from >= 0 && to >= 0 && (got = read(from, buffer, sizeof buffer)) > 0) {
        if (write(to, buffer, static_cast<std::size_t>(got)) != got) {
            got = -1;
            break;
        }
    }
    if (from < 0 || to < 0 || got < 0 || close(to) != 0) {
        std::fputs("clock_preload: VORSANDE_TEST_CHANGE could not be changed\n", stderr);
        std::abort();
    }
    close(from);
}

enum class reading_from { system, test_clock, nowhere };

// Where a reading of the clock comes from, and the test clock's time where it gives it. A
// setting that is not a time stops the program, so that a mistyped case does not run on the
// system's clock.
reading_from clock_source(int clock_id, test_clock& clock) {
    if (clock_id == clock_realtime) {
        change_the_file_once();
    }
    const char* text = std::getenv("VORSANDE_TEST_CLOCK");
    if (clock_id != clock_realtime || text == nullptr) {
        return reading_from::system;
    }
    if (std::strcmp(text, "unreadable") == 0) {
        return reading_from::nowhere;
    }
    if (!read_time(text, clock)) {
        std::fputs("clock_preload: VORSANDE_TEST_CLOCK is not a time\n", stderr);
        std::abort();
    }
    return reading_from::test_clock;
}

template <typename function> function next_definition(const char* name) {
    return reinterpret_cast<function>(dlsym(RTLD_NEXT, name));
}

} // namespace

// A reading that does not fit fails, as the C library's own does.
extern "C" int clock_gettime(int clock_id, native_timespec* reading) {
    test_clock clock{};
    reading_from source = clock_source(clock_id, clock);
    if (source == reading_from::system) {
        return next_definition<int (*)(int, native_timespec*)>("clock_gettime")(clock_id, reading);
    }
    if (source == reading_from::nowhere || static_cast<long>(clock.seconds) != clock.seconds) {
        errno = EOVERFLOW;
        return -1;
    }
    reading->seconds = static_cast<long>(clock.seconds);
    reading->nanoseconds = clock.nanoseconds;
    return 0;
}

// The C library's name for the call, which the preload must take over.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" int __clock_gettime64(int clock_id, timespec64* reading) {
    test_clock clock{};
    reading_from source = clock_source(clock_id, clock);
    if (source == reading_from::system) {
        return next_definition<int (*)(int, timespec64*)>("__clock_gettime64")(clock_id, reading);
    }
    if (source == reading_from::nowhere) {
        errno = EOVERFLOW;
        return -1;
    }
    *reading = timespec64{};
    reading->seconds = clock.seconds;
    reading->nanoseconds = clock.nanoseconds;
    return 0;
}

extern "C" int getpid() {
    const char* text = std::getenv("VORSANDE_TEST_PROCESS_ID");
    if (text == nullptr) {
        return next_definition<int (*)()>("getpid")();
    }
    return std::atoi(text);
}
