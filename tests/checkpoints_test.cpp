// checkpoints_test.cpp: the checkpoints that the counting pass keeps: each is where a
// separator line of its number begins, and they stay spread over the whole file as the
// table fills and thins.
#include "memory_host.h"
#include "run/checkpoints.h"
#include "run/separator_passes.h"
#include "text/text_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Quotes of one to four lines of 10 to 200 bytes, and now and then a line of 5000.
std::string quotes_of_many_sizes(std::size_t size) {
    std::mt19937 random(5);
    std::string file;
    while (file.size() < size) {
        for (std::size_t line = random() % 4; line-- > 0;) {
            std::size_t length = random() % 100 == 0 ? 5000 : 10 + random() % 190;
            file += std::string(length, 'q') + "\r\n";
        }
        file += "~\r\n";
    }
    return file;
}

// The offsets at which separator lines begin, as the lines of the file are delivered.
std::vector<std::size_t> separator_offsets(const std::string& file) {
    std::vector<std::size_t> offsets;
    for (std::size_t at = 0; at < file.size(); at = file.find('\n', at) + 1) {
        if (file[at] == '~') {
            offsets.push_back(at);
        }
    }
    return offsets;
}

TEST(checkpoints, each_is_where_its_separator_line_begins_and_they_cover_the_file) {
    constexpr std::size_t read_size = 4096;
    for (std::size_t size : {std::size_t{1000}, std::size_t{100000}, std::size_t{3000000}}) {
        std::string file = quotes_of_many_sizes(size);
        std::vector<std::size_t> separators = separator_offsets(file);
        std::size_t longest_quote = separators[0];
        for (std::size_t at = 1; at < separators.size(); ++at) {
            longest_quote = std::max(longest_quote, separators[at] - separators[at - 1]);
        }
        reset_memory_host();
        memory_host.file = file;
        memory_host.read_size = read_size;
        ASSERT_TRUE(open_quote_file("QUOTES.KVT"));
        EXPECT_EQ(count_separator_lines(), separators.size());
        std::size_t previous = 0;
        std::size_t widest_gap = 0;
        for (std::size_t at = 0; at < checkpoint_count(); ++at) {
            checkpoint each = checkpoint_entry(at);
            ASSERT_GE(each.separator, 1U) << size;
            ASSERT_EQ(each.offset, separators[each.separator - 1]) << size << " " << at;
            widest_gap = std::max<std::size_t>(widest_gap, each.offset - previous);
            previous = each.offset;
        }
        widest_gap = std::max(widest_gap, file.size() - previous);
        // A table that has filled once holds at least half of its entries. A gap is a spacing,
        // the first or at most twice the file over the capacity, and the rests of the quotes
        // in which the spacings that it has taken the place of ended.
        if (checkpoint_doublings() > 0) {
            EXPECT_GE(checkpoint_count(), checkpoint_capacity / 2) << size;
        }
        std::size_t spacing =
            std::max<std::size_t>(first_checkpoint_spacing, 2 * file.size() / checkpoint_capacity);
        EXPECT_LE(widest_gap, spacing + spacing / 2 + longest_quote) << size;
        close_quote_file();
    }
}

} // namespace
