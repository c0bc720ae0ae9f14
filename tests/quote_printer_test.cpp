// quote_printer_test.cpp: whole runs against the in-memory host, with the choice pinned.
#include "change_guards.h"
#include "memory_host.h"
#include "quotes_reference.h"
#include "run/checkpoints.h"
#include "run/quote_printer.h"
#include "text/text_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A clock reading that chooses quote `wanted` of `quote_total`, found with the rules restated
// apart from the program rather than with the program's own code.
std::uint16_t clock_choosing(quote_number wanted, quote_number quote_total) {
    for (std::uint32_t clock = 0; clock <= 0xFFFF; ++clock) {
        if (reference::chosen_quote(reference::seed_of_clock(clock, quote_total), quote_total) ==
            wanted) {
            return static_cast<std::uint16_t>(clock);
        }
    }
    ADD_FAILURE() << "no seed chooses " << wanted;
    return 0;
}

int run_with(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    return run_quote_printer(static_cast<int>(arguments.size()), argv.data());
}

int run_on(const std::string& bytes, quote_number wanted, quote_number quote_total) {
    reset_memory_host();
    memory_host.file = bytes;
    memory_host.clock = clock_choosing(wanted, quote_total);
    return run_with({"vorsande", "QUOTES.KVT"});
}

struct run_case {
    const char* name;
    std::string bytes;
    quote_number quote_total;
    quote_number wanted;
    std::string expected;
};

const std::string three_quotes = "A1\r\n~\r\nB1\r\nB2\r\n~\r\nC1\r\n";

TEST(quote_printer, prints_the_chosen_quote_after_a_blank_line) {
    for (const run_case& each : std::vector<run_case>{
             {"first of three", three_quotes, 3, 1, "\nA1\n"},
             {"second of three", three_quotes, 3, 2, "\nB1\nB2\n"},
             {"third of three", three_quotes, 3, 3, "\nC1\n"},
             {"last line without line end", "A1\r\n~\r\nB1\r\n~\r\nC1", 3, 3, "\nC1\n"},
             {"file ends with a separator", "A\r\n~\r\n", 2, 2, "\n\n"},
             {"empty file", "", 1, 1, "\n\n"},
             {"separator where the first line is", "A\r\n~\r\n~\r\nB\r\n", 3, 2, "\n~\nB\n"},
             {"file begins with a separator", "~\r\nA\r\n", 2, 1, "\n~\nA\n"},
             {"no separator", "A\r\n\r\nB\tC \r\n", 1, 1, "\nA\n\nB\tC \n"},
             {"separator text is ignored", "A\r\n~ by anyone\r\nB\r\n", 2, 2, "\nB\n"},
             {"Ctrl-Z hides the rest", "A\r\n~\r\nB\x1A~\r\nC\r\n", 2, 2, "\nB\n"},
             {"zero byte ends the text", std::string("A\r\n~\r\nb\0c\r\nd\r\n", 14), 2, 2,
              "\nb\nd\n"},
             {"long line printed in pieces", std::string(300, 'x') + "\r\n~\r\n", 2, 1,
              "\n" + std::string(255, 'x') + "\n" + std::string(45, 'x') + "\n"},
         }) {
        EXPECT_EQ(run_on(each.bytes, each.wanted, each.quote_total), exit_printed) << each.name;
        EXPECT_EQ(memory_host.output, each.expected) << each.name;
        EXPECT_EQ(last_chosen_quote(), each.wanted) << each.name;
        EXPECT_EQ(memory_host.diagnostics, "") << each.name;
        EXPECT_EQ(memory_host.open_files, 0) << each.name;
    }
}

// What a run prints of a quote whose lines end in CR LF: a blank line, then each line in
// pieces of up to 255 characters.
std::string printed(const std::string& quote) {
    std::string output = "\n";
    for (std::size_t at = 0; at < quote.size();) {
        std::size_t end = quote.find("\r\n", at);
        for (std::size_t piece = at; piece < end || piece == at; piece += 255) {
            output += quote.substr(piece, std::min<std::size_t>(255, end - piece)) + "\n";
        }
        at = end + 2;
    }
    return output;
}

