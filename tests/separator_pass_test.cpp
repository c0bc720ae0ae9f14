// separator_pass_test.cpp: the passes that count and skip separator lines, the second from
// the nearest checkpoint, leave the reader as the read_line loops that they stand for do, from
// the file's start, on every scan, on random files read in reads of many sizes.
#include "memory_host.h"
#include "run/separator_passes.h"
#include "scan/separator_scan.h"
#include "text/line_reader.h"
#include "text/text_stream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

const char* name_of(scan_path path) {
    switch (path) {
    case scan_path::sse2:
        return "sse2";
    case scan_path::avx2:
        return "avx2";
    default:
        return "portable";
    }
}

// How gtest shows a scan.
void PrintTo(scan_path path, std::ostream* stream) {
    *stream << name_of(path);
}

namespace {

using lines = std::vector<std::string>;

// What the reader shows after a count, a rewind and a skip.
struct outcome {
    quote_number counted;
    bool skipped;             // past as many separator lines as wanted
    bool separator_last_read; // whether the line last read is a separator line after the skip
    lines rest;               // every line delivered after the skip
    bool failed;
};

bool operator==(const outcome& left, const outcome& right) {
    return left.counted == right.counted && left.skipped == right.skipped &&
           left.separator_last_read == right.separator_last_read && left.rest == right.rest &&
           left.failed == right.failed;
}

// The rest is shown by its size and its first lines.
std::ostream& operator<<(std::ostream& stream, const outcome& shown) {
    stream << "counted " << shown.counted << ", skipped " << shown.skipped << ", separator "
           << shown.separator_last_read << ", failed " << shown.failed << ", " << shown.rest.size()
           << " lines after:";
    for (std::size_t at = 0; at < shown.rest.size() && at < 3; ++at) {
        stream << " " << testing::PrintToString(shown.rest[at]);
    }
    return stream;
}

// The loops of the run as they were before the passes took their place, and before the
// second one started from a checkpoint.
quote_number count_by_lines() {
    quote_number counted = 0;
    while (read_line()) {
        counted += is_separator_line() ? 1 : 0;
    }
    return counted;
}

bool skip_by_lines(quote_number wanted) {
    rewind_quote_file();
    quote_number passed = 0;
    while (passed < wanted && read_line()) {
        passed += is_separator_line() ? 1 : 0;
    }
    return passed == wanted;
}

struct trial {
    std::string file;
    std::string file_after_count; // empty: unchanged
    std::size_t read_size;
    std::size_t read_error_at;
};

// A file that changed after the count is found changed by the way to the separator line,
// whatever it wanted, and counted again; the loops count the new file.
quote_number count_again_where_changed(const trial& each, quote_number wanted, bool by_passes) {
    quote_number counted = by_passes ? count_separator_lines() : count_by_lines();
    if (each.file_after_count.empty()) {
        return counted;
    }
    if (by_passes) {
        EXPECT_EQ(go_past_separator_line(wanted), pass_outcome::changed) << "a change not seen";
    } else {
        memory_host.file = each.file_after_count;
    }
    rewind_quote_file();
    return by_passes ? count_separator_lines() : count_by_lines();
}

// The scan that the passes use in the test at hand; not_chosen leaves it to the program.
scan_path tested_path = scan_path::not_chosen;

outcome run(const trial& each, quote_number wanted, bool by_passes) {
    reset_memory_host();
    set_scan_path(tested_path);
    memory_host.file = each.file;
    if (by_passes && !each.file_after_count.empty()) {
        memory_host.changes = {{each.file_after_count}};
    }
    memory_host.read_size = each.read_size;
    memory_host.read_error_at = each.read_error_at;
    outcome result{};
    EXPECT_TRUE(open_quote_file("QUOTES.KVT"));
    result.counted = count_again_where_changed(each, wanted, by_passes);
    EXPECT_EQ(line_text()[0], '\0');
    result.skipped = by_passes ? go_past_separator_line(wanted) == pass_outcome::as_counted
                               : skip_by_lines(wanted);
    result.separator_last_read = is_separator_line();
    while (read_line()) {
        result.rest.emplace_back(line_text());
    }
    result.failed = stream_read_failed();
    close_quote_file();
    return result;
}

// Bytes from a small alphabet, cut into lines of every length that matters: short ones,
// lines of 250 to 800 bytes, long runs without a line feed, lengths about a multiple of
// 255, and marks at the starts of lines and of their 255-byte pieces.
std::string random_line(std::mt19937& random) {
    static const std::size_t near_pieces[] = {253, 254, 255, 256, 257, 509, 510, 511};
    std::size_t length = 0;
    switch (random() % 8) {
    case 0:
        length = random() % 4;
        break;
    case 1:
    case 2:
        length = random() % 100;
        break;
    case 3:
        length = 100 + random() % 150;
        break;
    case 4:
    case 5:
        length = 250 + random() % 551;
        break;
    case 6:
        length = 1000 + random() % 5000;
        break;
    default:
        length = near_pieces[random() % 8];
    }
    static const char alphabet[] = {'a',  'a',    'a',    'a',    'b',    '~',    '\r',
                                    '\0', '\xC3', '\xA9', '\xE2', '\x82', '\xF0', '\x9F'};
    std::string line(length, 'a');
    for (char& byte : line) {
        byte = alphabet[random() % sizeof alphabet];
    }
    // In half of the lines, whole characters of UTF-8 here and there, so that cuts fall in them.
    static const std::string characters[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    for (std::size_t at = random() % 2 == 0 ? length : random() % 8; at + 4 <= length;
         at += 1 + random() % 12) {
        const std::string& character = characters[random() % 3];
        line.replace(at, character.size(), character);
    }
    for (std::size_t at = 0; at < length; at += 255) {
        if (random() % 2 == 0) {
            line[at] = '~';
        }
    }
    return line;
}

std::string random_file(std::mt19937& random, std::size_t line_count) {
    std::string file;
    for (std::size_t line = 0; line < line_count; ++line) {
        file += random_line(random);
        file += random() % 2 == 0 ? "\r\n" : "\n";
    }
    if (random() % 4 == 0) {
        file += random_line(random); // a last line without a line end
    }
    if (random() % 6 == 0) {
        file.insert(random() % (file.size() + 1), "\x1A\n~\n~~\r\n~");
    }
    return file;
}

std::vector<trial> trials_of(const std::string& file, std::mt19937& random) {
    std::vector<trial> trials;
    std::size_t random_size = 1 + random() % 700;
    for (std::size_t read_size :
         {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{255}, std::size_t{257},
          random_size, std::size_t{0}}) {
        trials.push_back({file, "", read_size, never});
    }
    if (!file.empty()) {
        trials.push_back({file, file.substr(0, random() % file.size()), 0, never});
        trials.push_back({file, "", 1 + random() % 300, random() % file.size()});
    }
    return trials;
}

// The vector scans are built for x86-64, but where the build leaves them out.
#if defined(__x86_64__) && !defined(PORTABLE_SCAN_ONLY)
#define VECTOR_SCANS_BUILT 1
#else
#define VECTOR_SCANS_BUILT 0
#endif

// Whether the machine runs AVX2 and popcnt, learned apart from the program's own check: from
// the flags of /proc/cpuinfo, which Linux lists only where the system saves the AVX registers,
// or elsewhere from the compiler's runtime, which asks the processor and the system itself.
bool machine_known_to_run_avx2() {
#if VECTOR_SCANS_BUILT
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.rfind("flags", 0) == 0) {
            std::istringstream words(line);
            bool avx2 = false;
            bool popcnt = false;
            for (std::string word; words >> word;) {
                avx2 = avx2 || word == "avx2";
                popcnt = popcnt || word == "popcnt";
            }
            return avx2 && popcnt;
        }
    }
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#else
    return false;
#endif
}

