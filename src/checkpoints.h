// checkpoints.h: where the counting pass saw separator lines begin, so that the second pass
// can start near the chosen quote instead of at the start of the file.
#pragma once

#include "host.h"
#include "random_choice.h"

#include <cstddef>
#include <cstdint>

// A separator line that the counting pass went by: its number, 1 for the file's first, and
// the offset in the file of its first byte, where a piece begins.
struct checkpoint {
    quote_number separator;
    file_offset offset;
};

// The table keeps its checkpoints a spacing of bytes apart, or a little more: each is the
// first separator line that begins a spacing or more past the last one. When the table is
// full, every other one goes and the spacing doubles. So once it has filled, whatever the
// size of the file, the table holds between half and all of its entries, and no quote lies
// much more than twice the file's size over the capacity past the last checkpoint before
// it. A host may have none (checkpoint_capacity is 0): its second pass starts at the file's
// start.
// Thinning a table of one would keep that one.
static_assert(checkpoint_capacity != 1, "a table of checkpoints holds none or two or more");

struct checkpoint_table_state {
    checkpoint entries[checkpoint_capacity > 0 ? checkpoint_capacity : 1];
    std::size_t count;
    unsigned doublings; // the spacing is first_checkpoint_spacing times 2 to this power
};
extern checkpoint_table_state checkpoints;
void reset_checkpoints();

// A page: small, so that a short file has checkpoints too, and large against the rest of
// the quote in which a spacing ends, which thinning adds up. The fuzzer makes it smaller, to
// reach checkpoints with short inputs.
#ifndef FIRST_CHECKPOINT_SPACING
#define FIRST_CHECKPOINT_SPACING 4096
#endif
constexpr file_offset first_checkpoint_spacing = FIRST_CHECKPOINT_SPACING;

// Where a separator line begins far enough from the last checkpoint, or from the file's
// start, to be the next one: the first at or after this offset.
file_offset next_checkpoint_offset();
void record_checkpoint(quote_number separator, file_offset offset);
// The last checkpoint whose separator line is the wanted one or comes before it; none when
// the table has none so early.
const checkpoint* checkpoint_at_or_before(quote_number separator);
