/* DEMO.COM: one segment, the file's first byte at offset 0x100 (after DOS's program segment
   prefix), code, then constant and initialised data; .bss and the stack follow in memory only. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.start))
        *(.text.unlikely .text.unlikely.*)
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) SORT_BY_INIT_PRIORITY(.ctors.*)))
        KEEP(*(.init_array .ctors))
        __init_array_end = .;
    }
    .data : { *(.data .data.*) }
    __file_end = .;
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        __bss_end = .;
    }
    /DISCARD/ : {
        *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.debug*) *(.group)
    }
}

/* DOS loads at most 0xFF00 bytes of a .COM; keep 4 KiB of the segment for the stack. */
ASSERT(__file_end - 0x100 <= 0xFF00, "DEMO.COM is larger than DOS loads")
ASSERT(__bss_end <= 0xF000, "DEMO.COM leaves less than 4 KiB of its segment for the stack")
