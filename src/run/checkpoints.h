// checkpoints.h: where the counting pass saw separator lines begin, so that the second pass
// can start near the chosen quote instead of at the start of the file.
#pragma once

#include "types_and_limits.h"

#include <cstddef>

// A separator line that the counting pass went by: its number, 1 for the file's first, the
// offset in the file of its first byte, where a piece begins, and the byte before that one,
// by which the second pass proves that the file still has the line there.
struct checkpoint {
    quote_number separator;
    file_offset offset;
    unsigned char byte_before;
};

// The table keeps its checkpoints about a spacing of bytes apart: each one is the first
// separator line that begins a spacing or more after the one before it. The spacing starts
// at first_checkpoint_spacing. When the table is full, every other entry goes and the
// spacing doubles, so the gaps stay even: a table that has filled once holds between half
// and all of its entries, whatever the size of the file, and no quote begins much more than
// two capacities' share of the file (2 / checkpoint_capacity of its bytes) after the last
// checkpoint before it.
//
// A host may keep none (checkpoint_capacity is 0); its second pass starts at the file's start.
void reset_checkpoints();

// Where the next checkpoint falls due: the first separator line that begins at or after this
// offset becomes it.
file_offset next_checkpoint_offset();
void record_checkpoint(const checkpoint& seen);
// The last checkpoint whose separator line is the given one or comes before it: false when
// the table holds none so early.
bool checkpoint_at_or_before(quote_number separator, checkpoint& found);

// What the table holds, for the tests: its entries in file order, and how often its spacing
// has doubled.
std::size_t checkpoint_count();
checkpoint checkpoint_entry(std::size_t index);
unsigned checkpoint_doublings();
