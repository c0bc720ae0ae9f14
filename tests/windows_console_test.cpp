// windows_console_test.cpp: what a Windows console is given of standard output: characters
// where a write is well-formed UTF-8, bytes where it is not, and a character that the end of a
// write cuts held back for the next.
#include "hosts/windows_console.h"
#include "types_and_limits.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// What the console was given, in order: "U:" and the UTF-16 units as hexadecimal numbers for
// characters, "B:" and the bytes for bytes as they stand. Runs of one kind are joined, so that
// where the units were split does not matter.
std::vector<std::string> given_for(const std::vector<std::string>& writes) {
    reset_windows_console();
    std::vector<std::string> given;
    for (const std::string& write : writes) {
        begin_console_output(write.data(), write.size());
        console_output next{};
        while (next_console_output(next)) {
            std::string piece;
            if (next.units != nullptr) {
                EXPECT_GT(next.unit_count, 0U);
                EXPECT_LE(next.unit_count, 4096U);
                EXPECT_FALSE(next.units[next.unit_count - 1] >= 0xD800 &&
                             next.units[next.unit_count - 1] <= 0xDBFF)
                    << "a surrogate pair split between two writes to the console";
                piece = "U:";
                for (std::size_t at = 0; at < next.unit_count; ++at) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "%04X ", static_cast<unsigned>(next.units[at]));
                    piece += hex;
                }
            } else {
                piece = "B:" + std::string(next.bytes, next.byte_count);
            }
            if (!given.empty() && given.back().compare(0, 2, piece, 0, 2) == 0) {
                given.back() += piece.substr(2);
            } else {
                given.push_back(piece);
            }
        }
    }
    return given;
}

// The UTF-16 units of text, as given_for shows them, from code points written out by hand.
std::string units(const std::vector<unsigned>& code_points) {
    std::string shown = "U:";
    for (unsigned point : code_points) {
        char hex[16];
        if (point >= 0x10000) {
            std::snprintf(hex, sizeof hex, "%04X %04X ", 0xD800 + ((point - 0x10000) >> 10),
                          0xDC00 + ((point - 0x10000) & 0x3FF));
        } else {
            std::snprintf(hex, sizeof hex, "%04X ", point);
        }
        shown += hex;
    }
    return shown;
}

struct cut_character {
    const char* name;
    std::string bytes;
    unsigned code_point;
};

const std::vector<cut_character> characters = {
    {"e acute", "\xC3\xA9", 0xE9},
    {"the character for language", "\xE8\xAA\x9E", 0x8A9E},
    {"the G clef", "\xF0\x9D\x84\x9E", 0x1D11E},
};

TEST(windows_console, well_formed_utf8_is_given_as_its_characters) {
    EXPECT_EQ(given_for({"caf\xC3\xA9 \xE8\xAA\x9E \xF0\x9D\x84\x9E\r\n"}),
              (std::vector<std::string>{
                  units({'c', 'a', 'f', 0xE9, ' ', 0x8A9E, ' ', 0x1D11E, '\r', '\n'})}));
}

// Each character, cut after each of its bytes but the last by the end of a write: it waits for
// the next write and is given whole with it, never as bytes.
TEST(windows_console, a_character_cut_between_writes_waits_for_the_next) {
    for (const cut_character& each : characters) {
        for (std::size_t cut = 1; cut < each.bytes.size(); ++cut) {
            std::vector<std::string> given =
                given_for({"a" + each.bytes.substr(0, cut), each.bytes.substr(cut) + "b\r\n"});
            EXPECT_EQ(given,
                      (std::vector<std::string>{units({'a', each.code_point, 'b', '\r', '\n'})}))
                << each.name << ", cut after " << cut;
            EXPECT_EQ(cut_character_left().byte_count, 0U) << each.name;
        }
    }
}

// A write that is not all well-formed goes out as its bytes, which the console shows in its
// code page; the writes before and after it are judged on their own.
TEST(windows_console, bytes_that_are_not_utf8_are_given_as_they_stand) {
    EXPECT_EQ(given_for({"Gr\x81\xE1"
                         "e\r\n"}),
              (std::vector<std::string>{"B:Gr\x81\xE1"
                                        "e\r\n"}));
    EXPECT_EQ(given_for({"\xC3\xA9\r\n", "\xC3\xA9\xFC\r\n", "\xC3\xA9\r\n"}),
              (std::vector<std::string>{units({0xE9, '\r', '\n'}), "B:\xC3\xA9\xFC\r\n",
                                        units({0xE9, '\r', '\n'})}));
    // A stray continuation byte and a lead byte without its continuation are not cut
    // characters: they go out with the rest of their write.
    EXPECT_EQ(given_for({"a\xA9", "b"}), (std::vector<std::string>{"B:a\xA9", "U:0062 "}));
    EXPECT_EQ(given_for({"a\xC3x"}), (std::vector<std::string>{"B:a\xC3x"}));
}

// The core's write is given in writes of host_write_size bytes, each judged on its own: a
// character across that boundary waits for the second, and a stray byte in the first makes
// only the first go out as bytes.
TEST(windows_console, the_write_boundary_is_a_cut_like_any_other) {
    for (const cut_character& each : characters) {
        std::string before(host_write_size - 1, 'x');
        std::string given = before + each.bytes + "y";
        std::vector<std::string> shown = given_for({given});
        std::vector<unsigned> points(before.begin(), before.end());
        points.push_back(each.code_point);
        points.push_back('y');
        EXPECT_EQ(shown, (std::vector<std::string>{units(points)})) << each.name;
    }
    std::string stray = "\xFF" + std::string(host_write_size - 1, 'x') + "\xC3\xA9";
    std::vector<std::string> shown = given_for({stray});
    ASSERT_EQ(shown.size(), 2U);
    EXPECT_EQ(shown[0], "B:" + stray.substr(0, host_write_size));
    EXPECT_EQ(shown[1], units({0xE9}));
}

// A run whose last write ends inside a character (only after a failed write, since the core
// ends its lines) leaves that character's bytes to go out as they stand.
TEST(windows_console, a_character_cut_at_the_end_is_left_as_bytes) {
    EXPECT_EQ(given_for({"a\xF0\x9D\x84"}), (std::vector<std::string>{units({'a'})}));
    console_output left = cut_character_left();
    EXPECT_EQ(std::string(left.bytes, left.byte_count), "\xF0\x9D\x84");
}

// A write to the console that fails leaves the rest of the core's write unwritten: the
// character that the write cut is still what is left of it, not what the write before held.
TEST(windows_console, a_failed_write_leaves_the_character_that_it_cut) {
    reset_windows_console();
    std::string first = "a\xC3";
    std::string second = "\xA9 b \xE8\xAA";
    console_output next{};
    begin_console_output(first.data(), first.size());
    while (next_console_output(next)) {
    }
    begin_console_output(second.data(), second.size());
    ASSERT_TRUE(next_console_output(next));
    console_output left = cut_character_left();
    EXPECT_EQ(std::string(left.bytes, left.byte_count), "\xE8\xAA");
}

// More characters than one write to the console takes: they come in several, none of which
// splits a pair of surrogates (given_for checks).
TEST(windows_console, long_text_is_given_in_writes_that_split_no_character) {
    std::string text;
    std::vector<unsigned> points;
    for (int count = 0; count < 3000; ++count) {
        text += "a\xF0\x9D\x84\x9E";
        points.push_back('a');
        points.push_back(0x1D11E);
    }
    EXPECT_EQ(given_for({text}), (std::vector<std::string>{units(points)}));
}

} // namespace
