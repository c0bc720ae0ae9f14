// host_dos.cpp: the host layer for MS-DOS, through INT 21h, and the program's start.
#include "host.h"
#include "run/quote_printer.h"

const char host_line_end[] = "\r\n";

namespace {

constexpr std::uint16_t standard_output = 1;
constexpr std::uint16_t standard_error = 2;
constexpr std::uint16_t device_bit = 0x80; // in the device information of AX = 4400h
constexpr std::size_t longest_command_tail = 127;

struct dos_host_state {
    std::uint16_t quote_file; // the handle of the quotes file
};
dos_host_state host;

// One DOS service call: AX and DX go in and come back, BX and CX go in and may come back
// changed (the version and the time of day services answer in them). The result is whether
// DOS set the carry flag, its sign of failure, handed over as the flag itself so that a call
// whose failure does not matter costs nothing for it.
bool dos_call(std::uint16_t& ax, std::uint16_t bx, std::uint16_t cx, std::uint16_t& dx) {
    bool failed = false;
    asm volatile("int $0x21"
                 : "+a"(ax), "+d"(dx), "+b"(bx), "+c"(cx), "=@ccc"(failed)
                 :
                 : "memory");
    return failed;
}

bool dos_succeeds(std::uint16_t ax, std::uint16_t bx) {
    std::uint16_t dx = 0;
    return !dos_call(ax, bx, 0, dx);
}

std::uint16_t dos_answer(std::uint16_t ax) {
    std::uint16_t dx = 0;
    dos_call(ax, 0, 0, dx);
    return ax;
}

// Code, data and stack share one segment, so an offset in it is all DOS needs of a pointer.
std::uint16_t segment_offset_of(const void* pointer) {
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

bool write_handle(std::uint16_t handle, const char* bytes, std::size_t count) {
    std::uint16_t ax = 0x4000;
    std::uint16_t dx = segment_offset_of(bytes);
    return !dos_call(ax, handle, static_cast<std::uint16_t>(count), dx) && ax == count;
}

std::size_t length_of(const char* text) {
    std::size_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}

bool is_blank(char byte) {
    return byte == ' ' || byte == '\t';
}

} // namespace

const char* host_default_quotes_file() {
    return "C:\\QUOTES.KVT";
}

// Names are bytes here, of no known code page.
bool host_opens_double_byte_character(char /*byte*/) {
    return false;
}

bool host_names_are_upper_case() {
    return true;
}

// Reading CON would wait for the keyboard and NUL never ends: a name that opens a device
// is refused like a file that does not open. A directory does not open at all.
bool host_open_quote_file(const char* name) {
    std::uint16_t ax = 0x3D00;
    std::uint16_t dx = segment_offset_of(name);
    if (dos_call(ax, 0, 0, dx)) {
        return false;
    }
    host.quote_file = ax;
    ax = 0x4400;
    if (dos_call(ax, host.quote_file, 0, dx) || (dx & device_bit) != 0) {
        host_close_quote_file();
        return false;
    }
    return true;
}

std::ptrdiff_t host_read_quote_file(unsigned char* into, std::size_t count) {
    std::uint16_t ax = 0x3F00;
    std::uint16_t dx = segment_offset_of(into);
    return dos_call(ax, host.quote_file, static_cast<std::uint16_t>(count), dx) ? -1 : ax;
}

// CX:DX is the offset from the start of the file.
bool host_seek_quote_file(file_offset offset) {
    std::uint16_t ax = 0x4200;
    auto dx = static_cast<std::uint16_t>(offset);
    auto cx = static_cast<std::uint16_t>(offset >> 16);
    return !dos_call(ax, host.quote_file, cx, dx);
}

// DOS keeps a file's time to two seconds only, and a DOS run guards against no change
// (types_and_limits.h): the answer of a host that cannot tell.
bool host_quote_file_unchanged() {
    return true;
}

// Nor does it bound its count by the file's size: it would cost a seek to the end and back.
file_offset host_quote_file_size() {
    return ~file_offset{0};
}

bool host_close_quote_file() {
    return dos_succeeds(0x3E00, host.quote_file);
}

// A full disk takes fewer bytes than were given, without the carry flag.
bool host_write_output(const char* bytes, std::size_t count) {
    return write_handle(standard_output, bytes, count);
}

// DOS tells of a handle only its drive, not which file it writes to: finding out would take
// walking its internal tables, which is not worth VORSANDE.COM's bytes.
bool host_output_is_quote_file() {
    return false;
}

void host_write_diagnostic(const char* text) {
    write_handle(standard_error, text, length_of(text));
    write_handle(standard_error, host_line_end, length_of(host_line_end));
}

// DOS has no clock of calendar time that the program reads: its time of day makes the
// process identifier instead.
bool host_clock(std::uint32_t& /*hundredths*/) {
    return false;
}

// DOS 4 has a process-identifier service, which declines with AL = 0. Everywhere else the
// identifier is the time of day, the seconds (DH, 0 to 59) times 256 plus the hundredths
// (DL, 0 to 99), which is all that the clock service tells.
std::uint16_t host_process_id() {
    if ((dos_answer(0x3000) & 0xFF) == 4) {
        std::uint16_t ax = dos_answer(0x8700);
        if ((ax & 0xFF) != 0) {
            return ax;
        }
    }
    std::uint16_t ax = 0x2C00;
    std::uint16_t dx = 0;
    dos_call(ax, 0, 0, dx);
    return dx;
}

// The command tail of the program segment prefix: a count, then what was typed after the
// program's name, blanks and case as typed, ended by a carriage return.
extern "C" unsigned char command_tail[longest_command_tail + 1];

namespace {

char program_name[] = "VORSANDE";
char argument[longest_command_tail + 1];

// The first blank-separated word of the command tail is the one argument the program reads.
int take_arguments(char** arguments) {
    std::size_t count =
        command_tail[0] < longest_command_tail ? command_tail[0] : longest_command_tail;
    const char* typed = reinterpret_cast<const char*>(command_tail + 1);
    std::size_t at = 0;
    while (at < count && is_blank(typed[at])) {
        ++at;
    }
    std::size_t length = 0;
    while (at < count && !is_blank(typed[at]) && typed[at] != '\r') {
        argument[length++] = typed[at++];
    }
    argument[length] = '\0';
    arguments[0] = program_name;
    arguments[1] = length > 0 ? argument : nullptr;
    arguments[2] = nullptr;
    return length > 0 ? 2 : 1;
}

} // namespace

// Called from dos_start, which the compiler does not see as a caller.
extern "C" __attribute__((externally_visible)) int dos_main() {
    char* arguments[3];
    int argument_count = take_arguments(arguments);
    return run_quote_printer(argument_count, arguments);
}

// DOS starts a .COM at its first byte with every segment register on the program's one
// segment. The code that gcc makes runs on a 386 or later only: on an 8086 or a 286 the
// first of its instructions would run as garbage and hang the machine. So the start is
// 8086 code (.code16, not gcc's .code16gcc) up to cpu_is_386, and CI disassembles it so:
// FLAGS bits 12 to 15 stay set on an 8086 and clear on a 286 in real mode, and can be
// changed on a 386. On an older processor the program says so on the error stream and
// ends with status 2.
//
// DOS neither clears .bss nor the upper half of ESP, which the 32-bit addressing of this
// code relies on; the exit status goes back in AL. dos_main takes no arguments, so the call
// is the same under the build's register calling convention (-mregparm=3).
asm(".section .dos_start, \"ax\"\n"
    ".globl dos_start\n"
    ".code16\n"
    "dos_start:\n"
    "    pushf\n"
    "    pop %ax\n"
    "    mov %ax, %cx\n"
    "    and $0x0fff, %ax\n"
    "    push %ax\n"
    "    popf\n"
    "    pushf\n"
    "    pop %ax\n"
    "    and $0xf000, %ax\n"
    "    cmp $0xf000, %ax\n"
    "    je needs_386\n"
    "    mov %cx, %ax\n"
    "    or $0xf000, %ax\n"
    "    push %ax\n"
    "    popf\n"
    "    pushf\n"
    "    pop %ax\n"
    "    push %cx\n"
    "    popf\n"
    "    test $0xf000, %ax\n"
    "    jnz cpu_is_386\n"
    "needs_386:\n"
    "    mov $0x4000, %ax\n"
    "    mov $2, %bx\n"
    "    mov $needs_386_message_length, %cx\n"
    "    mov $needs_386_message, %dx\n"
    "    int $0x21\n"
    "    mov $0x4c02, %ax\n"
    "    int $0x21\n"
    ".pushsection .rodata\n"
    "needs_386_message:\n"
    "    .ascii \"VORSANDE: needs a 386 or later.\\r\\n\"\n"
    "    .equ needs_386_message_length, . - needs_386_message\n"
    ".popsection\n"
    "cpu_is_386:\n"
    ".code16gcc\n"
    "    movzwl %sp, %esp\n"
    "    cld\n"
    "    mov $bss_start, %di\n"
    "    mov $bss_end, %cx\n"
    "    sub %di, %cx\n"
    "    xor %al, %al\n"
    "    rep stosb\n"
    "    calll dos_main\n"
    "    mov $0x4c, %ah\n"
    "    int $0x21\n"
    ".previous\n");