std::string numbered_quotes(int first, int last) {
    std::string quotes;
    for (int number = first; number <= last; ++number) {
        quotes += "quote " + std::to_string(number) + "\r\n~\r\n";
    }
    return quotes;
}

// The second pass starts at the last checkpoint before the chosen quote, or at the file's
// start, and reads up to the separator line that ends the quote: no further than the window
// that reading that line takes and the read that brings it.
TEST(quote_printer, reads_the_second_time_from_a_checkpoint_to_the_end_of_the_chosen_quote) {
    struct bound_case {
        const char* name;
        std::string before;
        std::string quote;
        std::string after;
        quote_number wanted;
        quote_number quote_total;
        bool from_a_checkpoint;
    };
    constexpr std::size_t read_size = 4096;
    constexpr std::size_t window = line_window;
    for (const bound_case& each : std::vector<bound_case>{
             {"a long second quote", "A1\r\n~\r\n", std::string(50000, 'b') + "\r\n",
              "~\r\n" + std::string(300000, 'z') + "\r\n", 2, 3, false},
             {"the same, five thousand bytes on", std::string(5000, 'a') + "A1\r\n~\r\n",
              std::string(50000, 'b') + "\r\n", "~\r\n" + std::string(300000, 'z') + "\r\n", 2, 3,
              true},
             {"a quote deep in a file of many", numbered_quotes(1, 1499), "quote 1500\r\n",
              "~\r\n" + numbered_quotes(1501, 2000), 1500, 2001, true},
         }) {
        std::string file = each.before + each.quote + each.after;
        reset_memory_host();
        memory_host.file = file;
        memory_host.read_size = read_size;
        memory_host.clock = clock_choosing(each.wanted, each.quote_total);
        EXPECT_EQ(run_with({"vorsande", "QUOTES.KVT"}), exit_printed) << each.name;
        EXPECT_EQ(memory_host.output, printed(each.quote)) << each.name;
        checkpoint start{};
        bool from_a_checkpoint = checkpoint_at_or_before(each.wanted - 1, start);
        EXPECT_EQ(from_a_checkpoint, each.from_a_checkpoint && checkpoint_capacity > 0)
            << each.name;
        std::size_t second_pass_start = from_a_checkpoint ? start.offset : 0;
        std::size_t end_of_chosen_quote = each.before.size() + each.quote.size();
        EXPECT_LE(memory_host.bytes_read,
                  file.size() + end_of_chosen_quote - second_pass_start + window + read_size)
            << each.name;
    }
}

// The line would be read twice if the second pass started at the file's start.
TEST(quote_printer, a_long_line_before_the_chosen_quote_is_read_once) {
    if (checkpoint_capacity == 0) {
        GTEST_SKIP() << "a build without checkpoints reads from the start the second time";
    }
    reset_memory_host();
    std::string quote = "the last quote\r\n";
    memory_host.file = numbered_quotes(1, 10000) + std::string(20 << 20, 'x') + "\r\n~\r\n" + quote;
    memory_host.clock = clock_choosing(10002, 10002);
    EXPECT_EQ(run_with({"vorsande", "QUOTES.KVT"}), exit_printed);
    EXPECT_EQ(memory_host.output, printed(quote));
    EXPECT_LE(memory_host.bytes_read, memory_host.file.size() + 2 * host_read_size);
}

#define SKIP_WHERE_CHANGES_ARE_NOT_GUARDED_AGAINST()                                               \
    if (!guards_against_changes) {                                                                 \
        GTEST_SKIP() << "a build that does not guard against changes prints what it finds";        \
    }

// What a run at the clock reading prints of the file, unchanged: what a run that found the
// file changed into it prints, as a run at that instant on the new file would.
std::string printed_at(std::uint32_t clock, const std::string& file) {
    reset_memory_host();
    memory_host.file = file;
    memory_host.clock = clock;
    EXPECT_EQ(run_with({"vorsande", "QUOTES.KVT"}), exit_printed);
    return memory_host.output;
}

struct changing_run {
    const char* name;
    std::string file;
    std::uint32_t clock;
    std::vector<file_change> changes;
};

