# set_clock.S: SETCLOCK.COM, a test helper for DOS. SETCLOCK TICKS sets the BIOS tick count
# (INT 1Ah AH = 01h) and stops the timer interrupt that advances it, which fixes the time of
# day that DOS reports (INT 21h AH = 2Ch) until the next SETCLOCK, and prints that time:
# seconds and hundredths, SS.HH.
        .code16
        .section .dos_start, "ax"
        .globl  dos_start
dos_start:
        cld
        mov     $0x81, %si          # the command tail
        xor     %ebx, %ebx          # the tick count read so far
next_byte:
        lodsb
        cmp     $' ', %al
        je      next_byte
        sub     $'0', %al
        cmp     $9, %al
        ja      set_ticks
        movzbl  %al, %eax
        imul    $10, %ebx, %ebx
        add     %eax, %ebx
        jmp     next_byte
set_ticks:
        mov     %bx, %dx
        shr     $16, %ebx
        mov     %bx, %cx
        mov     $0x01, %ah
        int     $0x1a
        in      $0x21, %al          # the interrupt controller's mask: IRQ 0 off
        or      $0x01, %al
        out     %al, $0x21
        mov     $0x2c, %ah
        int     $0x21
        mov     %dl, %bl            # keep the hundredths
        mov     %dh, %al
        call    print_two_digits
        mov     $'.', %dl
        call    print_byte
        mov     %bl, %al
        call    print_two_digits
        mov     $'\r', %dl
        call    print_byte
        mov     $'\n', %dl
        call    print_byte
        mov     $0x4c00, %ax
        int     $0x21

print_two_digits:                   # AL, from 0 to 99
        aam                         # AH = AL / 10, AL = AL mod 10
        add     $0x3030, %ax
        push    %ax
        mov     %ah, %dl
        call    print_byte
        pop     %ax
        mov     %al, %dl
        call    print_byte
        ret

print_byte:                         # DL
        push    %ax
        mov     $0x02, %ah
        int     $0x21
        pop     %ax
        ret
