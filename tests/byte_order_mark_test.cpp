// byte_order_mark_test.cpp: files that begin with a byte-order mark, UTF-8's or UTF-16's in either
// order of bytes, read as the text they hold: their lines, the passes on each scan, whole runs
// and the checkpoints, against the decoding (byte_order_mark_reference.h) and the rules of the
// quotes file (quotes_reference.h) restated apart from the program, across reads of many
// sizes.
#include "byte_order_mark_reference.h"
#include "memory_host.h"
#include "quotes_reference.h"
#include "run/checkpoints.h"
#include "run/quote_printer.h"
#include "run/separator_passes.h"
#include "scan/separator_scan.h"
#include "text/line_reader.h"
#include "text/text_stream.h"
#include "text/utf16.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace {

using lines = std::vector<std::string>;
using byte_order_marks::form;
using namespace std::string_literals;
using byte_order_marks::file_with_byte_order_mark;

// What the program must read of a file: the rules applied to the text that the file holds.
lines expected_lines(const std::string& file) {
    return reference::lines_of(byte_order_marks::text_of(file));
}

std::string repeat(const std::string& text, std::size_t count) {
    std::string repeated;
    for (std::size_t at = 0; at < count; ++at) {
        repeated += text;
    }
    return repeated;
}

// Lines of characters of one kind with a mark now and then, so that which piece of a long line
// begins with the mark turns on cutting between the characters of the decoded text.
std::string long_line_of(const std::string& character, std::size_t bytes) {
    std::string line;
    while (line.size() < bytes) {
        line += line.size() % 97 < 2 ? "~" : character;
    }
    return line;
}

const std::string greek = "\xCE\xB1";          // α
const std::string emoji = "\xF0\x9F\x98\x80";  // 😀, a surrogate pair in UTF-16
const std::string high_alone = "\xED\xA0\x80"; // the unit D800 on its own
const std::string low_alone = "\xED\xB0\x80";  // the unit DC00 on its own
const std::string c_caron = "\xC4\x8C";        // Č, U+010C: a byte 0C and a byte 01
const std::string e_caron = "\xC4\x9A";        // Ě, U+011A: a byte 1A, which is no Ctrl-Z
const std::string c_dot = "\xC4\x8A";          // Ċ, U+010A: a byte 0A, which is no line feed
const std::string z_caron = "\xC5\xBE";        // ž, U+017E: a byte 7E, which is no mark

// The texts that the files with a byte-order mark hold, each with LF line ends; each is also stored
// with CR LF.
struct text_case {
    const char* name;
    std::string text;
};

const std::vector<text_case> text_cases = {
    {"two quotes", "A1\nA2\n~\nB1\n"},
    {"a separator right after the mark", "~\nB\n~\nC"},
    {"a Ctrl-Z ends the data", "A\n~\nB\x1A\n~\nC\n"},
    {"units whose bytes look like a Ctrl-Z, a line feed and a mark",
     e_caron + c_dot + "\n~\n" + z_caron + "x\n" + c_caron + "~\n"},
    {"Greek", "\xCE\x93\xCE\xBD\xE1\xBF\xB6\xCE\xB8\xCE\xB9 \xCF\x83\xCE\xB1\xCF\x85\xCF\x84"
              "\xCF\x8C\xCE\xBD.\n~\n\xCE\x91\n"},
    {"a long line of Greek", "x\n" + long_line_of(greek, 900) + "\n~\n" + long_line_of(greek, 300)},
    {"a long line of emoji", long_line_of(emoji, 1200) + "\n~\nend " + emoji + "\n"},
    {"emoji before each mark", repeat("q" + emoji + "\n~" + emoji + "\n", 40)},
    // Three bytes and 63 emoji fill a piece of 255 bytes, so each mark after them begins the
    // next: separator lines after a surrogate pair, at which the count keeps checkpoints.
    {"a long line of emoji whose pieces begin with the mark",
     "x\naaa" + repeat(emoji, 63) + repeat("~aa" + repeat(emoji, 63), 70) + "\n~\nlast\n"},
    {"lone surrogates", "a" + high_alone + "b\n~\n" + low_alone + "\n~\n" + high_alone +
                            high_alone + emoji + "\n" + high_alone},
    {"a zero character ends the text of its line", std::string("ab\0cd\n~\nef\n", 12)},
    // Characters from U+0080 to U+00FF, whose units' high byte is 00 as an ASCII unit's is,
    // each after a run of ASCII long enough for the vector ways to decode to reach them.
    {"Latin-1 letters after long runs of ASCII",
     std::string(70, 'a') + "\xC3\xA9" + std::string(70, 'b') + "\xC2\xAB" + std::string(70, 'c') +
         "\xC2\xA0\n~\n" + std::string(130, 'd') + "\xC3\xBF" + std::string(65, 'e') + "\xC2\x80" +
         std::string(64, 'f') + "\xC2\xB0\n"},
    {"empty", ""},
};