int run_changing(const changing_run& each, std::size_t read_size) {
    reset_memory_host();
    memory_host.file = each.file;
    memory_host.changes = each.changes;
    memory_host.clock = each.clock;
    memory_host.read_size = read_size;
    return run_with({"vorsande", "QUOTES.KVT"});
}

// The run prints what a run on the file that it last counted prints, having read the clock
// once, and closes the file.
void expect_printed_as_from_the_last_file(const changing_run& each, std::size_t read_size) {
    std::string name = std::string(each.name) + ", read size " + std::to_string(read_size);
    std::string last_file = each.changes.empty() ? each.file : each.changes.back().bytes;
    std::string expected = printed_at(each.clock, last_file);
    EXPECT_EQ(run_changing(each, read_size), exit_printed) << name;
    EXPECT_EQ(memory_host.output, expected) << name;
    EXPECT_EQ(memory_host.changes_landed, each.changes.size()) << name;
    EXPECT_EQ(memory_host.clock_calls, 1) << name;
    EXPECT_EQ(memory_host.diagnostics, "") << name;
    EXPECT_EQ(memory_host.open_files, 0) << name;
}

const std::string two_thousand = numbered_quotes(1, 1999) + "quote 2000\r\n";

// printf 'A\n~\nB\n~\nC\n', quote 3 chosen, rewritten as X at the end of the count: the skip
// ran off the end of the new file, and the run printed an empty quote with status 0. A build
// that guards against changes counts the new file; one that does not (VORSANDE.COM) prints
// nothing and fails as a read that did not bring what the count read.
TEST(quote_printer, a_file_shortened_after_the_count_gives_no_empty_quote) {
    reset_memory_host();
    memory_host.file = "A\n~\nB\n~\nC\n";
    memory_host.changes = {{"X\n"}};
    memory_host.clock = clock_choosing(3, 3);
    int status = run_with({"vorsande", "QUOTES.KVT"});
    if (guards_against_changes) {
        EXPECT_EQ(status, exit_printed);
        EXPECT_EQ(memory_host.output, "\nX\n");
        EXPECT_EQ(memory_host.diagnostics, "");
    } else {
        EXPECT_EQ(status, exit_failed);
        EXPECT_EQ(memory_host.output, "");
        EXPECT_EQ(memory_host.diagnostics, "vorsande: error reading the quotes file\n");
    }
    EXPECT_EQ(memory_host.open_files, 0);
}

// Quote 1500 of 2000 chosen, the file changes as the second pass begins: the file is counted
// again, and the same draw chooses from the new count.
TEST(quote_printer, a_file_changed_after_the_count_is_counted_again) {
    SKIP_WHERE_CHANGES_ARE_NOT_GUARDED_AGAINST();
    std::string without_line_10 = two_thousand;
    without_line_10.erase(two_thousand.find("quote 10\r\n"), 10);
    std::string merged = two_thousand;
    merged.replace(two_thousand.find("~", two_thousand.find("quote 100\r\n")), 1, "x");
    std::uint32_t clock = clock_choosing(1500, 2000);
    for (const changing_run& each : std::vector<changing_run>{
             {"unchanged", two_thousand, clock, {}},
             {"a line deleted before the chosen quote", two_thousand, clock, {{without_line_10}}},
             {"a same-size edit that moves every separator",
              two_thousand,
              clock,
              {{"~\r\n" + two_thousand.substr(0, two_thousand.size() - 3)}}},
             {"a separator turned into text", two_thousand, clock, {{merged}}},
             {"a quote inserted at the front",
              two_thousand,
              clock,
              {{"new\r\n~\r\n" + two_thousand}}},
             {"grown tenfold",
              two_thousand,
              clock,
              {{two_thousand + "~\r\n" + numbered_quotes(2001, 20000)}}},
             {"shrunk to its first quotes", two_thousand, clock, {{numbered_quotes(1, 20)}}},
             {"emptied", two_thousand, clock, {{""}}},
         }) {
        for (std::size_t read_size : {std::size_t{0}, std::size_t{64}}) {
            expect_printed_as_from_the_last_file(each, read_size);
        }
    }
}