// The fastest scan, as the machine is known to run it.
scan_path fastest_known_path() {
#if VECTOR_SCANS_BUILT
    return machine_known_to_run_avx2() ? scan_path::avx2 : scan_path::sse2;
#else
    return scan_path::portable;
#endif
}

// A scan is skipped only where the machine does not run it: on a machine that runs AVX2, an
// AVX2 scan that the program thinks it cannot run is a fault.
class separator_passes : public testing::TestWithParam<scan_path> {
  protected:
    void SetUp() override {
        if (GetParam() == scan_path::avx2) {
            ASSERT_EQ(machine_runs(scan_path::avx2), machine_known_to_run_avx2())
                << "whether the machine runs AVX2";
        }
        if (!machine_runs(GetParam())) {
            GTEST_SKIP() << "this machine does not run the scan";
        }
        tested_path = GetParam();
    }
    void TearDown() override {
        tested_path = scan_path::not_chosen;
    }
};

void expect_the_same(const trial& each, quote_number wanted, const std::string& name) {
    ASSERT_EQ(run(each, wanted, true), run(each, wanted, false))
        << name << ", read size " << each.read_size << ", skipping " << wanted;
}

TEST(separator_scan, the_first_scan_chooses_the_fastest_that_the_machine_runs) {
    reset_memory_host();
    memory_host.file = "A\n~\nB\n";
    ASSERT_TRUE(open_quote_file("QUOTES.KVT"));
    EXPECT_EQ(count_separator_lines(), 1U);
    EXPECT_EQ(scan_path_taken(), fastest_known_path());
    close_quote_file();
}

