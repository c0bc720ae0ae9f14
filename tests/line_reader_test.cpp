// line_reader_test.cpp: how the bytes of a quotes file become the lines that read_line gives.
#include "memory_host.h"
#include "quotes_reference.h"
#include "text/line_reader.h"
#include "text/text_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using lines = std::vector<std::string>;

lines read_all_lines() {
    lines delivered;
    while (read_line()) {
        delivered.emplace_back(line_text());
    }
    EXPECT_STREQ(line_text(), "");
    EXPECT_FALSE(read_line()) << "the end of the file must stay the end";
    return delivered;
}

lines read_file(const std::string& bytes, std::size_t read_size) {
    reset_memory_host();
    memory_host.file = bytes;
    memory_host.read_size = read_size;
    EXPECT_TRUE(open_quote_file("QUOTES.KVT"));
    return read_all_lines();
}

struct line_case {
    const char* name;
    std::string bytes;
    lines expected;
};

std::string repeat(char byte, std::size_t count) {
    return std::string(count, byte);
}

const std::vector<line_case> line_cases = {
    {"empty file", "", {}},
    {"last line without line end", "A\nB", {"A", "B"}},
    {"empty lines", "\n\r\n\n", {"", "", ""}},
    {"CR LF and LF alike", "A\r\nB\nC\r\n", {"A", "B", "C"}},
    {"lone CR stays in the line", "C\rD\n\rE\r", {"C\rD", "\rE\r"}},
    {"only the CR before LF is dropped", "A\r\r\n", {"A\r"}},
    {"0x0B before a line feed stays in the line", "A\v\nB\v\n", {"A\v", "B\v"}},
    {"Ctrl-Z ends the data mid-line",
     "A\nB\x1A"
     "C\nD",
     {"A", "B"}},
    {"Ctrl-Z at a line start",
     "A\r\n\x1A"
     "B\r\n",
     {"A"}},
    {"Ctrl-Z first",
     "\x1A"
     "A\n",
     {}},
    {"CR before Ctrl-Z is a character", "A\r\x1A\n", {"A\r"}},
    {"text ends at a zero byte", std::string("ab\0cd\nef", 8), {"ab", "ef"}},
    {"300 characters", repeat('x', 300) + "\n", {repeat('x', 255), repeat('x', 45)}},
    {"254 characters and CR LF", repeat('x', 254) + "\r\n", {repeat('x', 254)}},
    {"255 characters and CR LF", repeat('x', 255) + "\r\nA", {repeat('x', 255), "", "A"}},
    {"255 characters and LF", repeat('x', 255) + "\n", {repeat('x', 255), ""}},
    {"255 characters at the end", repeat('x', 255), {repeat('x', 255)}},
    {"510 characters and LF", repeat('x', 510) + "\n", {repeat('x', 255), repeat('x', 255), ""}},
    {"256th character is a tilde", repeat('x', 255) + "~y\r\n", {repeat('x', 255), "~y"}},
    {"256 characters and CR LF", repeat('x', 256) + "\r\n", {repeat('x', 255), "x"}},
    {"long run without a line feed",
     repeat('\0', 3000) + "\r\nA\n",
     {"", "", "", "", "", "", "", "", "", "", "", "", "A"}},
};

class line_reader_cases : public testing::TestWithParam<std::size_t> {};

// Every case is read with reads of many sizes, so that each byte of it falls on a boundary
// between two reads at least once.
TEST_P(line_reader_cases, deliver_the_lines_of_every_case) {
    for (const line_case& each : line_cases) {
        EXPECT_EQ(read_file(each.bytes, GetParam()), each.expected) << each.name;
    }
}

// The restatement of the rules that the passes and the fuzzer are checked against gives the
// lines written out by hand for every case.
TEST(quotes_reference, gives_the_lines_of_every_case) {
    for (const line_case& each : line_cases) {
        EXPECT_EQ(reference::lines_of(each.bytes), each.expected) << each.name;
    }
}

INSTANTIATE_TEST_SUITE_P(read_sizes, line_reader_cases,
                         testing::Values(1, 2, 3, 7, 255, 256, 257, 4096, 0));

