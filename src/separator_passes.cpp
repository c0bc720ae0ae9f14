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
// run would count it again (quote_printer.cpp).
#include "separator_passes.h"

#include "checkpoints.h"
#include "host.h"
#include "line_reader.h"
#include "separator_scan.h"
#include "text_stream.h"

namespace {

constexpr quote_number every_separator = ~quote_number{0}; // more than any file holds

// A read that a scan is to take is ended at a Ctrl-Z by the stream first, unless the scan
// looks for one on its way.
void end_data_for_scan() {
    if (!scan_meets_end_marks()) {
        end_data_at_first_end_mark();
    }
}

bool next_stretch_to_scan() {
    if (!next_stretch()) {
        return false;
    }
    end_data_for_scan();
    return true;
}

// Scans from the stream's `next` to `to`, and ends the stream's data where the scan met a
// Ctrl-Z, as only a scan that looks for one can.
bool scan_stretch(separator_search& search, const unsigned char* to) {
    search.end_mark = nullptr;
    bool found = scan_separators(search, text_stream.next, to);
    if (scan_meets_end_marks() && search.end_mark != nullptr) {
        end_data_at(search.end_mark);
    }
    return found;
}

// Counts off up to `wanted` separator lines from the stream's `next` on. The last one is
// found where it begins and then read with read_line, so that one piece of code cuts lines;
// read_line leaves the stream at a piece start.
quote_number skip_separator_lines(quote_number wanted) {
    separator_search search{wanted, 0, nullptr, nullptr};
    while (search.wanted > 0) {
        if (scan_stretch(search, text_stream.end)) {
            text_stream.next = search.found_at;
            read_line();
            break;
        }
        if (!next_stretch_to_scan()) {
            line_reader.line_buffer[0] = '\0';
            break;
        }
    }
    return wanted - search.wanted;
}

// How many bytes from the stream's `next` on lie before the next checkpoint falls due: 0 once
// it is due.
file_offset bytes_until_checkpoint_due() {
    file_offset here = offset_of(text_stream.next);
    file_offset due = next_checkpoint_offset();
    return here < due ? due - here : 0;
}

// Counts the separator lines from the stream's `next` on, up to where the next checkpoint
// falls due, or to the end of the stretch. From where one is due, it looks for the next
// separator line alone; that line becomes the checkpoint. The count then goes on just past
// the line's mark, inside the piece that the mark begins.
void count_towards_checkpoint(separator_search& search, quote_number& counted) {
    file_offset until_due = bytes_until_checkpoint_due();
    auto left = static_cast<file_offset>(text_stream.end - text_stream.next);
    const unsigned char* stop =
        until_due > 0 && until_due < left ? text_stream.next + until_due : text_stream.end;
    search.wanted = until_due == 0 ? 1 : every_separator;
    quote_number wanted = search.wanted;
    bool found = scan_stretch(search, stop);
    counted += wanted - search.wanted;
    // A scan that met a Ctrl-Z before `stop` has ended the data there, at `end`.
    const unsigned char* scanned_to = stop < text_stream.end ? stop : text_stream.end;
    text_stream.next = found ? search.found_at + 1 : scanned_to;
    if (found) {
        record_checkpoint(counted, offset_of(search.found_at), search.found_at[-1]);
        search.piece_start = -1;
    }
}

quote_number count_with_checkpoints() {
    reset_checkpoints();
    quote_number counted = 0;
    separator_search search{0, 0, nullptr, nullptr};
    do {
        while (text_stream.next < text_stream.end) {
            count_towards_checkpoint(search, counted);
        }
    } while (next_stretch_to_scan());
    line_reader.line_buffer[0] = '\0';
    return counted;
}

// A checkpoint is a separator line's first byte, where a piece begins, as at the file's start.
// The byte before it tells whether a piece still begins there: a line feed, or the character
// that ends the piece before in a long line. The read that brought both is the skip's first.
bool go_to_checkpoint(const checkpoint& nearest) {
    bool found = seek_stream_to_separator(nearest.offset, nearest.byte_before);
    end_data_for_scan();
    return found;
}

} // namespace

quote_number count_separator_lines() {
    lift_limit();
    quote_number counted =
        checkpoint_capacity > 0 ? count_with_checkpoints() : skip_separator_lines(every_separator);
    limit_to_data_end();
    return counted;
}

// The host is asked last, so that it also sees a change made while the skip read: one made
// at the seek to the file's start, where there is no checkpoint to prove, among them.
bool go_past_separator_line(quote_number separator) {
    const checkpoint* nearest =
        checkpoint_capacity > 0 ? checkpoint_at_or_before(separator) : nullptr;
    quote_number behind = 0;
    bool as_counted = true;
    if (nearest != nullptr) {
        as_counted = go_to_checkpoint(*nearest);
        behind = nearest->separator - 1;
    } else {
        rewind_quote_file();
    }
    as_counted = as_counted && behind + skip_separator_lines(separator - behind) == separator;
    bool shrunk = guards_against_changes && text_stream.ended_short;
    return host_quote_file_unchanged() && as_counted && !shrunk;
}
