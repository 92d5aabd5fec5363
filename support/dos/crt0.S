# Start-up of ROSTRUM.COM and TOPTEN.COM. DOS loads the .COM image at offset
# 0100h of one segment and enters here with CS = DS = ES = SS = the program
# segment prefix. The data lie in the same segment (com.ld) or in a segment
# of their own past the code (com_two_segments.ld): __data_paragraph
# paragraphs on.
#
# The compiled code is 80386 code in real mode, so the processor is checked
# first, in instructions an 8086 runs too. Then the system version (below 2.0
# the program ends at once, without a message), then the memory: the image,
# its data and its stack must fit in the block DOS gave. Only then are the
# registers set as the compiled code expects them (DS = ES = SS = the data's
# segment, noted in data_segment for the handlers; ESP with a clear upper
# half, direction flag clear), the data zeroed, the global constructors run
# and the program entered.

    .section .text.start, "ax"
    .globl _start
_start:
    .code16
    # FLAGS bits 12 to 15 stay set on an 8086 or 80186 and stay clear on an
    # 80286 in real mode; only an 80386 or later can change them both ways.
    pushf
    pushf
    pop   %ax
    and   $0x0FFF, %ax
    push  %ax
    popf
    pushf
    pop   %ax
    and   $0xF000, %ax
    cmp   $0xF000, %ax
    je    processor_too_old
    or    $0xF000, %ax
    push  %ax
    popf
    pushf
    pop   %ax
    test  $0xF000, %ax
    jz    processor_too_old
    popf

    mov   $0x30, %ah
    int   $0x21
    cmp   $2, %al
    jb    .Lend_quietly

    # PSP:0002h holds the first segment past the program's memory block.
    mov   %cs, %ax
    mov   0x02, %bx
    sub   %ax, %bx
    cmp   $__memory_paragraphs, %bx
    jb    .Lno_memory

    mov   %cs, %ax
    add   $__data_paragraph, %ax
    mov   %ax, %cs:data_segment
    .code16gcc
    cli
    movw  %ax, %ss
    movl  $__stack_top, %esp
    sti
    movw  %ax, %ds
    movw  %ax, %es
    xorl  %ebp, %ebp
    cld
    movw  $__bss_start, %di
    movw  $__bss_end, %cx
    subw  %di, %cx
    xorb  %al, %al
    rep stosb
    movw  $__init_array_start, %si
1:  cmpw  $__init_array_end, %si
    jae   2f
    pushw %si
    calll *(%si)
    popw  %si
    addw  $4, %si
    jmp   1b
2:  calll dos_main

    .code16
.Lno_memory:
    mov   $out_of_memory_report, %si
    jmp   .Lreport_and_end
processor_too_old:
    popf
    mov   $processor_report, %si
.Lreport_and_end:
    # Byte by byte with direct console output, as every report goes.
    mov   (%si), %dl
    test  %dl, %dl
    jz    1f
    mov   $0x06, %ah
    int   $0x21
    inc   %si
    jmp   .Lreport_and_end
1:  mov   $0x30, %ah
    int   $0x21
    cmp   $2, %al
    jb    .Lend_quietly
    mov   $0x4C01, %ax
    int   $0x21
.Lend_quietly:
    int   $0x20

processor_report:
    .asciz "\r\nRequires an 80386 or later\r\n"
out_of_memory_report:
    .asciz "\r\nOut of memory\r\n"

# The data's segment, for the handlers that enter with another DS. In the
# code segment, which they can always reach through CS.
    .balign 2
    .globl data_segment
data_segment:
    .word 0

    .section .note.GNU-stack, "", @progbits
