// Start-up of DEMO.COM. DOS loads the file at offset 0x100 of one segment and jumps there with
// CS = DS = ES = SS and SP near the top of the segment.
//
// The compiler's 16-bit code (g++ -m16) is 32-bit code with operand prefixes: calls push 32-bit
// return addresses and addresses are formed in 32-bit registers, so the top half of ESP must
// be 0. It also expects the direction flag clear and .bss zeroed, as a hosted start-up leaves
// them.
        .code16gcc
        .section .text.start, "ax", @progbits
        .globl _start
_start:
        cld
        movzwl  %sp, %esp

        // .bss is not in the file: DOS leaves whatever memory held there.
        movl    $__bss_start, %edi
        movl    $__bss_end, %ecx
        subl    %edi, %ecx
        xorl    %eax, %eax
        rep stosb

        // Static constructors, in link order. ESI survives the calls.
        movl    $__init_array_start, %esi
1:      cmpl    $__init_array_end, %esi
        jae     2f
        calll   *(%esi)
        addl    $4, %esi
        jmp     1b

2:      calll   _Z9demo_mainv             // int demo_main(), by its C++ name
        // int 21h function 4Ch: end the program, exit status in AL.
        movb    $0x4C, %ah
        int     $0x21

        .section .note.GNU-stack, "", @progbits