// A change after the count, then another after the check that found it: as the way to the
// quote after the recount begins, or in the middle of the recount, where the file grows
// (quote 1 is chosen first, so that the way to it reads nothing), which the recount finds
// at its end, so that it takes no way to the quote. The run counts until a count finds the
// file as the check does. A change at the recount's rewind is the recount's own: the host
// looks at the file after the rewind, and the recount reads the file as it is then.
TEST(quote_printer, a_file_that_changes_while_it_is_counted_again_is_counted_once_more) {
    SKIP_WHERE_CHANGES_ARE_NOT_GUARDED_AGAINST();
    std::string first = numbered_quotes(1, 30);
    std::string second = numbered_quotes(1, 50);
    struct recount_case {
        changing_run run;
        int seeks; // the ways to the quote taken, and the rewinds
    };
    for (const recount_case& each : std::vector<recount_case>{
             {{"again at the next way to the quote",
               two_thousand,
               clock_choosing(1500, 2000),
               {{first}, {second, change_moment::at_seek, 1}}},
              5},
             {{"again within the recount",
               "A\n~\nB\n",
               clock_choosing(1, 2),
               {{first}, {second, change_moment::at_read, 2}}},
              4},
             {{"again at the rewind",
               two_thousand,
               clock_choosing(1500, 2000),
               {{first}, {second}}},
              3},
         }) {
        expect_printed_as_from_the_last_file(each.run, 64);
        EXPECT_EQ(memory_host.seeks, each.seeks) << each.run.name;
    }
}

// Cut to half while its quote of some thousand lines is printed, the file ends before the count
// saw it end: what was printed is not the whole quote, and the run says so and fails.
TEST(quote_printer, a_file_cut_short_while_its_quote_is_printed_fails) {
    SKIP_WHERE_CHANGES_ARE_NOT_GUARDED_AGAINST();
    std::string quote;
    for (int line = 1; line <= 1000; ++line) {
        quote += "line " + std::to_string(line) + " of a long quote\r\n";
    }
    std::string file = "A\r\n~\r\n" + quote + "~\r\nC\r\n";
    constexpr std::size_t read_size = 64;
    int count_reads = static_cast<int>(file.size() / read_size) + 1;
    changing_run cut{
        "cut short",
        file,
        clock_choosing(2, 3),
        {{file.substr(0, file.size() / 2), change_moment::at_read, count_reads + 100}}};
    EXPECT_EQ(run_changing(cut, read_size), exit_failed);
    EXPECT_EQ(memory_host.changes_landed, 1U);
    EXPECT_LT(memory_host.output.size(), printed(quote).size());
    EXPECT_EQ(memory_host.diagnostics, "vorsande: error reading the quotes file\n");
    EXPECT_EQ(memory_host.open_files, 0);
}

// Changes in the middle of the count that the host cannot see: the count finds the file's
// end where its bound does not put it, before it or past it, and the file is counted again.
TEST(quote_printer, a_count_that_finds_the_end_of_the_file_moved_counts_again) {
    SKIP_WHERE_CHANGES_ARE_NOT_GUARDED_AGAINST();
    std::uint32_t clock = clock_choosing(1500, 2000);
    for (const changing_run& each : std::vector<changing_run>{
             {"rewritten shorter", two_thousand, clock, {{numbered_quotes(101, 130)}}},
             {"grown",
              two_thousand,
              clock,
              {{two_thousand + "\r\n~\r\n" + numbered_quotes(1, 99)}}},
         }) {
        changing_run unseen = each;
        unseen.changes[0].moment = change_moment::at_read;
        unseen.changes[0].passing = 3;
        unseen.changes[0].seen = false;
        expect_printed_as_from_the_last_file(unseen, 64);
    }
}

