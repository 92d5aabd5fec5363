/* A .COM whose code and data have a segment each, for a program whose code
   and constant data would leave too little of one 64 KB segment for its
   data, heap and stack (TOPTEN.COM). The code segment is the program
   segment prefix (0000h to 00FFh) and the code from 0100h; the data
   segment starts at the paragraph after the code: the constant data, the
   data, the zeroed data and the stack, from offset 0. The file holds the
   code and then the data, as DOS loads them; the start-up code sets DS, ES
   and SS to the data segment (CS + __data_paragraph). */
ENTRY(_start)
SECTIONS {
  . = 0x100;
  .text : {
    *(.text.start)
    *(.text.unlikely .text.unlikely.*)
    *(.text.startup .text.startup.*)
    *(.text .text.*)
    . = ALIGN(16);
  }
  __code_end = .;
  __data_paragraph = __code_end / 16;
  .rodata 0 : AT(__code_end) { *(.rodata .rodata.*) }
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
  /* Only in a test's build (--defsym): room between the data and a stack
     made too small, for the stack to run over into. */
  . += DEFINED(__stack_test_room) ? __stack_test_room : 0;
  /* The stack: its lowest 1.5 KB a guard that must stay unwritten, 8 KB
     above it for topten's deepest calls (about 6.9 KB) and the interrupt
     handlers (topten/dos_stack.h). */
  __stack_guard = .;
  . += 0x600;
  __stack_guard_end = .;
  . += DEFINED(__stack_test_size) ? __stack_test_size : 0x2000;
  __stack_top = .;
  /* The memory the program keeps, its prefix included, in paragraphs. */
  __memory_paragraphs = __data_paragraph + (__stack_top + 15) / 16;
  ASSERT(__code_end < 0x10000, "the code exceeds its 64 KB segment")
  ASSERT(__stack_top < 0x10000, "data and stack exceed the data's 64 KB segment")
  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.group) }
}
