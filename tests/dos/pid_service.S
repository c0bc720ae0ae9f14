# pid_service.S: PIDSVC.COM, a test helper for DOS. It stays resident and answers DOS 4's
# process-identifier service (INT 21h AX = 8700h) with AX = 1234h, as a DOS that has the
# service would; every other call goes on to DOS.
        .code16
        .section .dos_start, "ax"
        .globl  dos_start
dos_start:
        jmp     install

handler:
        cmp     $0x8700, %ax
        jne     to_dos
        mov     $0x1234, %ax        # AL is not 0: the service answers
        iret
to_dos:
        ljmp    *%cs:old_vector
old_vector:
        .word   0, 0

install:
        mov     $0x3521, %ax        # the vector of INT 21h, into ES:BX
        int     $0x21
        mov     %bx, old_vector
        mov     %es, old_vector + 2
        mov     $0x2521, %ax        # INT 21h to DS:DX
        mov     $handler, %dx
        int     $0x21
        mov     $0x3100, %ax        # stay resident: the program segment prefix and the
        mov     $32, %dx            # handler, 32 paragraphs in all
        int     $0x21