// Another program appends to the file as fast as the run reads it. Each count reads no
// further than the file's size when it began and finds it grown, and after the fourth the
// run gives up, having read some fifteen times the file's first size. A count without that
// bound read for as long as the file grew, here until it held a hundred times that size.
TEST(quote_printer, a_file_that_grows_as_fast_as_it_is_read_is_counted_four_times) {
    SKIP_WHERE_CHANGES_ARE_NOT_GUARDED_AGAINST();
    reset_memory_host();
    memory_host.file = two_thousand;
    memory_host.read_size = 64;
    memory_host.appended_at_each_read = std::string(63, 'a') + "\n";
    memory_host.appended_until = 100 * two_thousand.size();
    memory_host.clock = clock_choosing(1500, 2000);
    EXPECT_EQ(run_with({"vorsande", "QUOTES.KVT"}), exit_failed);
    EXPECT_EQ(memory_host.output, "");
    EXPECT_EQ(memory_host.diagnostics, "vorsande: the quotes file keeps changing\n");
    EXPECT_EQ(memory_host.open_files, 0);
    EXPECT_LE(memory_host.bytes_read, 16 * two_thousand.size());
}

// Cut once its quote has been printed whole, to the quote's end and a thousand bytes, or to a
// byte short of its size: the file now ends before where the count saw its data end, though
// no read for the quote went there, and the run says so and fails, after the whole quote.
// Grown then, the file is as counted up to where the count ended.
TEST(quote_printer, a_file_cut_once_its_quote_is_printed_fails) {
    SKIP_WHERE_CHANGES_ARE_NOT_GUARDED_AGAINST();
    std::string quote;
    for (int line = 1; line <= 100; ++line) {
        quote += "line " + std::to_string(line) + " of the chosen quote\r\n";
    }
    std::string before = "A\r\n~\r\n" + quote;
    std::string file = before + "~\r\n" + std::string(3000, 'c') + "\r\n";
    struct cut_case {
        const char* name;
        std::string after_printing;
        int status;
    };
    for (const cut_case& each : std::vector<cut_case>{
             {"cut to the quote's end and a thousand bytes", file.substr(0, before.size() + 1000),
              exit_failed},
             {"cut by a byte", file.substr(0, file.size() - 1), exit_failed},
             {"grown", file + "D\r\n", exit_printed},
         }) {
        changing_run run{each.name,
                         file,
                         clock_choosing(2, 3),
                         {{each.after_printing, change_moment::at_write}}};
        EXPECT_EQ(run_changing(run, 0), each.status) << each.name;
        EXPECT_EQ(memory_host.changes_landed, 1U) << each.name;
        EXPECT_EQ(memory_host.output, printed(quote)) << each.name;
        EXPECT_EQ(memory_host.diagnostics,
                  each.status == exit_failed ? "vorsande: error reading the quotes file\n" : "")
            << each.name;
        EXPECT_EQ(memory_host.open_files, 0) << each.name;
    }
}

// Each seek of the run changes the file's size: the way to the quote and the recount's
// rewind. The file is counted four times, each count the file as the rewind before it left
// it, and the last count stands only if the file stays as the way to the quote begins.
TEST(quote_printer, the_third_recount_is_the_last) {
    SKIP_WHERE_CHANGES_ARE_NOT_GUARDED_AGAINST();
    std::string shorter = numbered_quotes(1, 30);
    std::string longer = numbered_quotes(1, 31);
    std::vector<file_change> changes;
    for (int change = 0; change < 7; ++change) {
        changes.push_back({change % 2 == 0 ? longer : shorter});
    }
    changing_run settles{"settles", shorter, clock_choosing(7, 30),
                         std::vector<file_change>(changes.begin(), changes.end() - 1)};
    expect_printed_as_from_the_last_file(settles, 0);
    changing_run keeps_changing{"keeps changing", shorter, settles.clock, changes};
    EXPECT_EQ(run_changing(keeps_changing, 0), exit_failed);
    EXPECT_EQ(memory_host.output, "");
    EXPECT_EQ(memory_host.diagnostics, "vorsande: the quotes file keeps changing\n");
    EXPECT_EQ(memory_host.open_files, 0);
    EXPECT_EQ(memory_host.clock_calls, 1);
}

