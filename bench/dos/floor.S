# floor.S: FLOOR.COM, the DOS benchmark's floor. FLOOR FILE reads the file once in reads of
# 8 KiB and looks at every byte for a line feed with the 386's own search (repne scasb),
# then prints how many line feeds it found: the least any pass over the file can cost.
        .code16
        .section .dos_start, "ax"
        .globl  dos_start
dos_start:
        cld
        mov     $0x81, %si              # the command tail
1:      cmpb    $' ', (%si)
        jne     2f
        inc     %si
        jmp     1b
2:      mov     %si, %dx                # the name, ended by a blank or the carriage return
3:      lodsb
        cmp     $' ', %al
        ja      3b
        movb    $0, -1(%si)
        mov     $0x3d00, %ax
        int     $0x21
        jc      failed
        mov     %ax, %bx
        xor     %ebp, %ebp              # the line feeds found
read_block:
        mov     $0x3f, %ah
        mov     $read_size, %cx
        mov     $buffer, %dx
        int     $0x21
        jc      failed
        mov     %ax, %cx
        jcxz    end_of_file
        mov     $buffer, %di
        mov     $'\n', %al
scan:
        repne scasb
        jne     read_block              # the read ran out before another line feed
        inc     %ebp
        jcxz    read_block
        jmp     scan
end_of_file:
        mov     $0x3e, %ah
        int     $0x21
        mov     %ebp, %eax
        mov     $10, %ecx
        xor     %di, %di
4:      xor     %edx, %edx
        div     %ecx
        push    %dx
        inc     %di
        test    %eax, %eax
        jnz     4b
5:      pop     %dx
        add     $'0', %dl
        mov     $0x02, %ah
        int     $0x21
        dec     %di
        jnz     5b
        mov     $0x02, %ah
        mov     $'\r', %dl
        int     $0x21
        mov     $'\n', %dl
        int     $0x21
        mov     $0x4c00, %ax
        int     $0x21
failed:
        mov     $0x4c01, %ax
        int     $0x21

        .set    read_size, 8192
        .bss
buffer: .space  read_size