// Each text in each form with a byte-order mark, with LF and with CR LF.
struct file_case {
    std::string name;
    std::string file;
};

std::string with_cr_lf(const std::string& text) {
    std::string converted;
    for (char byte : text) {
        converted += byte == '\n' ? std::string("\r\n") : std::string(1, byte);
    }
    return converted;
}

std::vector<file_case> all_file_cases() {
    std::vector<file_case> cases;
    static const char* const form_names[] = {"UTF-8", "UTF-16 LE", "UTF-16 BE"};
    for (const text_case& each : text_cases) {
        for (form stored : {form::utf8, form::utf16_low_byte_first, form::utf16_high_byte_first}) {
            std::string name = std::string(each.name) + ", " + form_names[static_cast<int>(stored)];
            cases.push_back({name + ", LF", file_with_byte_order_mark(stored, each.text)});
            cases.push_back(
                {name + ", CR LF", file_with_byte_order_mark(stored, with_cr_lf(each.text))});
        }
    }
    // The odd last byte of UTF-16, cut from a unit or added to the last one.
    std::string two = file_with_byte_order_mark(form::utf16_low_byte_first, "A\n~\nB");
    cases.push_back({"an odd last byte, LE", two + "x"});
    cases.push_back({"an odd last byte, BE",
                     file_with_byte_order_mark(form::utf16_high_byte_first, "A\n~\nB") + "\x01"});
    cases.push_back(
        {"a high surrogate and an odd byte at the end",
         file_with_byte_order_mark(form::utf16_low_byte_first, "A\n~\nB") + "\x3D\xD8\x01"});
    // Bytes that begin a mark and are none, and marks that are not at the start.
    cases.push_back({"EF BB alone", "\xEF\xBB"});
    cases.push_back({"EF BB and a mark", "\xEF\xBB~\n~\nA"});
    cases.push_back({"FF alone", "\xFF"});
    cases.push_back({"FE alone", "\xFE"});
    cases.push_back({"the mark of UTF-8 after the first line", "A\n\xEF\xBB\xBF~\nB\n"});
    cases.push_back({"two marks of UTF-16",
                     "\xFF\xFE" + file_with_byte_order_mark(form::utf16_low_byte_first, "~\nA\n")});
    return cases;
}

const std::vector<file_case> file_cases = all_file_cases();

// Reads of many sizes, so that every unit, pair and odd byte falls across two reads somewhere.
const std::size_t read_sizes[] = {0, 1, 2, 3, 5, 7, 64, 255, 257, 4093};

// The way to decode UTF-16 in the test at hand, which each test tries in turn.
instruction_set tested_decoding = instruction_set::not_chosen;

// The state of a new run, decoding in the way at hand.
void reset_host_for(const std::string& file, std::size_t read_size) {
    reset_memory_host();
    set_utf16_path(tested_decoding);
    memory_host.file = file;
    memory_host.read_size = read_size;
}

// The lines that read_line gives from here to the end of the file.
lines lines_left() {
    lines delivered;
    while (read_line()) {
        delivered.emplace_back(line_text());
    }
    return delivered;
}

lines read_all_lines(const std::string& file, std::size_t read_size) {
    reset_host_for(file, read_size);
    EXPECT_TRUE(open_quote_file("QUOTES.KVT"));
    lines delivered = lines_left();
    close_quote_file();
    return delivered;
}

// Every test runs once for each way to decode that the machine runs.
class byte_order_mark_files : public testing::TestWithParam<instruction_set> {
  protected:
    void SetUp() override {
        if (!machine_runs(GetParam())) {
            GTEST_SKIP() << "this machine does not decode so";
        }
        tested_decoding = GetParam();
    }
    void TearDown() override {
        tested_decoding = instruction_set::not_chosen;
    }
};