// Same-size edits that the host cannot see, as on a file system whose clock is coarser than
// the edit, made as the second pass begins. One that moves the separator line of the
// checkpoint that the way to quote 1500 starts from is found there, and the file is counted
// again; one that moves nothing before the chosen quote needs no recount, and gives the same.
TEST(quote_printer, a_checkpoint_that_no_longer_holds_its_separator_line_is_a_change) {
    SKIP_WHERE_CHANGES_ARE_NOT_GUARDED_AGAINST();
    if (checkpoint_capacity == 0) {
        GTEST_SKIP() << "a build without checkpoints reads from the start the second time";
    }
    std::uint32_t clock = clock_choosing(1500, 2000);
    printed_at(clock, two_thousand);
    checkpoint used{};
    ASSERT_TRUE(checkpoint_at_or_before(1499, used));
    auto at = static_cast<std::size_t>(used.offset);
    struct edit_case {
        const char* name;
        std::string edited;
        bool counted_again;
    };
    std::string spaced = two_thousand;
    spaced[at - 1] = ' '; // the line feed before the mark: the mark is now within a line
    std::string unmarked = two_thousand;
    unmarked[at] = 'x';
    std::string moved = two_thousand; // the line before loses a byte, the one after gains one
    moved.erase(at - 3, 1);
    moved.insert(at + 2, "!");
    std::string renumbered = two_thousand;
    renumbered[two_thousand.find("quote 12\r\n") + 7] = '3';
    for (const edit_case& each : std::vector<edit_case>{
             {"the line feed before the mark made a space", spaced, true},
             {"the mark made a letter", unmarked, true},
             {"the separator line moved back a byte", moved, true},
             {"a digit of an early quote changed", renumbered, false},
         }) {
        changing_run run{each.name, two_thousand, clock, {{each.edited}}};
        run.changes[0].seen = false;
        expect_printed_as_from_the_last_file(run, 0);
        EXPECT_EQ(memory_host.bytes_read >= 2 * two_thousand.size(), each.counted_again)
            << each.name;
    }
}

// vorsande f | tee -a f, with the last of two quotes chosen, longer than one write: what the
// run writes is appended to the file as it reads it. A run that read it would print it again
// until the output failed.
TEST(quote_printer, the_printing_pass_ends_where_the_count_ended) {
    SKIP_WHERE_CHANGES_ARE_NOT_GUARDED_AGAINST();
    std::string quote;
    for (int line = 1; line <= 3000; ++line) {
        quote += "line " + std::to_string(line) + " of the last quote\r\n";
    }
    reset_memory_host();
    memory_host.file = "A\r\n~\r\n" + quote;
    memory_host.output_appends_to_file = true;
    memory_host.output_limit = 3 * quote.size();
    memory_host.clock = clock_choosing(2, 2);
    EXPECT_EQ(run_with({"vorsande", "QUOTES.KVT"}), exit_printed);
    EXPECT_EQ(memory_host.output, printed(quote));
    EXPECT_EQ(memory_host.file, "A\r\n~\r\n" + quote + printed(quote));
    EXPECT_EQ(memory_host.diagnostics, "");
}

// Bytes appended where the host cannot see it, as the second pass begins: the second pass
// reads no byte of them, and the chosen last quote is printed as it was counted.
TEST(quote_printer, bytes_appended_after_the_count_are_not_read) {
    SKIP_WHERE_CHANGES_ARE_NOT_GUARDED_AGAINST();
    for (quote_number wanted : {quote_number{1}, quote_number{3}}) {
        changing_run run{"appended",
                         three_quotes,
                         clock_choosing(wanted, 3),
                         {{three_quotes + "C2\r\n~\r\nD1\r\n"}}};
        run.changes[0].seen = false;
        EXPECT_EQ(run_changing(run, 0), exit_printed) << wanted;
        EXPECT_EQ(memory_host.output, wanted == 1 ? "\nA1\n" : "\nC1\n") << wanted;
        EXPECT_EQ(memory_host.bytes_read, 2 * three_quotes.size()) << wanted;
    }
}

TEST(quote_printer, missing_file_gives_the_message_with_the_name_upper_cased) {
    reset_memory_host();
    EXPECT_EQ(run_with({"vorsande", "c:\\my\\quotes.txt\xe4", "second", "third"}),
              exit_cannot_open);
    EXPECT_EQ(memory_host.output,
              "VORSANDE: Couldn't open \"C:\\MY\\QUOTES.TXT\xe4\" for input.\n\n");
    EXPECT_EQ(memory_host.diagnostics, "");
    EXPECT_EQ(memory_host.open_files, 0);
}

