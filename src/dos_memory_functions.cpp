// dos_memory_functions.cpp: the memory functions of the C library, for VORSANDE.COM, which has
// no C library: those that the core calls, and those that gcc calls even in freestanding code.
// Built with -fno-tree-loop-distribute-patterns, so that their loops stay loops instead of
// becoming calls to themselves.
//
// memchr, memcpy and memmove run on the 386's string instructions, which take their operands
// in fixed registers: the constraints put them there, whatever the calling convention. Two
// things hold for every one of them, and each relies on both:
// - ES is DS. movs reads through DS:SI but writes through ES:DI, and scasb reads through
//   ES:DI; a .COM has every segment register on its one segment, and nothing changes them.
// - The direction flag is clear, so that they step upwards: the start-up code clears it and
//   the calling convention keeps it clear between functions. memmove sets it only for its
//   downward copy and clears it again before it returns.
// In real mode they count in CX and address with SI and DI, whose upper halves stay zero:
// every count and every address fits in 16 bits in the one segment.
#include <cstddef>

extern "C" {

// Four bytes a move, then the one to three left over.
void* memcpy(void* to, const void* from, std::size_t count) {
    void* target = to;
    std::size_t words = count / 4;
    asm volatile("rep movsl\n\t"
                 "mov %3, %%ecx\n\t"
                 "rep movsb"
                 : "+D"(target), "+S"(from), "+c"(words)
                 : "r"(count % 4)
                 : "memory");
    return to;
}

// Upwards a move that goes down (which memcpy's order makes safe), downwards one that goes up.
void* memmove(void* to, const void* from, std::size_t count) {
    if (to <= from) {
        return memcpy(to, from, count);
    }
    auto* target_last = static_cast<unsigned char*>(to) + count - 1;
    const auto* source_last = static_cast<const unsigned char*>(from) + count - 1;
    asm volatile("std\n\t"
                 "rep movsb\n\t"
                 "cld"
                 : "+D"(target_last), "+S"(source_last), "+c"(count)
                 :
                 : "memory");
    return to;
}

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
        if (*a != *b) {
            return *a < *b ? -1 : 1;
        }
    }
    return 0;
}

// repne scasb stops just past the first byte equal to AL, or past the last byte: that byte
// tells which.
void* memchr(const void* bytes, int value, std::size_t count) {
    if (count == 0) {
        return nullptr;
    }
    const auto* after = static_cast<const unsigned char*>(bytes);
    asm("repne scasb" : "+D"(after), "+c"(count) : "a"(value) : "cc", "memory");
    const unsigned char* last = after - 1;
    return *last == static_cast<unsigned char>(value) ? const_cast<unsigned char*>(last) : nullptr;
}
}