TEST(byte_order_mark_reference, reads_marks_as_unicode_defines_them) {
    if (!byte_order_marks::marks_are_read) {
        GTEST_SKIP() << "this build reads no marks";
    }
    EXPECT_EQ(byte_order_marks::text_of("\xFF\xFE\x3D\xD8\x00\xDE\x41\x00"s), emoji + "A");
    EXPECT_EQ(byte_order_marks::text_of("\xFE\xFF\xD8\x3D\xDE\x00\x00\x41"s), emoji + "A");
    EXPECT_EQ(byte_order_marks::text_of("\xFF\xFE\x00\xDE\x3D\xD8"s), "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(byte_order_marks::text_of("\xFE\xFF\x00\xE9\x20"s), "\xC3\xA9\xEF\xBF\xBD");
    EXPECT_EQ(byte_order_marks::text_of("\xEF\xBB\xBF~"), "~");
    EXPECT_EQ(byte_order_marks::utf16_of(emoji, form::utf16_high_byte_first), "\xD8\x3D\xDE\x00"s);
}

TEST_P(byte_order_mark_files, lines_are_those_of_the_text_that_the_file_holds) {
    for (const file_case& each : file_cases) {
        lines expected = expected_lines(each.file);
        for (std::size_t read_size : read_sizes) {
            EXPECT_EQ(read_all_lines(each.file, read_size), expected)
                << each.name << ", read size " << read_size;
        }
    }
}

TEST_P(byte_order_mark_files, a_rewind_passes_over_the_mark_again) {
    for (const file_case& each : file_cases) {
        for (std::size_t read_size : {std::size_t{0}, std::size_t{3}}) {
            reset_host_for(each.file, read_size);
            ASSERT_TRUE(open_quote_file("QUOTES.KVT"));
            read_line();
            rewind_quote_file();
            EXPECT_EQ(lines_left(), expected_lines(each.file)) << each.name;
        }
    }
}

// Each byte of a read lies where the reference places it, in stretches of ASCII, of other
// characters and of both, a byte inside a character where the character begins.
TEST_P(byte_order_mark_files, each_byte_read_lies_where_its_character_came_from) {
    std::string text = "x\n" + long_line_of(greek, 700) + repeat("plain ascii ", 120) +
                       long_line_of(emoji, 1500) + high_alone + repeat("ab" + greek, 300) + "z";
    for (const std::string& file : {file_with_byte_order_mark(form::utf8, text),
                                    file_with_byte_order_mark(form::utf16_low_byte_first, text),
                                    file_with_byte_order_mark(form::utf16_high_byte_first, text)}) {
        std::vector<std::size_t> places = byte_order_marks::places_of(file);
        reset_host_for(file, 0);
        ASSERT_TRUE(open_quote_file("QUOTES.KVT"));
        ASSERT_TRUE(next_stretch());
        stream_bytes read = untaken_stretch();
        ASSERT_EQ(static_cast<std::size_t>(read.to - read.from), places.size());
        for (std::size_t at = 0; at < places.size(); ++at) {
            ASSERT_EQ(offset_of(read.from + at), places[at]) << "byte " << at;
        }
        EXPECT_EQ(offset_of(read.to), file.size());
        close_quote_file();
    }
}

// The count, then the way past each separator line (and one past the last) from the nearest
// checkpoint, then every line after it.
void expect_passes_as_the_rules_say(const std::string& name, const std::string& file,
                                    std::size_t read_size, instruction_set path,
                                    const std::vector<quote_number>& skips) {
    lines all = expected_lines(file);
    quote_number separators = reference::separator_count(all);
    for (quote_number wanted : skips) {
        if (wanted > separators + 1) {
            continue;
        }
        reset_host_for(file, read_size);
        set_scan_path(path);
        ASSERT_TRUE(open_quote_file("QUOTES.KVT"));
        std::string shown = name + ", read size " + std::to_string(read_size) + ", skipping " +
                            std::to_string(wanted);
        ASSERT_EQ(count_separator_lines(), separators) << shown;
        EXPECT_EQ(go_past_separator_line(wanted) == pass_outcome::as_counted, wanted <= separators)
            << shown;
        std::size_t at = reference::line_after_separator(all, wanted);
        EXPECT_EQ(lines_left(), lines(all.begin() + static_cast<std::ptrdiff_t>(at), all.end()))
            << shown;
        EXPECT_FALSE(stream_read_failed()) << shown;
        close_quote_file();
    }
}

std::vector<quote_number> every_skip(quote_number separators) {
    std::vector<quote_number> skips;
    for (quote_number wanted = 0; wanted <= separators + 1; ++wanted) {
        skips.push_back(wanted);
    }
    return skips;
}

// The passes on each scan, with each way to decode.
class byte_order_mark_passes
    : public testing::TestWithParam<std::tuple<instruction_set, instruction_set>> {
  protected:
    void SetUp() override {
        if (!machine_runs(scan()) || !machine_runs(std::get<1>(GetParam()))) {
            GTEST_SKIP() << "this machine does not run the scan or decode so";
        }
        tested_decoding = std::get<1>(GetParam());
    }
    void TearDown() override {
        tested_decoding = instruction_set::not_chosen;
    }
    instruction_set scan() const {
        return std::get<0>(GetParam());
    }
};

TEST_P(byte_order_mark_passes, count_and_skip_as_the_rules_say) {
    for (const file_case& each : file_cases) {
        quote_number separators = reference::separator_count(expected_lines(each.file));
        for (std::size_t read_size : read_sizes) {
            expect_passes_as_the_rules_say(each.name, each.file, read_size, scan(),
                                           every_skip(separators));
        }
    }
}

// Quotes of ASCII, Greek and emoji, with separators after each kind, some 300 KiB of UTF-16:
// more than a read of the program, whose first read is cut short after the mark, so that the
// count keeps checkpoints (and, where the table is small, thins them) in UTF-16 too, and the
// skip starts from them, the offsets of characters of every length behind it.
std::string large_text(std::size_t quote_count) {
    std::string text;
    static const std::string kinds[] = {"plain words", greek + greek + " " + greek,
                                        emoji + " and " + emoji, "\xE2\x80\x9Cquoted\xE2\x80\x9D",
                                        high_alone + "x"};
    for (std::size_t number = 0; number < quote_count; ++number) {
        const std::string& kind = kinds[number % 5];
        text += "quote " + std::to_string(number) + " " + kind + "\n" +
                repeat(kind + " ", number % 7) + kind + "\n~" + kind + "\n";
    }
    return text;
}

TEST_P(byte_order_mark_passes, count_and_skip_across_reads_and_checkpoints) {
    std::string text = large_text(3000);
    std::vector<quote_number> skips = {0, 1, 2, 999, 1000, 1001, 1997, 2503, 2999, 3000, 3001};
    for (form stored : {form::utf8, form::utf16_low_byte_first, form::utf16_high_byte_first}) {
        for (const std::string& lines_text : {text, with_cr_lf(text)}) {
            std::string file = file_with_byte_order_mark(stored, lines_text);
            for (std::size_t read_size : {std::size_t{0}, std::size_t{4093}, std::size_t{65537}}) {
                expect_passes_as_the_rules_say("a large file", file, read_size, scan(), skips);
            }
        }
    }
}

std::string
test_name_of(const testing::TestParamInfo<std::tuple<instruction_set, instruction_set>>& info) {
    return std::string(name_of(std::get<0>(info.param))) + "_scan_" +
           name_of(std::get<1>(info.param)) + "_decoding";
}

INSTANTIATE_TEST_SUITE_P(
    ways, byte_order_mark_passes,
    testing::Combine(
        testing::Values(instruction_set::portable, instruction_set::sse2, instruction_set::avx2),
        testing::Values(instruction_set::portable, instruction_set::sse2, instruction_set::avx2)),
    test_name_of);

int run_on(const std::string& file, std::uint32_t clock, std::size_t read_size) {
    reset_host_for(file, read_size);
    memory_host.clock = clock;
    char program[] = "vorsande";
    char name[] = "QUOTES.KVT";
    char* arguments[] = {program, name, nullptr};
    return run_quote_printer(2, arguments);
}

// Every quote of each file, by as many clock readings, printed whole.
TEST_P(byte_order_mark_files, runs_print_the_chosen_quote_of_the_text) {
    for (const file_case& each : file_cases) {
        for (std::size_t read_size : {std::size_t{0}, std::size_t{3}}) {
            for (std::uint32_t clock = 0; clock < 24; ++clock) {
                std::string shown = each.name + ", clock " + std::to_string(clock);
                ASSERT_EQ(run_on(each.file, clock, read_size), exit_printed) << shown;
                EXPECT_EQ(memory_host.output,
                          reference::expected_output(byte_order_marks::text_of(each.file), clock))
                    << shown;
                EXPECT_EQ(memory_host.diagnostics, "") << shown;
            }
        }
    }
}

TEST_P(byte_order_mark_files, runs_on_a_large_file_print_the_chosen_quote) {
    for (form stored : {form::utf16_low_byte_first, form::utf16_high_byte_first}) {
        std::string file = file_with_byte_order_mark(stored, with_cr_lf(large_text(3000)));
        std::string text = byte_order_marks::text_of(file);
        for (std::uint32_t clock : {1U, 5000U, 40000U, 65535U}) {
            ASSERT_EQ(run_on(file, clock, 0), exit_printed) << clock;
            EXPECT_EQ(memory_host.output, reference::expected_output(text, clock)) << clock;
        }
    }
}

// A change that leaves the size alone and that the host does not see is found where the skip
// starts, at a checkpoint in the UTF-16: the character before its mark changed, the mark
// changed, the mark now the second half of a surrogate pair. An edit elsewhere is not found.
TEST_P(byte_order_mark_files, a_checkpoint_in_utf16_proves_its_separator_line) {
    if (checkpoint_capacity == 0 || !byte_order_marks::marks_are_read) {
        GTEST_SKIP() << "this build keeps no checkpoints or reads no marks";
    }
    std::string text;
    for (int number = 0; number < 2000; ++number) {
        text += "quote " + std::to_string(number) + (number % 2 == 0 ? greek : emoji) + "\n~\n";
    }
    for (form stored : {form::utf16_low_byte_first, form::utf16_high_byte_first}) {
        std::string file = file_with_byte_order_mark(stored, text);
        reset_host_for(file, 0);
        ASSERT_TRUE(open_quote_file("QUOTES.KVT"));
        ASSERT_EQ(count_separator_lines(), 2000U);
        ASSERT_GT(checkpoint_count(), 1U);
        checkpoint used = checkpoint_entry(checkpoint_count() - 1);
        close_quote_file();
        auto mark = static_cast<std::size_t>(used.offset);
        ASSERT_EQ(file.substr(mark, 2), byte_order_marks::utf16_of("~", stored));
        bool high_first = stored == form::utf16_high_byte_first;
        std::string before_changed = file;
        before_changed[mark - (high_first ? 1 : 2)] ^= 0x01; // the line feed before it, made 0B
        std::string mark_changed = file;
        mark_changed[mark + (high_first ? 1 : 0)] = 'x';
        std::string mark_in_a_pair = file; // the line feed and the mark made a surrogate pair
        mark_in_a_pair.replace(mark - 2, 4, byte_order_marks::utf16_of(emoji, stored));
        std::string early_edit = file;
        early_edit[file.find(byte_order_marks::utf16_of("quote 1", stored)) + 2] ^= 0x02;
        struct edit_case {
            const char* name;
            std::string edited;
            bool found;
        };
        for (const edit_case& each : std::vector<edit_case>{
                 {"the character before the mark", before_changed, true},
                 {"the mark", mark_changed, true},
                 {"the mark inside a pair", mark_in_a_pair, true},
                 {"a letter of an early quote", early_edit, false},
                 {"nothing", file, false},
             }) {
            reset_host_for(file, 0);
            memory_host.changes = {{each.edited}};
            memory_host.changes[0].seen = false;
            ASSERT_TRUE(open_quote_file("QUOTES.KVT"));
            ASSERT_EQ(count_separator_lines(), 2000U);
            pass_outcome outcome = go_past_separator_line(used.separator);
            EXPECT_EQ(outcome == pass_outcome::changed, each.found) << each.name;
            EXPECT_GT(memory_host.last_seek, mark - 6) << each.name << ": started near the mark";
            close_quote_file();
        }
    }
}

std::string decoding_name_of(const testing::TestParamInfo<instruction_set>& info) {
    return name_of(info.param);
}

INSTANTIATE_TEST_SUITE_P(ways, byte_order_mark_files,
                         testing::Values(instruction_set::portable, instruction_set::sse2,
                                         instruction_set::avx2),
                         decoding_name_of);

} // namespace