// Every skip from none to one past the count, and one of millions, on each read size.
TEST_P(separator_passes, count_and_skip_as_the_read_line_loops_do) {
    std::mt19937 random(11);
    for (int number = 0; number < 80; ++number) {
        std::string file = random_file(random, random() % 20);
        for (const trial& each : trials_of(file, random)) {
            quote_number counted = run(each, 0, false).counted;
            for (quote_number wanted = 0; wanted <= counted + 1; ++wanted) {
                expect_the_same(each, wanted, "file " + std::to_string(number));
            }
            expect_the_same(each, 1 << 24, "file " + std::to_string(number));
        }
    }
}

// Files larger than a read of the program, whole reads and pieces cut across them.
TEST_P(separator_passes, count_and_skip_across_whole_reads) {
    std::mt19937 random(13);
    for (int number = 0; number < 4; ++number) {
        std::string file = random_file(random, 400);
        for (std::size_t read_size : {std::size_t{0}, std::size_t{4093}}) {
            trial each{file, "", read_size, never};
            quote_number counted = run(each, 0, false).counted;
            for (quote_number wanted : {quote_number{1}, counted / 2, counted, counted + 1}) {
                expect_the_same(each, wanted, "large file " + std::to_string(number));
            }
        }
    }
}

// A line of 150 bytes, a separator line and a long line whose pieces begin with marks, begun
// at every offset of a pair of blocks, so that their ends and pieces fall on every offset
// too; once with the separator line last, without a line end.
TEST_P(separator_passes, long_lines_that_begin_at_every_offset) {
    std::string long_line(700, 'a');
    for (std::size_t at = 0; at < long_line.size(); at += 255) {
        long_line[at] = '~';
    }
    for (std::size_t offset = 0; offset < 160; ++offset) {
        std::string lines = std::string(offset, 'b') + "\n" + std::string(150, 'c') + "\n~";
        for (const std::string& file : {lines, lines + "\n" + long_line + "\n~\n" + long_line}) {
            for (std::size_t read_size : {std::size_t{0}, std::size_t{200}}) {
                trial each{file, "", read_size, never};
                for (quote_number wanted = 0; wanted <= 8; ++wanted) {
                    expect_the_same(each, wanted, "offset " + std::to_string(offset));
                }
            }
        }
    }
}

// Characters of UTF-8 of two, three and four bytes at every offset around the first cut of a
// long line, each followed by a mark, and a line of such characters only with a mark now and
// then, so that which piece begins with a mark turns on the rule of pieces. Read whole, and in
// reads that end at every byte near the cuts, so that a cut is decided with the next read.
TEST_P(separator_passes, long_lines_of_utf8_at_every_offset) {
    for (const std::string character : {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}) {
        std::string characters;
        while (characters.size() < 900) {
            characters += characters.size() % 100 < 4 ? "~" : character;
        }
        for (std::size_t at = 248; at <= 258; ++at) {
            std::string line = std::string(at, 'a') + character + "~" + std::string(240, 'b') +
                               character + character + "~";
            std::string file = "x\n~\n" + line + "\n~\n" + characters + "\n~\nlast\n";
            for (std::size_t read_size :
                 {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{254},
                  std::size_t{257}, std::size_t{259}, std::size_t{261}, std::size_t{263}}) {
                trial each{file, "", read_size, never};
                for (quote_number wanted = 0; wanted <= 10; ++wanted) {
                    expect_the_same(each, wanted, "a character at " + std::to_string(at));
                }
            }
        }
    }
}

// A Ctrl-Z at every offset of a file of short separator lines, lines of a few blocks and a
// long line with marked pieces, so that it falls in a run of blocks counted at once, in a block
// taken alone, and in a long line being crossed; read whole and in reads that cut the runs.
TEST_P(separator_passes, ctrl_z_at_every_offset) {
    std::string long_line(600, 'a');
    for (std::size_t at = 0; at < long_line.size(); at += 255) {
        long_line[at] = '~';
    }
    std::string file;
    for (int number = 0; number < 12; ++number) {
        file += "quote " + std::to_string(number) + "\r\n~\r\n";
    }
    file += std::string(150, 'c') + "\n~\n" + long_line + "\n~\n" + file;
    for (std::size_t mark = 0; mark <= file.size(); ++mark) {
        std::string marked = file;
        marked.insert(mark, "\x1A~\n");
        for (std::size_t read_size : {std::size_t{0}, std::size_t{333}}) {
            trial each{marked, "", read_size, never};
            for (quote_number wanted : {quote_number{1}, quote_number{20}, quote_number{100}}) {
                expect_the_same(each, wanted, "Ctrl-Z at " + std::to_string(mark));
            }
        }
    }
}

std::string test_name_of(const testing::TestParamInfo<scan_path>& info) {
    return name_of(info.param);
}

INSTANTIATE_TEST_SUITE_P(scans, separator_passes,
                         testing::Values(scan_path::portable, scan_path::sse2, scan_path::avx2),
                         test_name_of);

} // namespace
