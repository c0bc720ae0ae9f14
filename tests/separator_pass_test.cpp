// separator_pass_test.cpp: the passes that count and skip separator lines, the second from
// the nearest checkpoint, against the rules restated apart from the program
// (quotes_reference.h): the count, and after the way past a separator line, that line and
// every line that read_line gives after it. On every scan, for families of files read in reads
// of many sizes, changed after the count, and with a read that fails.
#include "memory_host.h"
#include "quotes_reference.h"
#include "run/separator_passes.h"
#include "scan/separator_scan.h"
#include "text/line_reader.h"
#include "text/text_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

// How gtest shows a scan.
void PrintTo(instruction_set path, std::ostream* stream) {
    *stream << name_of(path);
}

namespace {

using lines = std::vector<std::string>;

// A file, how it is read, and what becomes of it after the count.
struct trial {
    std::string name;
    std::string file;
    std::size_t read_size;            // the most bytes one read returns; 0: no limit
    bool changed_after_count = false; // into file_after_count, as the way past a separator begins
    std::string file_after_count{};
    std::size_t read_error_at = never; // every read at this offset fails
};

// What the reader shows after the count and the way past a separator line.
struct outcome {
    quote_number counted;
    pass_outcome way;
    std::string line_last_read; // the separator line gone past; empty where none was
    lines rest;                 // every line that read_line gives after it
    bool read_failed;
};

bool operator==(const outcome& left, const outcome& right) {
    return left.counted == right.counted && left.way == right.way &&
           left.line_last_read == right.line_last_read && left.rest == right.rest &&
           left.read_failed == right.read_failed;
}

const char* name_of(pass_outcome way) {
    switch (way) {
    case pass_outcome::as_counted:
        return "as counted";
    case pass_outcome::changed:
        return "changed";
    default:
        return "read failed";
    }
}

// The rest is shown by its size and its first lines.
std::ostream& operator<<(std::ostream& stream, const outcome& shown) {
    stream << "counted " << shown.counted << ", " << name_of(shown.way) << ", last read "
           << testing::PrintToString(shown.line_last_read) << ", read failed " << shown.read_failed
           << ", " << shown.rest.size() << " lines after:";
    for (std::size_t at = 0; at < shown.rest.size() && at < 3; ++at) {
        stream << " " << testing::PrintToString(shown.rest[at]);
    }
    return stream;
}

// The scan that the passes use in the test at hand; not_chosen leaves it to the program.
instruction_set tested_path = instruction_set::not_chosen;

// The count, then the way past separator line `wanted`. A file that changed after the count
// is found changed by the way there, whatever it wants, and is counted again first, as the
// run does.
outcome by_the_passes(const trial& each, quote_number wanted) {
    reset_memory_host();
    set_scan_path(tested_path);
    memory_host.file = each.file;
    if (each.changed_after_count) {
        memory_host.changes = {{each.file_after_count}};
    }
    memory_host.read_size = each.read_size;
    memory_host.read_error_at = each.read_error_at;
    outcome result{};
    EXPECT_TRUE(open_quote_file("QUOTES.KVT"));
    result.counted = count_separator_lines();
    EXPECT_STREQ(line_text(), "") << "after the count";
    if (each.changed_after_count) {
        EXPECT_EQ(go_past_separator_line(wanted), pass_outcome::changed) << "a change not seen";
        rewind_quote_file();
        result.counted = count_separator_lines();
    }
    result.way = go_past_separator_line(wanted);
    result.line_last_read = line_text();
    while (read_line()) {
        result.rest.emplace_back(line_text());
    }
    result.read_failed = stream_read_failed();
    close_quote_file();
    return result;
}

// Whether the passes meet the read that fails: one at or before the Ctrl-Z that ends the data,
// or the end of the file; none is made past it.
bool meets_the_failing_read(const trial& each) {
    return each.read_error_at != never && each.read_error_at <= each.file.find('\x1A') &&
           each.read_error_at <= each.file.size();
}

// The lines of the file that the passes meet: the file after the change, and its bytes up to
// the read that fails, where the data ends.
lines lines_by_the_rules(const trial& each) {
    const std::string& file = each.changed_after_count ? each.file_after_count : each.file;
    return reference::lines_of(meets_the_failing_read(each) ? file.substr(0, each.read_error_at)
                                                            : file);
}

// A way past more separator lines than the file holds is not as counted: since a read failed
// on it, where one did, and else as a file that has changed.
outcome by_the_rules(const trial& each, const lines& all, quote_number wanted) {
    outcome expected{};
    expected.counted = static_cast<quote_number>(reference::separator_count(all));
    bool reached = wanted <= expected.counted;
    expected.read_failed = meets_the_failing_read(each);
    expected.way = reached                ? pass_outcome::as_counted
                   : expected.read_failed ? pass_outcome::read_failed
                                          : pass_outcome::changed;
    std::size_t after = reference::line_after_separator(all, wanted);
    expected.line_last_read = reached && wanted > 0 ? all[after - 1] : "";
    expected.rest.assign(all.begin() + static_cast<std::ptrdiff_t>(after), all.end());
    return expected;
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

// The families of files that the passes are tried on, each read in reads of the sizes given.
enum class family {
    random_files,
    files_larger_than_a_read,
    long_lines_at_every_offset,
    utf8_around_the_first_cut,
    ctrl_z_at_every_offset,
    files_changed_after_the_count,
    reads_that_fail,
};

const char* name_of(family kind) {
    switch (kind) {
    case family::random_files:
        return "random_files";
    case family::files_larger_than_a_read:
        return "files_larger_than_a_read";
    case family::long_lines_at_every_offset:
        return "long_lines_at_every_offset";
    case family::utf8_around_the_first_cut:
        return "utf8_around_the_first_cut";
    case family::ctrl_z_at_every_offset:
        return "ctrl_z_at_every_offset";
    case family::files_changed_after_the_count:
        return "files_changed_after_the_count";
    default:
        return "reads_that_fail";
    }
}

// How gtest shows a family.
void PrintTo(family kind, std::ostream* stream) {
    *stream << name_of(kind);
}

void add_trials(std::vector<trial>& trials, const std::string& name, const std::string& file,
                const std::vector<std::size_t>& read_sizes) {
    for (std::size_t read_size : read_sizes) {
        trials.push_back({name, file, read_size});
    }
}

// Random files of up to 20 lines, read a byte at a time, in reads about a block or a piece,
// in reads of some size, and whole.
std::vector<trial> random_files() {
    std::mt19937 random(11);
    std::vector<trial> trials;
    for (int number = 0; number < 80; ++number) {
        std::string file = random_file(random, random() % 20);
        std::size_t some_size = 1 + random() % 700;
        add_trials(trials, "file " + std::to_string(number), file,
                   {1, 63, 64, 255, 257, some_size, 0});
    }
    return trials;
}

// Files larger than a read of the program, whole reads and pieces cut across them.
std::vector<trial> files_larger_than_a_read() {
    std::mt19937 random(13);
    std::vector<trial> trials;
    for (int number = 0; number < 4; ++number) {
        add_trials(trials, "large file " + std::to_string(number), random_file(random, 400),
                   {0, 4093});
    }
    return trials;
}

// A line of 150 bytes, a separator line and a long line whose pieces begin with marks, begun
// at every offset of a pair of blocks, so that their ends and pieces fall on every offset
// too; once with the separator line last, without a line end.
std::vector<trial> long_lines_at_every_offset() {
    std::string long_line(700, 'a');
    for (std::size_t at = 0; at < long_line.size(); at += 255) {
        long_line[at] = '~';
    }
    std::vector<trial> trials;
    for (std::size_t offset = 0; offset < 160; ++offset) {
        std::string lines = std::string(offset, 'b') + "\n" + std::string(150, 'c') + "\n~";
        for (const std::string& file : {lines, lines + "\n" + long_line + "\n~\n" + long_line}) {
            add_trials(trials, "offset " + std::to_string(offset), file, {0, 200});
        }
    }
    return trials;
}

// Characters of UTF-8 of two, three and four bytes at every offset around the first cut of a
// long line, each followed by a mark; the same followed by a stray continuation byte, with a
// mark where the third piece begins when the second begins at the stray byte; and a line of
// such characters only with a mark now and then. Which pieces begin with a mark turns on the
// rule of pieces. Read whole, and in reads that end at every byte near the cuts, so that a cut
// is decided with the next read.
std::vector<trial> utf8_around_the_first_cut() {
    std::vector<trial> trials;
    for (const std::string character : {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}) {
        std::string characters;
        while (characters.size() < 900) {
            characters += characters.size() % 100 < 4 ? "~" : character;
        }
        for (std::size_t at = 248; at <= 258; ++at) {
            std::string line = std::string(at, 'a') + character + "~" + std::string(240, 'b') +
                               character + character + "~";
            std::string stray = std::string(at, 'a') + character + "\xA9";
            stray.resize(2 * 255, 'b');
            stray += "~ after a stray byte";
            std::string file =
                "x\n~\n" + line + "\n~\n" + stray + "\n~\n" + characters + "\n~\nlast\n";
            add_trials(trials, "a character at " + std::to_string(at), file,
                       {0, 1, 3, 254, 257, 259, 261, 263});
        }
    }
    return trials;
}

// A Ctrl-Z at every offset of a file of short separator lines, lines of a few blocks and a
// long line with marked pieces, so that it falls in a run of blocks counted at once, in a block
// taken alone, and in a long line being crossed; read whole and in reads that cut the runs.
std::vector<trial> ctrl_z_at_every_offset() {
    std::string long_line(600, 'a');
    for (std::size_t at = 0; at < long_line.size(); at += 255) {
        long_line[at] = '~';
    }
    std::string file;
    for (int number = 0; number < 12; ++number) {
        file += "quote " + std::to_string(number) + "\r\n~\r\n";
    }
    file += std::string(150, 'c') + "\n~\n" + long_line + "\n~\n" + file;
    std::vector<trial> trials;
    for (std::size_t at = 0; at <= file.size(); ++at) {
        std::string ended = file;
        ended.insert(at, "\x1A~\n");
        add_trials(trials, "Ctrl-Z at " + std::to_string(at), ended, {0, 333});
    }
    return trials;
}

// Random files that become a part of their start as the way past a separator line begins.
std::vector<trial> files_changed_after_the_count() {
    std::mt19937 random(17);
    std::vector<trial> trials;
    for (int number = 0; number < 80; ++number) {
        std::string file = random_file(random, random() % 20);
        if (!file.empty()) {
            trial changed{"file " + std::to_string(number), file, 0};
            changed.changed_after_count = true;
            changed.file_after_count = file.substr(0, random() % file.size());
            trials.push_back(changed);
        }
    }
    return trials;
}

// Random files, read in reads of some size, with every read at some offset failing: before
// the Ctrl-Z that ends the data, where the reads meet it, or past it, where no read may.
std::vector<trial> reads_that_fail() {
    std::mt19937 random(19);
    std::vector<trial> trials;
    for (int number = 0; number < 80; ++number) {
        std::string file = random_file(random, random() % 20);
        trial failing{"file " + std::to_string(number), file, 1 + random() % 300};
        failing.read_error_at = random() % (file.size() + 1);
        trials.push_back(failing);
    }
    return trials;
}

std::vector<trial> trials_of(family kind) {
    switch (kind) {
    case family::random_files:
        return random_files();
    case family::files_larger_than_a_read:
        return files_larger_than_a_read();
    case family::long_lines_at_every_offset:
        return long_lines_at_every_offset();
    case family::utf8_around_the_first_cut:
        return utf8_around_the_first_cut();
    case family::ctrl_z_at_every_offset:
        return ctrl_z_at_every_offset();
    case family::files_changed_after_the_count:
        return files_changed_after_the_count();
    default:
        return reads_that_fail();
    }
}

// Every way from the file's start to one past the count, and one of millions; for the large
// files and the many of the Ctrl-Z, the first separator line, the middle one, the last, and one
// past it.
std::vector<quote_number> skips_of(family kind, quote_number counted) {
    if (kind == family::files_larger_than_a_read || kind == family::ctrl_z_at_every_offset) {
        return {1, counted / 2, counted, counted + 1};
    }
    std::vector<quote_number> skips;
    for (quote_number wanted = 0; wanted <= counted + 1; ++wanted) {
        skips.push_back(wanted);
    }
    skips.push_back(quote_number{1} << 24);
    return skips;
}

// Whether the machine runs AVX2 and popcnt, learned apart from the program's own check: from
// the flags of /proc/cpuinfo, which Linux lists only where the system saves the AVX registers,
// or elsewhere from the compiler's runtime, which asks the processor and the system itself.
bool machine_known_to_run_avx2() {
#if VECTOR_CODE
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
instruction_set fastest_known_path() {
#if VECTOR_CODE
    return machine_known_to_run_avx2() ? instruction_set::avx2 : instruction_set::sse2;
#else
    return instruction_set::portable;
#endif
}

TEST(separator_scan, the_first_scan_chooses_the_fastest_that_the_machine_runs) {
    reset_memory_host();
    memory_host.file = "A\n~\nB\n";
    ASSERT_TRUE(open_quote_file("QUOTES.KVT"));
    EXPECT_EQ(count_separator_lines(), 1U);
    EXPECT_EQ(scan_path_taken(), fastest_known_path());
    close_quote_file();
}

// A family of files on a scan. A scan is skipped only where the machine does not run it: on a
// machine that runs AVX2, an AVX2 scan that the program thinks it cannot run is a fault.
class separator_passes : public testing::TestWithParam<std::tuple<family, instruction_set>> {
  protected:
    void SetUp() override {
        instruction_set path = std::get<1>(GetParam());
        if (path == instruction_set::avx2) {
            ASSERT_EQ(machine_runs(instruction_set::avx2), machine_known_to_run_avx2())
                << "whether the machine runs AVX2";
        }
        if (!machine_runs(path)) {
            GTEST_SKIP() << "this machine does not run the scan";
        }
        tested_path = path;
    }
    void TearDown() override {
        tested_path = instruction_set::not_chosen;
    }
};

TEST_P(separator_passes, count_and_go_past_separator_lines_as_the_rules_have_it) {
    family kind = std::get<0>(GetParam());
    for (const trial& each : trials_of(kind)) {
        lines all = lines_by_the_rules(each);
        auto counted = static_cast<quote_number>(reference::separator_count(all));
        for (quote_number wanted : skips_of(kind, counted)) {
            ASSERT_EQ(by_the_passes(each, wanted), by_the_rules(each, all, wanted))
                << each.name << ", read size " << each.read_size << ", going past " << wanted;
        }
    }
}

std::string test_name_of(const testing::TestParamInfo<std::tuple<family, instruction_set>>& info) {
    return std::string(name_of(std::get<0>(info.param))) + "_on_" +
           name_of(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(
    families, separator_passes,
    testing::Combine(
        testing::Values(family::random_files, family::files_larger_than_a_read,
                        family::long_lines_at_every_offset, family::utf8_around_the_first_cut,
                        family::ctrl_z_at_every_offset, family::files_changed_after_the_count,
                        family::reads_that_fail),
        testing::Values(instruction_set::portable, instruction_set::sse2, instruction_set::avx2)),
    test_name_of);

} // namespace