// Characters of UTF-8 of two, three and four bytes, and byte sequences that are not
// well-formed ones (a missing byte, an overlong form, a surrogate, past U+10FFFF), each with
// the offsets at which it stands in a line where the piece ends before it: those at which the
// cut at 255 bytes would split it. Everywhere else, and always for bytes that are not
// well-formed, the first piece holds 255 bytes.
struct character_case {
    const char* name;
    std::string bytes;
    std::vector<std::size_t> early_cuts;
};

const std::vector<character_case> character_cases = {
    {"e acute", "\xC3\xA9", {254}},
    {"alpha", "\xCE\xB1", {254}},
    {"euro sign", "\xE2\x82\xAC", {253, 254}},
    {"hiragana a", "\xE3\x81\x82", {253, 254}},
    {"E0 A0 80, the first of three bytes", "\xE0\xA0\x80", {253, 254}},
    {"ED 9F BF, the last before the surrogates", "\xED\x9F\xBF", {253, 254}},
    {"an emoji", "\xF0\x9F\x98\x80", {252, 253, 254}},
    {"F4 8F BF BF, the last character", "\xF4\x8F\xBF\xBF", {252, 253, 254}},
    {"a lead byte alone", "\xC3x", {}},
    {"three bytes with two", "\xE2\x82x", {}},
    {"an overlong form of two", "\xC0\xA9", {}},
    {"an overlong form of three", "\xE0\x80\x80", {}},
    {"a surrogate", "\xED\xA0\x80", {}},
    {"past U+10FFFF", "\xF4\x90\x80\x80", {}},
    {"a continuation byte alone", "\xA9\xA9", {}},
};

// A line of UTF-8 text is cut before a character that the cut at 255 bytes would split, and
// bytes that are not well-formed are cut at 255, as DOS cuts everything. The character stands
// at every offset around the cut, after letters and before more, in lines that end in LF and
// in CR LF.
TEST(line_reader, long_lines_are_cut_between_characters) {
    for (const character_case& each : character_cases) {
        for (std::size_t at = 249; at <= 257; ++at) {
            for (const char* line_end : {"\n", "\r\n"}) {
                std::string line = repeat('a', at) + each.bytes + repeat('b', 30);
                bool early = std::find(each.early_cuts.begin(), each.early_cuts.end(), at) !=
                             each.early_cuts.end();
                std::size_t cut = early && reference::cuts_between_characters ? at : 255;
                std::string name = std::string(each.name) + " at " + std::to_string(at);
                lines expected{line.substr(0, cut), line.substr(cut)};
                EXPECT_EQ(read_file(line + line_end, 0), expected) << name;
                EXPECT_EQ(read_file(line + line_end, 7), expected) << name << ", in reads of 7";
                EXPECT_EQ(reference::lines_of(line + line_end), expected)
                    << name << ", by the rules restated";
            }
        }
    }
}

// Where the 256th byte continues no character that began among the first 255, the piece holds
// 255 bytes, however the bytes before it look: a whole character that ends at the cut and is
// followed by a stray continuation byte, and a character of three bytes cut after one.
TEST(line_reader, a_character_that_ends_at_the_cut_is_not_cut_before) {
    struct cut_case {
        const char* name;
        std::string line;
        lines expected;
    };
    for (const cut_case& each : std::vector<cut_case>{
             {"e acute at 253, then a stray byte",
              repeat('a', 253) + "\xC3\xA9\xA9" + "bbb",
              {repeat('a', 253) + "\xC3\xA9", "\xA9"
                                              "bbb"}},
             {"a euro sign at 252, then a stray byte",
              repeat('a', 252) + "\xE2\x82\xAC\x82" + "b",
              {repeat('a', 252) + "\xE2\x82\xAC", "\x82"
                                                  "b"}},
             {"an emoji at 251, then a stray byte",
              repeat('a', 251) + "\xF0\x9F\x98\x80\x80",
              {repeat('a', 251) + "\xF0\x9F\x98\x80", "\x80"}},
         }) {
        lines expected{"x", "~", each.expected[0], each.expected[1]};
        for (std::size_t read_size : {std::size_t{0}, std::size_t{7}}) {
            EXPECT_EQ(read_file("x\n~\n" + each.line + "\n", read_size), expected)
                << each.name << ", read size " << read_size;
        }
        EXPECT_EQ(reference::lines_of("x\n~\n" + each.line + "\n"), expected)
            << each.name << ", by the rules restated";
    }
}

