/* dos-com.ld: lays VORSANDE.COM out as DOS loads it, at offset 0x100 of one segment that
   holds code, data, .bss and the stack. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(dos_start)

stack_size = 0x1000;
command_tail = 0x80; /* in the program segment prefix */

SECTIONS
{
    . = 0x100;
    .text : { KEEP(*(.dos_start)) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    image_end = .;
    .bss (NOLOAD) : { bss_start = .; *(.bss .bss.* COMMON) bss_end = .; }
    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.interp) }
}

/* The budget: CI holds VORSANDE.COM to 2,400 bytes; this is the hard stop a little above. */
ASSERT(image_end - 0x100 <= 2560, "VORSANDE.COM has grown past 2,560 bytes")
ASSERT(bss_end + stack_size <= 0xFFFE, "the segment leaves no room for the stack")
