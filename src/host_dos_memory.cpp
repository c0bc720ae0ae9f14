// host_dos_memory.cpp: the memory functions that gcc calls even in freestanding code.
// Built with -fno-tree-loop-distribute-patterns, so that their loops stay loops instead of
// becoming calls to themselves.
#include <cstddef>

extern "C" {

// Copies upwards from the lowest byte; memmove relies on this order when the target overlaps the
// source from below.
void* memcpy(void* to, const void* from, std::size_t count) {
    auto* target = static_cast<unsigned char*>(to);
    const auto* source = static_cast<const unsigned char*>(from);
    while (count-- > 0) {
        *target++ = *source++;
    }
    return to;
}

void* memmove(void* to, const void* from, std::size_t count) {
    auto* target = static_cast<unsigned char*>(to);
    const auto* source = static_cast<const unsigned char*>(from);
    if (target < source) {
        return memcpy(to, from, count);
    }
    // The test lowers count before the body uses it, so a count of 3 copies indices 2, 1, 0. Going
    // downwards reads each source byte before an overlapping higher target overwrites it.
    while (count-- > 0) {
        target[count] = source[count];
    }
    return to;
}

// Only the low byte of value is stored: 0x141 fills with 0x41.
void* memset(void* to, int value, std::size_t count) {
    auto* target = static_cast<unsigned char*>(to);
    while (count-- > 0) {
        *target++ = static_cast<unsigned char>(value);
    }
    return to;
}

int memcmp(const void* left, const void* right, std::size_t count) {
    const auto* a = static_cast<const unsigned char*>(left);
    const auto* b = static_cast<const unsigned char*>(right);
    for (; count > 0; --count, ++a, ++b) {
        // Bytes compare as unsigned, so 0x80 ranks above 0x7F; the first difference decides.
        if (*a != *b) {
            return *a < *b ? -1 : 1;
        }
    }
    return 0;
}

void* memchr(const void* bytes, int value, std::size_t count) {
    const auto* at = static_cast<const unsigned char*>(bytes);
    for (; count > 0; --count, ++at) {
        // The cast lets a negative value match: -1 finds 0xFF.
        if (*at == static_cast<unsigned char>(value)) {
            return const_cast<unsigned char*>(at);
        }
    }
    return nullptr;
}
}