// In Shift-JIS 83 62 is one letter, whose second byte is the b of ASCII.
TEST(quote_printer, message_leaves_the_second_byte_of_a_double_byte_character_alone) {
    reset_memory_host();
    memory_host.double_byte_lead = '\x83';
    EXPECT_EQ(run_with({"vorsande", "\x83\x62quotes\x83"}), exit_cannot_open);
    EXPECT_EQ(memory_host.output, "VORSANDE: Couldn't open \"\x83\x62QUOTES\x83\" for input.\n\n");
}

TEST(quote_printer, argument_is_opened_upper_cased_only_where_names_are_upper_case) {
    for (bool upper_case : {false, true}) {
        reset_memory_host();
        memory_host.names_are_upper_case = upper_case;
        memory_host.file = "A\n";
        EXPECT_EQ(run_with({"vorsande", "quotes.kvt"}),
                  upper_case ? exit_printed : exit_cannot_open)
            << upper_case;
        EXPECT_EQ(memory_host.output,
                  upper_case ? "\nA\n" : "VORSANDE: Couldn't open \"QUOTES.KVT\" for input.\n\n");
    }
}

TEST(quote_printer, without_an_argument_the_default_name_is_shown_as_it_stands) {
    reset_memory_host();
    memory_host.file_name = "another";
    EXPECT_EQ(run_with({"vorsande"}), exit_cannot_open);
    EXPECT_EQ(memory_host.output,
              "VORSANDE: Couldn't open \"" + memory_host.default_file_name + "\" for input.\n\n");
}

TEST(quote_printer, long_names_are_used_and_shown_whole) {
    reset_memory_host();
    std::string name(5000, 'n');
    memory_host.file_name = name;
    memory_host.file = "A\n";
    EXPECT_EQ(run_with({"vorsande", name}), exit_printed);
    EXPECT_EQ(memory_host.output, "\nA\n");
    EXPECT_EQ(run_with({"vorsande", name + "x"}), exit_cannot_open);
    EXPECT_EQ(memory_host.output, "\nA\nVORSANDE: Couldn't open \"" + std::string(5000, 'N') + "X" +
                                      "\" for input.\n\n");
}

TEST(quote_printer, further_arguments_change_nothing) {
    run_on(three_quotes, 2, 3);
    std::string alone = memory_host.output;
    reset_memory_host();
    memory_host.file = three_quotes;
    memory_host.clock = clock_choosing(2, 3);
    EXPECT_EQ(run_with({"vorsande", "QUOTES.KVT", "other", "third"}), exit_printed);
    EXPECT_EQ(memory_host.output, alone);
}

TEST(quote_printer, failures_after_opening_give_status_255) {
    struct failure_case {
        const char* name;
        std::size_t read_error_at;
        int failing_read;
        bool close_fails;
        std::size_t output_limit;
        quote_number wanted; // of the quotes counted
        quote_number quote_total;
        std::string expected_output;
        std::string expected_diagnostics;
    };
    const std::string read_error = "vorsande: error reading the quotes file\n";
    for (const failure_case& each : std::vector<failure_case>{
             {"read error", three_quotes.size(), 0, false, never, 1, 3, "\nA1\n", read_error},
             // The count ends at the failure, after one separator line of the read before it,
             // and the second pass, whose reads succeed, prints quote 2 of those 2, as far as
             // the count read it where the run guards against changes.
             {"read fails once while counting", never, 2, false, never, 2, 2,
              guards_against_changes ? "\nB\n" : "\nB1\nB2\n", read_error},
             {"close fails", never, 0, true, never, 1, 3, "\nA1\n",
              "vorsande: error closing the quotes file\n"},
             {"output fails", never, 0, false, 2, 1, 3, "",
              "vorsande: error writing standard output\n"},
         }) {
        reset_memory_host();
        memory_host.file = three_quotes;
        memory_host.read_size = 8;
        memory_host.clock = clock_choosing(each.wanted, each.quote_total);
        memory_host.read_error_at = each.read_error_at;
        memory_host.failing_read = each.failing_read;
        memory_host.close_fails = each.close_fails;
        memory_host.output_limit = each.output_limit;
        EXPECT_EQ(run_with({"vorsande", "QUOTES.KVT"}), exit_failed) << each.name;
        EXPECT_EQ(memory_host.output, each.expected_output) << each.name;
        EXPECT_EQ(memory_host.diagnostics, each.expected_diagnostics) << each.name;
        EXPECT_EQ(memory_host.open_files, 0) << each.name;
    }
}

