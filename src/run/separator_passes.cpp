// separator_passes.cpp: the counting pass and its checkpoints, and the skip to a separator
// line from the nearest checkpoint.
//
// A worked example. The file of 11 bytes
//
//     offset   0   1   2   3   4   5   6   7   8   9  10
//     byte     A  \r  \n   ~  \r  \n   B  \n   ~  \n   C
//
// holds the lines "A", "~", "B", "~" and "C". Lines begin at offset 0 and after each line
// feed: at 0, 3, 6, 8 and 10. Those at 3 and 8 begin with the mark, so the file has two
// separator lines and three quotes.
//
// The counting pass gets all 11 bytes in one read and hands them to the scan, which finds the
// line starts without cutting lines and counts the two that hold the mark. Checkpoints fall
// due every 4 KiB or more, so a file this short keeps none.
//
// Say the draw chooses quote 3. The run asks to go just past separator line 2. No checkpoint
// lies at or before it, so the skip starts at the file's start; the scan counts off separator
// line 1 at offset 3 and finds separator line 2 at offset 8. read_line reads that line, "~",
// and the stream stands at offset 10, where the quote begins. The run reads "C", prints it,
// meets the end of the data and ends.
//
// In a larger file the count would have kept, say, a checkpoint at separator line 900 and
// offset 4100, with the line feed before it at 4099. A skip to just past separator line 1000
// seeks to offset 4099, finds the line feed and the mark there still, knows that 899
// separator lines lie behind, and counts off 101 more from there. Had the file changed, the
// run would count it again (run/quote_printer.cpp).
#include "run/separator_passes.h"

#include "change_guards.h"
#include "host.h"
#include "run/checkpoints.h"
#include "scan/separator_scan.h"
#include "text/line_reader.h"
#include "text/text_stream.h"

namespace {

constexpr quote_number every_separator = ~quote_number{0}; // more than any file holds

// Scans the bytes that the stream has not given yet, up to `to`, and ends the stream's data
// where the scan met a Ctrl-Z.
bool scan_stretch(separator_search& search, const unsigned char* to) {
    search.ctrl_z = nullptr;
    bool found = scan_separators(search, untaken_stretch().from, to);
    if (search.ctrl_z != nullptr) {
        end_data_at(search.ctrl_z);
    }
    return found;
}

// Counts off up to `wanted` separator lines from the stream's next byte on. The last one is
// found where it begins and then read with read_line, so that one piece of code cuts lines;
// read_line leaves the stream at a piece start.
quote_number skip_separator_lines(quote_number wanted) {
    separator_search search{wanted, 0, nullptr, nullptr};
    while (search.wanted > 0) {
        if (scan_stretch(search, untaken_stretch().to)) {
            take_bytes_to(search.found_at);
            read_line();
            break;
        }
        if (!next_stretch()) {
            clear_line();
            break;
        }
    }
    return wanted - search.wanted;
}

// How many bytes from `next` on lie before the next checkpoint falls due: 0 once it is due.
// They are bytes of the file, and the count takes them as bytes of the stream, which in a file
// of UTF-16 they are not: there a checkpoint falls due up to twice as far on as its spacing
// says (in ASCII), or somewhat sooner (in characters of three bytes of UTF-8), which moves
// where it lies and not what it proves.
file_offset bytes_until_checkpoint_due(const unsigned char* next) {
    file_offset here = offset_of(next);
    file_offset due = next_checkpoint_offset();
    return here < due ? due - here : 0;
}

// Counts the separator lines from the stream's next byte on, up to where the next checkpoint
// falls due, or to the end of the stretch. From where one is due, it looks for the next
// separator line alone; that line becomes the checkpoint. The count then goes on just past
// the line's mark, inside the piece that the mark begins.
void count_towards_checkpoint(separator_search& search, quote_number& counted) {
    stream_bytes untaken = untaken_stretch();
    file_offset until_due = bytes_until_checkpoint_due(untaken.from);
    auto left = static_cast<file_offset>(untaken.to - untaken.from);
    const unsigned char* stop =
        until_due > 0 && until_due < left ? untaken.from + until_due : untaken.to;
    search.wanted = until_due == 0 ? 1 : every_separator;
    quote_number wanted = search.wanted;
    bool found = scan_stretch(search, stop);
    counted += wanted - search.wanted;
    if (found) {
        record_checkpoint({counted, offset_of(search.found_at), search.found_at[-1]});
        take_bytes_to(search.found_at + 1);
        search.piece_start = -1;
        return;
    }
    // A scan that met a Ctrl-Z before `stop` has ended the data there.
    const unsigned char* end = untaken_stretch().to;
    take_bytes_to(stop < end ? stop : end);
}

quote_number count_with_checkpoints() {
    reset_checkpoints();
    quote_number counted = 0;
    separator_search search{0, 0, nullptr, nullptr};
    do {
        for (stream_bytes left = untaken_stretch(); left.from < left.to; left = untaken_stretch()) {
            count_towards_checkpoint(search, counted);
        }
    } while (next_stretch());
    clear_line();
    return counted;
}

// Where the way to separator line `separator` starts: at the last checkpoint at or before it,
// or else at the file's start; `behind` is how many separator lines lie before that place.
// False where the checkpoint no longer holds its separator line. A checkpoint is a separator
// line's first byte, where a piece begins, as at the file's start; the byte before it tells
// whether a piece still begins there: a line feed, or the character that ends the piece before
// in a long line. The read that brought both is the skip's first.
bool start_near(quote_number separator, quote_number& behind) {
    checkpoint nearest{};
    if (checkpoint_capacity > 0 && checkpoint_at_or_before(separator, nearest)) {
        behind = nearest.separator - 1;
        return seek_stream_to_separator(nearest.offset, nearest.byte_before);
    }
    behind = 0;
    rewind_quote_file();
    return true;
}

} // namespace

quote_number count_separator_lines() {
    limit_reads_to(host_quote_file_size());
    quote_number counted =
        checkpoint_capacity > 0 ? count_with_checkpoints() : skip_separator_lines(every_separator);
    limit_to_data_end();
    return counted;
}

// The host looks after the seek, so that a change made before it, at the seek among them, is
// the count's to read, and only one made after it a change to what the count read. The first
// count has the look of the opening.
void rewind_to_count_again() {
    rewind_quote_file();
    host_quote_file_unchanged();
}

// A count that found the file's end moved has counted a changed file, and the way is not
// taken. The host is asked last, and always, so that it also sees a change made while the
// skip read: one made at the seek to the file's start, where there is no checkpoint to prove,
// among them.
pass_outcome go_past_separator_line(quote_number separator) {
    quote_number behind = 0;
    bool as_counted = !stream_end_moved() && start_near(separator, behind) &&
                      behind + skip_separator_lines(separator - behind) == separator;
    if (host_quote_file_unchanged() && as_counted && !stream_end_moved()) {
        return pass_outcome::as_counted;
    }
    return stream_read_failed() ? pass_outcome::read_failed : pass_outcome::changed;
}

// Only the file's size is looked at: any other change made as the quote was printed is not
// looked for.
void look_at_file_after_printing() {
    if (guards_against_changes) {
        host_quote_file_unchanged();
        note_file_size(host_quote_file_size());
    }
}

bool quote_read_whole() {
    return !stream_read_failed() && !stream_end_moved();
}
