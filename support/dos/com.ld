/* ROSTRUM.COM: one 64 KB segment holding the program segment prefix (0000h
   to 00FFh), the image from 0100h, then the zeroed data and the stack. */
ENTRY(_start)
SECTIONS {
  . = 0x100;
  .text : {
    *(.text.start)
    *(.text.unlikely .text.unlikely.*)
    *(.text.startup .text.startup.*)
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .init_array : {
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
  }
  .data : { *(.data .data.*) }
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    __bss_end = .;
  }
  . = ALIGN(16);
  . += 0x1000;
  __stack_top = .;
  /* The memory the program keeps, its prefix included, in paragraphs. */
  __memory_paragraphs = (__stack_top + 15) / 16;
  /* The data share the code's segment (see com_two_segments.ld). */
  __data_paragraph = 0;
  /* Below 64 KB, not at it: ESP's upper half must stay clear. */
  ASSERT(__stack_top < 0x10000, "image, data and stack exceed the 64 KB segment")
  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.group) }
}