// No read is made past the Ctrl-Z that ends the data, whatever the file holds after it: here
// every read past it fails, and a run that made one would fail with it. Each quote is chosen
// in turn, with reads of many sizes, so that the Ctrl-Z falls at every place of a read and
// of read_line's window.
TEST(quote_printer, nothing_past_a_ctrl_z_is_read) {
    const std::string file = "A\n~\nB\n\x1A"
                             "junk\n~\nC\n";
    const std::size_t after_ctrl_z = file.find('\x1A') + 1;
    for (std::size_t read_size : {1, 2, 3, 5, 8, 64, 0}) {
        for (quote_number wanted : {1, 2}) {
            reset_memory_host();
            memory_host.file = file;
            memory_host.read_size = read_size;
            memory_host.read_error_at = after_ctrl_z;
            memory_host.clock = clock_choosing(wanted, 2);
            std::string name =
                "quote " + std::to_string(wanted) + ", reads of " + std::to_string(read_size);
            EXPECT_EQ(run_with({"vorsande", "QUOTES.KVT"}), exit_printed) << name;
            EXPECT_EQ(memory_host.output, wanted == 1 ? "\nA\n" : "\nB\n") << name;
            EXPECT_EQ(memory_host.diagnostics, "") << name;
        }
    }
}

// vorsande f >> f: nothing is read, and nothing is written to the file, not even a message.
TEST(quote_printer, standard_output_that_is_the_quotes_file_is_refused_before_reading) {
    reset_memory_host();
    memory_host.file = three_quotes;
    memory_host.output_is_quote_file = true;
    EXPECT_EQ(run_with({"vorsande", "QUOTES.KVT"}), exit_cannot_open);
    EXPECT_EQ(memory_host.output, "");
    EXPECT_EQ(memory_host.diagnostics, "vorsande: standard output is the quotes file\n");
    EXPECT_EQ(memory_host.bytes_read, 0U);
    EXPECT_EQ(memory_host.open_files, 0);
}

TEST(quote_printer, stops_printing_once_output_has_failed) {
    reset_memory_host();
    std::string line(200, 'w');
    for (int count = 0; count < 10000; ++count) {
        memory_host.file += line + "\r\n";
    }
    memory_host.output_limit = 0;
    EXPECT_EQ(run_with({"vorsande", "QUOTES.KVT"}), exit_failed);
    EXPECT_LT(memory_host.bytes_read, memory_host.file.size() + 200000);
}

// With more quotes than one draw covers, the whole clock reading seeds two draws; the
// numbers show which quote was chosen. From the state 9ABCDEF0 the generator draws 30711 and
// 11676 (each state * 214013 + 2531011 mod 2^32, bits 16 to 30), which make
// 30711 * 32768 + 11676 = 1006349724, and 1006349724 mod 70000 + 1 = 29725.
TEST(quote_printer, counts_beyond_sixteen_bits) {
    reset_memory_host();
    constexpr quote_number quote_total = 70000;
    for (quote_number number = 1; number <= quote_total; ++number) {
        memory_host.file += std::to_string(number) + (number < quote_total ? "\n~\n" : "\n");
    }
    memory_host.clock = 0x9ABCDEF0;
    constexpr quote_number wanted = 29725;
    EXPECT_EQ(run_with({"vorsande", "QUOTES.KVT"}), exit_printed);
    EXPECT_EQ(last_chosen_quote(), wanted);
    EXPECT_EQ(memory_host.output, "\n" + std::to_string(wanted) + "\n");
}

} // namespace
