# The program's ways into the system and the system's ways into the program:
# INT 21h and INT 10h calls over a register block, the program start that
# keeps the stack across it, and the entries of the program's own handlers
# for critical errors (INT 24h), divide errors (INT 00h) and overflow (INT 04h).
#
# The compiled code passes the first argument in EAX, the second in EDX
# (register arguments), calls with a 32-bit return address and expects
# EBX, ESI, EDI, EBP, DS and ES as they were, DS = ES = SS = the data's
# segment, which data_segment (in the code segment, crt0.S) holds: CS
# itself, or a segment of its own (com_two_segments.ld).

    .code16gcc
    .text

# The register block, as struct RegisterBlock in calls.h.
    .set AX_, 0
    .set BX_, 2
    .set CX_, 4
    .set DX_, 6
    .set SI_, 8
    .set DI_, 10
    .set ES_, 12

# Loads AX..DI from the block at EBP.
.macro load_registers
    movw  BX_(%ebp), %bx
    movw  CX_(%ebp), %cx
    movw  DX_(%ebp), %dx
    movw  SI_(%ebp), %si
    movw  DI_(%ebp), %di
    movw  AX_(%ebp), %ax
.endm

# Stores AX..DI and ES into the block whose address is on top of the stack.
# SS-relative through EBP, so DS and ES need not be right yet.
.macro store_registers
    movl  (%esp), %ebp
    movw  %ax, AX_(%ebp)
    movw  %bx, BX_(%ebp)
    movw  %cx, CX_(%ebp)
    movw  %dx, DX_(%ebp)
    movw  %si, SI_(%ebp)
    movw  %di, DI_(%ebp)
    movw  %es, ES_(%ebp)
.endm

.macro restore_segments
    movw  %cs:data_segment, %dx
    movw  %dx, %ds
    movw  %dx, %es
.endm

# int dos_call(RegisterBlock*): INT 21h. Gives 0 when the call succeeded,
# 1 when the system refused it (carry set, AX the error code), 2 when a
# critical error came in the call (AX: the failure code, see below).
    .globl dos_call
dos_call:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl %eax
    movl  %esp, dos_call_stack
    movl  %eax, %ebp
    load_registers
    int   $0x21
    store_registers
    setc  %al
    movzbl %al, %eax
.Ldos_call_done:
    restore_segments
    popl  %edx
    popl  %edi
    popl  %esi
    popl  %ebx
    popl  %ebp
    retl

# void video_call(RegisterBlock*): INT 10h. Some video BIOSes destroy BP,
# SI or DI, so all are kept here.
    .globl video_call
video_call:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl %eax
    movl  %eax, %ebp
    load_registers
    int   $0x10
    store_registers
    restore_segments
    popl  %edx
    popl  %edi
    popl  %esi
    popl  %ebx
    popl  %ebp
    retl

# int execute_program(const char* path, const void* parameter_block):
# INT 21h/4B00h. Gives 0 when the program ran, else the system's error
# code. DOS 2 keeps no register but CS:IP across the call, SS:SP included,
# so the stack pointer waits in a code-segment word.
    .globl execute_program
execute_program:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl  %esp, %cs:execute_stack
    movw  %dx, %bx
    movw  %ax, %dx
    movw  $0x4B00, %ax
    int   $0x21
    cli
    movw  %cs:data_segment, %bx
    movw  %bx, %ss
    movl  %cs:execute_stack, %esp
    sti
    cld
    movw  %bx, %ds
    movw  %bx, %es
    jc    1f
    xorw  %ax, %ax
1:  movzwl %ax, %eax
    popl  %edi
    popl  %esi
    popl  %ebx
    popl  %ebp
    retl

# The critical-error handler. The system calls it from inside the call
# that met the failure, on the system's own stack, with DI's low byte the
# failure code. During the disk
# reset after a write-protected medium it answers "ignore" at once.
# Otherwise it does not go back into the system: it notes the failure,
# returns to the program's stack as dos_call left it, makes a system call
# above 0Ch so that the system's state is reset (the way to leave a
# critical error that every version accepts), and lets dos_call end with 2.
    .code16
    .globl critical_error_entry
critical_error_entry:
    pushw %ds
    movw  %cs:data_segment, %ds
    cmpb  $0, critical_error_busy
    popw  %ds
    je    1f
    movb  $0, %al
    iretw
1:  cli
    movw  %cs:data_segment, %ax
    movw  %ax, %ss
    movw  %ax, %ds
    movw  %ax, %es
    movw  %di, critical_error_code
    movl  dos_call_stack, %esp
    sti
    cld
    movb  $0x19, %ah
    int   $0x21
    .code16gcc
    movl  (%esp), %ebp
    movw  critical_error_code, %ax
    xorb  %ah, %ah
    movw  %ax, AX_(%ebp)
    movl  $2, %eax
    jmp   .Ldos_call_done

# Divide error and overflow: should either ever come, the run ends
# through the program's ending, on a fresh stack.
    .code16
    .globl divide_error_entry
divide_error_entry:
    .globl overflow_entry
overflow_entry:
    cli
    movw  %cs:data_segment, %ax
    movw  %ax, %ss
    movw  %ax, %ds
    movw  %ax, %es
    .code16gcc
    movl  $__stack_top, %esp
    sti
    cld
    calll end_after_arithmetic_fault

    .code16gcc
    .data
    .balign 4
    .globl dos_call_stack
dos_call_stack:         .long 0
    .globl critical_error_code, critical_error_busy
critical_error_code:    .word 0
critical_error_busy:    .byte 0

# The stack pointer across a program's start: in the code segment, where
# CS reaches it whatever DOS left in the others.
    .text
    .balign 4
execute_stack:          .long 0

    .section .note.GNU-stack, "", @progbits
