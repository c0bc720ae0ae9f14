// checkpoints.cpp: the table of checkpoints, spaced by bytes, thinned when it fills.
#include "run/checkpoints.h"

namespace {

struct checkpoint_table_state {
    checkpoint entries[checkpoint_capacity > 0 ? checkpoint_capacity : 1];
    std::size_t count;
    unsigned doublings; // the spacing is first_checkpoint_spacing times 2 to this power
};
checkpoint_table_state checkpoints;

file_offset spacing() {
    return first_checkpoint_spacing << checkpoints.doublings;
}

// Keeps the first entry and every other one after it.
void thin_out() {
    for (std::size_t kept = 1; 2 * kept < checkpoints.count; ++kept) {
        checkpoints.entries[kept] = checkpoints.entries[2 * kept];
    }
    checkpoints.count = (checkpoints.count + 1) / 2;
    ++checkpoints.doublings;
}

} // namespace

void reset_checkpoints() {
    checkpoints = checkpoint_table_state{};
}

file_offset next_checkpoint_offset() {
    file_offset last =
        checkpoints.count > 0 ? checkpoints.entries[checkpoints.count - 1].offset : 0;
    return last + spacing();
}

// A checkpoint that was due before the thinning is due after it: it lay a spacing past the
// last entry, which lay a spacing past the one before, the new last.
void record_checkpoint(const checkpoint& seen) {
    if (checkpoints.count == checkpoint_capacity) {
        thin_out();
    }
    checkpoints.entries[checkpoints.count++] = seen;
}

// The entries are in file order, so a binary search finds the last that is not too far.
bool checkpoint_at_or_before(quote_number separator, checkpoint& found) {
    std::size_t low = 0;
    std::size_t high = checkpoints.count;
    while (low < high) {
        std::size_t middle = low + (high - low) / 2;
        if (checkpoints.entries[middle].separator <= separator) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    if (low == 0) {
        return false;
    }
    found = checkpoints.entries[low - 1];
    return true;
}

std::size_t checkpoint_count() {
    return checkpoints.count;
}

checkpoint checkpoint_entry(std::size_t index) {
    return checkpoints.entries[index];
}

unsigned checkpoint_doublings() {
    return checkpoints.doublings;
}