// The rule is told where the data ends: a character cut short by the end of the file, or by a
// Ctrl-Z, is not well-formed.
TEST(line_reader, a_character_that_the_data_ends_in_is_cut_at_255) {
    for (const char* end : {"", "\x1A"
                                "\x82\xAC"}) {
        std::string bytes = repeat('a', 254) + "\xE2\x82" + end;
        lines expected{repeat('a', 254) + "\xE2", "\x82"};
        EXPECT_EQ(read_file(bytes, 0), expected) << end;
        EXPECT_EQ(reference::lines_of(bytes), expected) << end << ", by the rules restated";
    }
}

TEST(line_reader, long_file_across_many_reads) {
    std::string bytes;
    lines expected;
    for (int number = 0; number < 5000; ++number) {
        std::string text = std::to_string(number) + repeat('q', number % 300);
        bytes += text + (number % 2 == 0 ? "\r\n" : "\n");
        for (std::size_t at = 0; at < text.size() || at == 0; at += 255) {
            expected.push_back(text.substr(at, 255));
        }
        if (text.size() % 255 == 0 && !text.empty()) {
            expected.emplace_back("");
        }
    }
    EXPECT_EQ(read_file(bytes, 0), expected);
    EXPECT_EQ(read_file(bytes, 1000), expected);
}

TEST(line_reader, separator_lines_are_those_that_begin_with_a_tilde) {
    read_file("", 0);
    for (auto [text, separator] : {std::pair{"~", true}, {"~ next", true}, {" ~", false}}) {
        std::string bytes = std::string(text) + "\n";
        memory_host.file = bytes;
        ASSERT_TRUE(open_quote_file("QUOTES.KVT"));
        ASSERT_TRUE(read_line());
        EXPECT_EQ(is_separator_line(), separator) << text;
    }
}

TEST(line_reader, rewind_delivers_the_first_line_again_and_keeps_ctrl_z) {
    read_file("A\r\nB\x1A"
              "C\r\n",
              0);
    rewind_quote_file();
    EXPECT_EQ(read_all_lines(), (lines{"A", "B"}));
    EXPECT_FALSE(stream_read_failed());
}

TEST(line_reader, rewind_in_the_middle_forgets_what_was_read_ahead) {
    read_file("", 0);
    memory_host.file = "first\nsecond\n";
    ASSERT_TRUE(open_quote_file("QUOTES.KVT"));
    ASSERT_TRUE(read_line());
    rewind_quote_file();
    EXPECT_EQ(read_all_lines(), (lines{"first", "second"}));
}

TEST(line_reader, read_error_ends_the_data_and_is_remembered) {
    reset_memory_host();
    memory_host.file = "A\nB\nC\n";
    memory_host.read_error_at = 3;
    ASSERT_TRUE(open_quote_file("QUOTES.KVT"));
    EXPECT_EQ(read_all_lines(), (lines{"A", "B"})) << "B has no line end yet when the read fails";
    EXPECT_TRUE(stream_read_failed());
}

// A read that fails ends the data of the pass, although the next read would succeed; the
// reader does not try again until the file is rewound.
TEST(line_reader, read_that_fails_once_ends_the_pass_and_is_remembered) {
    reset_memory_host();
    memory_host.file = "A\nB\nC\n";
    memory_host.read_size = 2;
    memory_host.failing_read = 2;
    ASSERT_TRUE(open_quote_file("QUOTES.KVT"));
    EXPECT_EQ(read_all_lines(), (lines{"A"}));
    EXPECT_EQ(memory_host.reads, 2);
    rewind_quote_file();
    EXPECT_EQ(read_all_lines(), (lines{"A", "B", "C"}));
    EXPECT_TRUE(stream_read_failed());
}

TEST(line_reader, failed_rewind_ends_the_data) {
    reset_memory_host();
    memory_host.file = "A\n";
    memory_host.seek_fails = true;
    ASSERT_TRUE(open_quote_file("QUOTES.KVT"));
    rewind_quote_file();
    EXPECT_FALSE(read_line());
    EXPECT_TRUE(stream_read_failed());
}

TEST(line_reader, file_that_does_not_open) {
    reset_memory_host();
    EXPECT_FALSE(open_quote_file("OTHER.KVT"));
    EXPECT_EQ(memory_host.open_files, 0);
}

} // namespace
