// A boot sector that stands in for DOS, so that DEMO.COM runs on a PC's own BIOS and VGA BIOS
// (QEMU with SeaBIOS) with no DOS on the disk. floppy.sh assembles it into a 1.44 MB floppy
// image: this sector, then DEMO.COM from the second sector on.
//
// It does for DEMO.COM what DOS does for a .COM: loads the file at offset 100h of a segment of
// its own (1000h), fills in the program segment prefix below it, and jumps there with
// CS = DS = ES = SS and a zero word on top of the stack, so that a final ret reaches the int 20h
// at offset 0. It serves the three DOS calls that DEMO.COM makes (int 21h functions 0Bh, 40h and
// 4Ch) and int 20h from the BIOS.
//
// Each line it writes goes to port E9h, QEMU's debug console, which the end-to-end test reads:
//   "loader: DEMO.COM started"               just before the jump
//   whatever the program writes to standard output, as it writes it
//   "exit status XX, key waiting"            at the end ("no key waiting" when the buffer is
//                                            empty); the machine then halts
//   "int 21h function XX is not supported"   for any other function (carry set, AX = 1)
// XX is a byte in hexadecimal.
        .code16
        .text
        .globl _start

        .set debug_port, 0xE9           // QEMU's debug console (-debugcon)
        .set com_segment, 0x1000        // the program's segment; its first 64 KB are free
        .set com_offset, 0x100          // a .COM starts after the 256-byte prefix
        .set sector_bytes, 512
        .set sectors_per_track, 18      // a 1.44 MB floppy: 80 cylinders, 2 heads, 18 sectors
        .set heads, 2
        .set tries, 3                   // floppy reads may fail once or twice before a reset

// The BIOS loads this sector at 0000h:7C00h and jumps to it with the boot drive in DL.
_start:
        cli
        xorw    %ax, %ax
        movw    %ax, %ds
        movw    %ax, %ss
        movw    $0x7C00, %sp            // a stack below this sector while it loads
        ljmpw   $0, $1f                 // some BIOSes enter at 07C0h:0000h: make CS 0
1:      sti
        cld
        movb    %dl, boot_drive

// Reads DEMO.COM one sector at a time to com_segment:com_offset. ES steps by a sector's worth
// of paragraphs, so BX stays 0. The sectors land at 10100h to 1FF00h at most, and none of them
// crosses a 64 KB boundary, which the floppy's DMA cannot.
        movw    $com_segment + com_offset / 16, %ax
        movw    %ax, %es
        movw    $1, %si                 // the logical sector of the file's first bytes
        movw    $com_sectors, %di       // sectors left to read
read_sector:
        movw    $tries, %bp
try_read:
        // Logical sector to cylinder, head and sector: track = logical / sectors_per_track.
        movw    %si, %ax
        xorw    %dx, %dx
        movw    $sectors_per_track, %cx
        divw    %cx                     // AX = track, DX = sector within the track, from 0
        movb    %dl, %cl
        incb    %cl                     // CL = sector, counted from 1
        xorb    %dh, %dh
        shrw    $1, %ax                 // AX = cylinder, carry = head (there are two)
        adcb    $0, %dh                 // DH = head
        movb    %al, %ch                // CH = cylinder (under 80: no high bits for CL)
        movb    boot_drive, %dl
        xorw    %bx, %bx
        movw    $0x0201, %ax            // int 13h function 02h: read AL = 1 sector to ES:BX
        int     $0x13
        jnc     sector_done
        xorb    %ah, %ah                // function 00h: reset the drive, then try again
        int     $0x13
        decw    %bp
        jnz     try_read
        movw    $text_read_error, %si
        call    say
        jmp     halt
sector_done:
        movw    %es, %ax
        addw    $sector_bytes / 16, %ax
        movw    %ax, %es
        incw    %si
        decw    %di
        jnz     read_sector

// The program segment prefix: zeros but for the int 20h at offset 0, the segment just past the
// program's memory at offset 2 (all memory up to the video memory at A000h), and an empty
// command tail at 80h (length 0, then a carriage return).
        movw    $com_segment, %ax
        movw    %ax, %es
        xorw    %di, %di
        xorw    %ax, %ax
        movw    $com_offset / 2, %cx
        rep stosw
        movw    $0x20CD, %es:0          // the bytes CD 20: int 20h
        movw    $0xA000, %es:2
        movb    $0x0D, %es:0x81

// Interrupt vectors 20h and 21h (segment 0, 4 bytes each) to the handlers below.
        cli
        movw    $int20, 0x20 * 4
        movw    %ds, 0x20 * 4 + 2
        movw    $int21, 0x21 * 4
        movw    %ds, 0x21 * 4 + 2
        sti

        movw    $text_started, %si
        call    say

// The stack at the top of the program's segment, with the zero word that a final ret pops, and
// every segment register on the program's segment.
        movw    $com_segment, %ax
        movw    %ax, %ss                // interrupts wait until after the next instruction
        xorw    %sp, %sp
        pushw   $0
        movw    %ax, %ds
        movw    %ax, %es
        ljmpw   $com_segment, $com_offset

