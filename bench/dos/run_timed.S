# run_timed.S: RUNTIMED.COM, the DOS benchmark's timer. RUNTIMED TICKS PROGRAM [ARGUMENTS]
# sets the BIOS tick count to TICKS and runs PROGRAM (INT 21h AH = 4Bh) while the count stands
# still, so that DOS reports the same time of day (INT 21h AH = 2Ch) all through the run. It
# times the run with the timer chip: while the program runs, the timer interrupt counts into
# a counter of this program's own instead of the BIOS's, and channel 0's down-counter gives the
# part of a tick. Then it prints the time of day DOS reported (SS.HH), the run's time in
# microseconds and the program's exit status, after whatever the program printed.
        .code16
        .section .dos_start, "ax"
        .globl  dos_start
dos_start:
        cld
        mov     $stack_top, %sp
        mov     $kept_paragraphs, %bx   # a .COM owns all memory: give back what it needs not
        mov     $0x4a, %ah
        int     $0x21
        mov     $0x81, %si              # the command tail
        call    skip_blanks
        xor     %ebx, %ebx              # the tick count read so far
next_digit:
        lodsb
        sub     $'0', %al
        cmp     $9, %al
        ja      take_program_name
        movzbl  %al, %eax
        imul    $10, %ebx, %ebx
        add     %eax, %ebx
        jmp     next_digit
take_program_name:
        mov     %ebx, ticks
        dec     %si
        call    skip_blanks
        mov     $program_name, %di
copy_name:
        lodsb
        cmp     $' ', %al
        jbe     name_copied             # a blank or the carriage return
        stosb
        jmp     copy_name
name_copied:
        mov     $0, %al
        stosb
        dec     %si                     # the program's tail: the rest, from the blank on
        mov     $child_tail + 1, %di
        xor     %cx, %cx
copy_tail:
        lodsb
        stosb
        cmp     $'\r', %al
        je      tail_copied
        inc     %cx
        jmp     copy_tail
tail_copied:
        mov     %cl, child_tail
        mov     %cs, %ax
        mov     %ax, exec_tail_segment
        mov     %ax, exec_fcb1_segment
        mov     %ax, exec_fcb2_segment

        # Channel 0 as a rate generator (mode 2) of 65536 counts, the BIOS's rate: its
        # counter then falls by one per count, where the square wave's falls by two.
        cli
        mov     $0x34, %al
        out     %al, $0x43
        xor     %al, %al
        out     %al, $0x40
        out     %al, $0x40
        sti
        mov     $0x3508, %ax            # the BIOS's timer interrupt, kept in ES:BX
        int     $0x21
        mov     %bx, bios_timer
        mov     %es, bios_timer + 2
        push    %cs
        pop     %es
        mov     $0x2508, %ax
        mov     $count_tick, %dx
        int     $0x21
        mov     ticks, %dx              # the BIOS's count, which now stands still
        mov     ticks + 2, %cx
        mov     $0x01, %ah
        int     $0x1a
        mov     $0x2c, %ah
        int     $0x21
        mov     %dx, time_of_day

        call    read_timer
        mov     %eax, started
        mov     %sp, saved_stack
        mov     $0x4b00, %ax
        mov     $program_name, %dx
        mov     $exec_block, %bx
        int     $0x21
        cli                             # DOS 2 keeps no register across the call
        mov     %cs, %bx
        mov     %bx, %ss
        mov     %cs:saved_stack, %sp
        sti
        mov     %bx, %ds
        mov     %bx, %es
        cld
        setc    exec_failed
        mov     %ax, exit_status        # the error code, if it failed
        call    read_timer
        sub     started, %eax
        mov     %eax, elapsed
        push    %ds
        lds     bios_timer, %dx
        mov     $0x2508, %ax
        int     $0x21
        pop     %ds

        cmpb    $0, exec_failed
        jne     report
        mov     $0x4d, %ah              # the program's exit status
        int     $0x21
        xor     %ah, %ah
        mov     %ax, exit_status
report:
        mov     time_of_day, %bx
        movzbl  %bh, %eax
        call    print_two_digits
        mov     $'.', %dl
        call    print_byte
        movzbl  %bl, %eax
        call    print_two_digits
        mov     $' ', %dl
        call    print_byte
        mov     elapsed, %eax           # counts of 1/1193182 s, as microseconds
        mov     $1000000, %ecx
        mul     %ecx
        mov     $1193182, %ecx
        div     %ecx
        call    print_number
        mov     $' ', %dl
        call    print_byte
        cmpb    $0, exec_failed
        je      print_status
        mov     $'E', %dl               # EXEC failed: E and DOS's error code
        call    print_byte
print_status:
        movzwl  exit_status, %eax
        call    print_number
        mov     $'\r', %dl
        call    print_byte
        mov     $'\n', %dl
        call    print_byte
        mov     $0x4c00, %ax
        int     $0x21

# The timer interrupt while the program runs: one more tick, not given to the BIOS.
count_tick:
        incl    %cs:tick_count
        push    %ax
        mov     $0x20, %al              # end of interrupt
        out     %al, $0x20
        pop     %ax
        iret

# EAX = the time in counts: ticks times 65536 and the counts since the last tick. A tick
# whose interrupt is still pending while the counter has just begun again is counted too.
read_timer:
        cli
        xor     %al, %al                # latch channel 0's counter
        out     %al, $0x43
        in      $0x40, %al
        mov     %al, %cl
        in      $0x40, %al
        mov     %al, %ch
        mov     $0x0a, %al              # the interrupt controller's request register
        out     %al, $0x20
        in      $0x20, %al
        mov     %cs:tick_count, %edx
        sti
        neg     %cx                     # counts since the counter began again
        test    $0x01, %al
        jz      1f
        cmp     $0x8000, %cx
        jae     1f
        inc     %edx
1:      shl     $16, %edx
        movzwl  %cx, %eax
        add     %edx, %eax
        ret

skip_blanks:                            # SI
        cmpb    $' ', (%si)
        jne     1f
        inc     %si
        jmp     skip_blanks
1:      ret

print_two_digits:                       # EAX, from 0 to 99
        cmp     $10, %eax
        jae     print_number
        mov     $'0', %dl
        call    print_byte

print_number:                           # EAX, in decimal
        mov     $10, %ecx
        xor     %di, %di
1:      xor     %edx, %edx
        div     %ecx
        push    %dx
        inc     %di
        test    %eax, %eax
        jnz     1b
2:      pop     %dx
        add     $'0', %dl
        call    print_byte
        dec     %di
        jnz     2b
        ret

print_byte:                             # DL
        push    %ax
        mov     $0x02, %ah
        int     $0x21
        pop     %ax
        ret

        .data
exec_block:
        .word   0                       # the environment: this program's own
        .word   child_tail
exec_tail_segment:
        .word   0
        .word   0x5c                    # the file control blocks of this program's PSP
exec_fcb1_segment:
        .word   0
        .word   0x6c
exec_fcb2_segment:
        .word   0

        .bss
ticks:          .long   0
started:        .long   0
elapsed:        .long   0
tick_count:     .long   0
bios_timer:     .long   0
time_of_day:    .word   0
exit_status:    .word   0
saved_stack:    .word   0
exec_failed:    .byte   0
program_name:   .space  128
child_tail:     .space  130
        .balign 2
        .space  512
stack_top:

# The program, its data and its stack fit in the first 4 KiB of its segment.
        .set    kept_paragraphs, 0x100