// int 21h: the DOS functions DEMO.COM calls. As DOS does, runs with interrupts enabled and keeps
// every register it does not return a value in, in all 32 bits.
int21:
        sti
        cmpb    $0x0B, %ah
        je      key_status
        cmpb    $0x40, %ah
        je      write
        cmpb    $0x4C, %ah
        je      exit
        pushw   %si
        movw    $text_function, %si
        call    say
        xchgb   %ah, %al
        call    say_hex
        movw    $text_unsupported, %si
        call    say
        popw    %si
        movw    $1, %ax                 // DOS's error code: invalid function
        jmp     return_carry

// Function 0Bh: AL = FFh when a key is waiting, 00h when not. The key stays in the BIOS buffer.
key_status:
        movb    $0x01, %ah              // int 16h function 01h: ZF clear when a key is waiting
        int     $0x16
        movw    $0x0BFF, %ax
        jnz     1f
        movb    $0x00, %al
1:      iret

// Function 40h: write CX bytes from DS:DX to handle BX; AX = the count written. Handle 1,
// standard output, is the screen: each byte goes to the BIOS teletype at the cursor, which
// moves the cursor down on a line feed and keeps its column, as DOS's console does. Each byte
// goes to the debug console too.
write:
        cmpw    $1, %bx
        jne     bad_handle
        pushal
        movw    %dx, %si
        jcxz    2f
1:      movb    (%si), %al
        incw    %si
        outb    %al, $debug_port
        pushw   %cx
        pushw   %si
        movb    $0x0E, %ah              // int 10h function 0Eh: teletype output of AL
        movw    $0x0007, %bx            // page 0, grey in graphics modes
        int     $0x10
        popw    %si
        popw    %cx
        loop    1b
2:      popal
        movw    %cx, %ax
        jmp     return_no_carry
bad_handle:
        movw    $6, %ax                 // DOS's error code: invalid handle
        jmp     return_carry

// int 20h: the end of a program, with status 0.
int20:
        xorb    %al, %al
// Function 4Ch: the end of the program, status in AL. Writes the status and whether a key is
// still waiting, then halts the machine with interrupts off, for the test to look at.
exit:
        movw    $text_exit, %si
        call    say
        call    say_hex
        movb    $0x01, %ah
        int     $0x16
        movw    $text_key, %si
        jnz     1f
        movw    $text_no_key, %si
1:      call    say
        cli
halt:
        hlt
        jmp     halt

// Returns from an interrupt with the carry flag of the caller's saved FLAGS set or clear. The
// frame after BP is pushed: BP, IP, CS, FLAGS.
return_carry:
        pushw   %bp
        movw    %sp, %bp
        orb     $1, 6(%bp)
        popw    %bp
        iret
return_no_carry:
        pushw   %bp
        movw    %sp, %bp
        andb    $0xFE, 6(%bp)
        popw    %bp
        iret

// Writes the zero-terminated text at CS:SI to the debug console. Keeps AX; SI ends past the
// text.
say:
        pushw   %ax
1:      movb    %cs:(%si), %al
        incw    %si
        testb   %al, %al
        jz      2f
        outb    %al, $debug_port
        jmp     1b
2:      popw    %ax
        ret

// Writes AL as two hexadecimal digits to the debug console. Keeps AX.
say_hex:
        pushw   %ax
        shrb    $4, %al
        call    say_digit
        popw    %ax
        pushw   %ax
        andb    $0x0F, %al
        call    say_digit
        popw    %ax
        ret
say_digit:
        addb    $'0', %al
        cmpb    $'9', %al
        jbe     1f
        addb    $'A' - '9' - 1, %al
1:      outb    %al, $debug_port
        ret

boot_drive:
        .byte   0
text_started:
        .asciz  "loader: DEMO.COM started\n"
text_read_error:
        .asciz  "loader: cannot read the floppy\n"
text_function:
        .asciz  "int 21h function "
text_unsupported:
        .asciz  " is not supported\n"
text_exit:
        .asciz  "exit status "
text_key:
        .asciz  ", key waiting\n"
text_no_key:
        .asciz  ", no key waiting\n"

// The BIOS boots a sector that ends with the bytes 55h AAh.
        .org    510
        .word   0xAA55

// DEMO.COM itself (floppy.sh puts it on the include path), then zeros to the floppy's size.
com_start:
        .incbin "DEMO.COM"
com_end:
        .set    com_sectors, (com_end - com_start + sector_bytes - 1) / sector_bytes
        // DOS loads at most FF00h bytes of a .COM, and so does the loop above.
        .if     com_end - com_start > 0xFF00
        .error  "DEMO.COM is larger than a .COM may be"
        .endif
        .org    80 * heads * sectors_per_track * sector_bytes

        .section .note.GNU-stack, "", @progbits
