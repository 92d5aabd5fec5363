; LOADER.COM: runs one DOS program under watch, for the tests.
;
; It hooks INT 21h and the timer tick (INT 1Ch), loads and executes the
; program, and can make the program's own system calls fail the way MS-DOS
; fails them on a real machine: an error code, a write that stores less
; than asked, a critical error handed to the program's INT 24h handler from
; inside the failing call, an older system version, an extended error, too
; little memory, a divide error, an older processor. It types keys into the
; BIOS keyboard buffer at given times and can dump the screen the program
; left.
;
; usage: LOADER [options] PROGRAM [tail]
; Numbers are hexadecimal; an option holds no blank.
;   /Fah:n:err[=NAME]  the n-th call of function ah fails: CF set, AX=err
;                      (a close is done all the same, as MS-DOS frees the
;                      handle of a close it refuses)
;   /Sah:n:max[=NAME]  the n-th call of function ah moves at most max bytes
;   /Cah:n:code[=NAME] the n-th call of function ah meets a critical error
;                      with this code: INT 24h is called as MS-DOS calls it
;       ah FF counts every call that can fail (for /F and /S) or every call
;       that reaches a disk (for /C); NAME limits the count to calls on
;       that file (its path's last part, or the name a handle was opened
;       with; a * at its end matches any rest)
;   /Rah:n:0=NAME      before the n-th call of function ah on NAME, the file
;                      NAME is deleted (as if another program had done it)
;   /Iah:n:vec[=NAME]  the n-th call of function ah does not reach the system:
;                      interrupt vec is raised in its place, with the frame
;                      of the call, as the processor raises a divide error
;                      (00h) or an overflow (04h) right after it
;   /Vmaj:min          function 30h answers this version (/V2:A is 2.10)
;   /Xax:bx:cx         function 59h answers these registers
;   /Kticks:key        puts key (scan code * 100h + character) into the
;                      keyboard buffer ticks timer ticks after the start
;   /kticks:key        the same, counted from the program's first 0Ch call
;   /jticks:key        the same, counted from the program's first 06h call
;   /Bv                Ctrl-Break checking set to v before the start
;   /Amode             video mode set (INT 10h) before the start; /A103 is
;                      mode 3 with the 8x8 font, 50 rows
;   /W                 every cell of the screen '#' in yellow on blue before
;                      the start
;   /Ushape            the cursor shape (INT 10h function 01h) set before
;                      the start, after any /A; /U2000 hides it
;   /Mparas            only about paras paragraphs left free for the start
;   /Tfile             the program's command tail is the bytes of file (at
;                      most 127: 127 fill the prefix's tail area, with no
;                      room for its CR)
;   /Efile             the program's environment entries are the bytes of
;                      file (each entry ended by NUL)
;   /Lfile             the log goes to file (default LOADER.LOG beside
;                      LOADER.COM)
;   /Gattr=NAME        MS-DOS keeps attributes that DOSBox does not: the file
;                      NAME has these; the program's 4300h calls get the
;                      attributes the loader keeps for a name, its 4301h,
;                      3Ch, 5Bh (which add the archive bit, as MS-DOS does),
;                      56h and 41h calls change them
;   /P8, /P2           the program runs as on an 8086 or an 80286: its start
;                      is single-stepped up to its first INT instruction, and
;                      the FLAGS each PUSHF stores read as those processors
;                      store them (bits 12 to 15 always set on an 8086,
;                      always clear on an 80286 in real mode)
;   /Y                 the program's load and execute (4Bh) comes back with
;                      SS:SP elsewhere, as on MS-DOS 2, which does not keep
;                      them
;   /D                 SCREEN.TXT and SCREEN.BIN beside the log: the screen
;                      as the program left it
; Without /T the tail is the rest of the line after PROGRAM, its blank
; included. The exit code is the program's (FFh when it could not start).
;
; The log has a line per system call of the program ("P") and of the
; programs it starts ("c"): the registers AX BX CX DX, the file name, then
; "=" and the answer (C when the carry flag is set) and a mark: F failed,
; S shortened, R file deleted first, V version, X extended error, x the
; extended error of a critical error. A critical error ends its call's line
; with "! code", a raised interrupt with "I"; a line "< answer" follows
; when the critical-error handler returned to the system. The last line
; sums up the run:
;   exit=XXXX exec=XXXX v00=same v04=same v23=same v24=same brk=BB:AA
;   shape=BBBB:AAAA pos=BBBB:AAAA free=BBBB:AAAA psp=XXXX calls=n
;   fallible=n disk=n open=n [left=XX..] [attr=XX]
; (B before the start, A after the end; pos is row * 100h + column,
; counted from 0; free is the largest free block in paragraphs; calls,
; fallible and disk count the program's calls, those that can fail and
; those that reach a disk, as the FF rules count them; open counts the
; files it opened or created and did not close; left: with a console as
; standard input, the bytes still waiting to be read, or none).
        cpu 386
        org 100h

RULES     equ 8
RULE_SIZE equ 24
R_KIND    equ 0          ; 'F', 'S', 'C', 'R', 'I'
R_FUNC    equ 1
R_NTH     equ 2
R_VALUE   equ 4
R_SEEN    equ 6
R_NAME    equ 8          ; 16 bytes, NUL-ended; empty for any file
KEYS      equ 6
KEY_SIZE  equ 8
K_KIND    equ 0          ; 'K', 'k' or 'j'
K_DONE    equ 1
K_TICKS   equ 2
K_KEY     equ 4
HANDLES   equ 20
ATTRS     equ 8
ATTR_SIZE equ 17         ; name[16], attributes
NAME_SIZE equ 16
LOG_SIZE  equ 24576

start:  mov sp, stack_top
        cld
        mov di, bss_start
        mov cx, bss_end - bss_start
        xor al, al
        rep stosb
        mov [own_psp], cs
        mov ah, 4Ah                     ; keep only what the loader needs
        mov bx, image_end
        add bx, 15
        shr bx, 4
        int 21h
        call default_log_name
        call parse_options
        jnc .parsed
        mov ah, 09h
        mov dx, usage_text
        int 21h
        mov ax, 4CFEh
        int 21h
.parsed:
        call note_before
        call hook_vectors
        call set_up_start
        call hog_memory
        cmp byte [processor], 0
        jne .traced
        call start_program
        jmp .ended
.traced:
        call start_traced
.ended:
        call free_hog
        call unhook_vectors
        call note_after
        call write_summary
        call write_log
        cmp byte [want_dump], 0
        je .exit
        call dump_screen
.exit:  mov al, [exit_code]
        mov ah, 4Ch
        int 21h

usage_text:
        db "usage: LOADER [/F /S /C /V /X /K /k /B /A /M /T /E /L /D] PROGRAM [tail]", 13, 10, "$"

; ------------------------------------------------------------ the start

note_before:
        xor ax, ax
        mov es, ax
        mov eax, [es:00h*4]
        mov [vec00], eax
        mov eax, [es:04h*4]
        mov [vec04], eax
        mov eax, [es:23h*4]
        mov [vec23], eax
        mov eax, [es:24h*4]
        mov [vec24], eax
        push cs
        pop es
        cmp byte [video_mode_on], 0
        je .mode
        xor ah, ah
        mov al, [video_mode]
        int 10h
        cmp byte [video_mode+1], 0
        je .mode
        mov ax, 1112h                   ; the 8x8 font: 50 rows on a VGA
        xor bl, bl
        int 10h
.mode:  cmp byte [fill_on], 0
        je .filled
        call fill_screen
.filled:
        cmp byte [shape_on], 0
        je .shaped
        mov ah, 01h
        mov cx, [shape_value]
        int 10h
.shaped:
        cmp byte [break_on], 0
        je .brk
        mov ax, 3301h
        mov dl, [break_value]
        int 21h
.brk:   mov ax, 3300h
        int 21h
        mov [break_before], dl
        call cursor_now
        mov [shape_before], cx
        mov [pos_before], dx
        call largest_free
        mov [free_before], bx
        ret

note_after:
        xor ax, ax
        mov es, ax
        mov si, vec_same
        mov eax, [vec00]
        cmp eax, [es:00h*4]
        call note_same
        mov eax, [vec04]
        cmp eax, [es:04h*4]
        call note_same
        mov eax, [vec23]
        cmp eax, [es:23h*4]
        call note_same
        mov eax, [vec24]
        cmp eax, [es:24h*4]
        call note_same
        push cs
        pop es
        mov ax, 3300h
        int 21h
        mov [break_after], dl
        call cursor_now
        mov [shape_after], cx
        mov [pos_after], dx
        call largest_free
        mov [free_after], bx
        jmp note_left_keys
note_same:                              ; ZF -> [si] = 1 same, 0 changed
        setz byte [si]
        inc si
        ret

; What a program left for the next one to read from a console standard
; input: the bytes function 0Bh says are waiting (the rest of a key read
; only in part among them), read one by one, eight at most.
note_left_keys:
        mov ax, 4400h
        xor bx, bx
        int 21h
        jc .r
        and dl, 81h
        cmp dl, 81h
        jne .r
        mov byte [left_known], 1
        mov di, left_keys
.next:  cmp di, left_keys + 8
        jae .r
        mov ah, 0Bh
        int 21h
        test al, al
        jz .r
        mov ah, 07h
        int 21h
        stosb
        inc byte [left_count]
        jmp .next
.r:     ret

cursor_now:                             ; CX shape, DX position on page 0
        mov ah, 03h
        xor bh, bh
        int 10h
        ret

largest_free:                           ; BX = largest free block
        mov ah, 48h
        mov bx, 0FFFFh
        int 21h
        ret

hook_vectors:
        mov ax, 3521h
        int 21h
        mov [old21], bx
        mov [old21+2], es
        mov ax, 351Ch
        int 21h
        mov [old1c], bx
        mov [old1c+2], es
        push cs
        pop es
        mov ax, 2521h
        mov dx, hook21
        int 21h
        mov ax, 251Ch
        mov dx, hook1c
        int 21h
        ret

unhook_vectors:
        push ds
        lds dx, [old21]
        mov ax, 2521h
        int 21h
        pop ds
        push ds
        lds dx, [old1c]
        mov ax, 251Ch
        int 21h
        pop ds
        ret

set_up_start:
        mov [block_tail+2], cs
        mov [block_fcb1+2], cs
        mov [block_fcb2+2], cs
        cmp byte [env_given], 0
        je .r
        call build_environment
.r:     ret

hog_memory:
        cmp byte [hog_on], 0
        je .r
        call largest_free
        sub bx, [hog_keep]
        jbe .r
        mov ah, 48h
        int 21h
        jc .r
        mov [hog_segment], ax
.r:     ret

free_hog:
        mov ax, [hog_segment]
        test ax, ax
        jz .r
        mov es, ax
        mov ah, 49h
        int 21h
        push cs
        pop es
.r:     ret

start_program:
        mov word [ticks], 0
        mov byte [running], 1
        mov [saved_sp], sp
        mov ax, 4B00h
        mov dx, program
        mov bx, exec_block
        int 21h
        cli                             ; MS-DOS 2 does not keep SS:SP
        mov bx, cs
        mov ss, bx
        mov sp, [cs:saved_sp]
        sti
        mov ds, bx
        mov es, bx
        mov byte [running], 0
        jnc .ran
        mov [exec_error], ax
        mov word [exit_code], 0FFh
        ret
.ran:   mov ah, 4Dh
        int 21h
        mov [exit_code], ax
        ret

; The environment from the file: its bytes, the empty entry that ends the
; block, then (as MS-DOS 3 and later have it) a count of 1 and the path.
build_environment:
        mov ah, 48h
        mov bx, 4096 / 16
        int 21h
        jc .r
        mov [block_env], ax
        mov es, ax
        mov di, [env_length]
        mov si, env_text
        mov cx, di
        xor di, di
        rep movsb
        xor al, al
        stosb
        mov ax, 1
        stosw
        mov si, program
.p:     lodsb
        stosb
        test al, al
        jnz .p
        push cs
        pop es
.r:     ret

; ------------------------------------------------------------ options

parse_options:
        mov si, 81h
        movzx bx, byte [80h]
        mov byte [81h+bx], 13
.next:  call skip_blanks
        cmp al, 13
        je .bad
        cmp al, '/'
        jne .program
        inc si
        lodsb
        mov di, option_letters
        mov cx, option_count
        repne scasb
        jne .bad
        sub di, option_letters + 1
        shl di, 1
        call [option_handlers+di]
        jc .bad
        jmp .next
.bad:   stc
        ret
.program:
        mov di, program
        call copy_word
        cmp byte [tail_given], 0
        jne .done
        mov di, tail+1                  ; the rest of the line, as typed
        xor cx, cx
.copy:  lodsb
        cmp al, 13
        je .end
        stosb
        inc cx
        jmp .copy
.end:   stosb
        mov [tail], cl
.done:  clc
        ret

option_letters: db "FSCRIVXKkjBAMTELDGPWYU"
option_count equ $ - option_letters
option_handlers:
        dw option_rule, option_rule, option_rule, option_rule, option_rule, option_version
        dw option_extended
        dw option_key, option_key, option_key, option_break, option_mode, option_memory
        dw option_tail, option_environment, option_log, option_dump, option_attributes
        dw option_processor, option_fill, option_lose_stack, option_shape

option_rule:                            ; AL = kind
        mov di, [rule_count]
        cmp di, RULES
        jae .bad
        imul di, di, RULE_SIZE
        add di, rules
        mov [di+R_KIND], al
        call hex_number
        mov [di+R_FUNC], al
        call hex_after_colon
        mov [di+R_NTH], ax
        call hex_after_colon
        mov [di+R_VALUE], ax
        cmp byte [si], '='
        jne .counted
        inc si
        push di
        add di, R_NAME
        call copy_name
        pop di
.counted:
        inc word [rule_count]
        clc
        ret
.bad:   stc
        ret

option_version:
        call hex_number
        mov [version], al
        call hex_after_colon
        mov [version+1], al
        mov byte [version_on], 1
        clc
        ret

option_extended:
        call hex_number
        mov [extended], ax
        call hex_after_colon
        mov [extended+2], ax
        call hex_after_colon
        mov [extended+4], ax
        mov byte [extended_on], 1
        clc
        ret

option_key:                             ; AL = 'K' or 'k'
        mov di, [key_count]
        cmp di, KEYS
        jae .bad
        shl di, 3
        add di, keys
        mov [di+K_KIND], al
        call hex_number
        mov [di+K_TICKS], ax
        call hex_after_colon
        mov [di+K_KEY], ax
        inc word [key_count]
        clc
        ret
.bad:   stc
        ret

option_break:
        call hex_number
        mov [break_value], al
        mov byte [break_on], 1
        clc
        ret

option_mode:
        call hex_number
        mov [video_mode], ax
        mov byte [video_mode_on], 1
        clc
        ret

option_memory:
        call hex_number
        mov [hog_keep], ax
        mov byte [hog_on], 1
        clc
        ret

option_attributes:                      ; /Gattr=NAME
        call hex_number
        mov [attr_table+NAME_SIZE], al
        cmp byte [si], '='
        jne .bad
        inc si
        mov di, attr_name
        call copy_name
        mov byte [attr_on], 1
        push si
        mov si, attr_name
        mov di, attr_table
        mov cx, NAME_SIZE
        rep movsb
        pop si
        clc
        ret
.bad:   stc
        ret

option_lose_stack:
        mov byte [lose_stack], 1
        clc
        ret

option_shape:
        call hex_number
        mov [shape_value], ax
        mov byte [shape_on], 1
        clc
        ret

option_fill:
        mov byte [fill_on], 1
        clc
        ret

; Every cell of the screen '#', yellow on blue: what the program clears
; shows.
fill_screen:
        mov ah, 0Fh
        int 10h
        movzx cx, ah                    ; columns
        push es
        mov ax, 40h
        mov es, ax
        movzx ax, byte [es:84h]
        inc ax
        mul cx
        mov cx, ax
        mov di, [es:4Eh]
        mov ax, 0B800h
        mov es, ax
        mov ax, 1E23h
        rep stosw
        pop es
        ret

option_processor:                       ; /P8 or /P2
        call hex_number
        mov [processor], al
        clc
        ret

option_dump:
        mov byte [want_dump], 1
        clc
        ret

option_log:
        mov di, log_file_name
        call copy_word
        clc
        ret

option_tail:                            ; the file's bytes, at most 127
        call read_option_file
        jc .r
        cmp cx, 127
        ja .bad
        mov [tail], cl
        mov di, tail+1
        mov bx, cx
        push si
        mov si, file_buffer
        rep movsb
        pop si
        mov byte [di], 13               ; (which DOS does not copy after 127)
        mov byte [tail_given], 1
        clc
.r:     ret
.bad:   stc
        ret

option_environment:
        call read_option_file
        jc .r
        mov [env_length], cx
        push si
        mov si, file_buffer
        mov di, env_text
        rep movsb
        pop si
        mov byte [env_given], 1
        clc
.r:     ret

; The file named at SI into file_buffer: CX = its length, CF on failure.
read_option_file:
        mov di, option_file
        call copy_word
        push si
        mov ax, 3D00h
        mov dx, option_file
        int 21h
        jc .r
        mov bx, ax
        mov ah, 3Fh
        mov cx, 2048
        mov dx, file_buffer
        int 21h
        pushf
        push ax
        mov ah, 3Eh
        int 21h
        pop cx
        popf
.r:     pop si
        ret

; A file name of an option at SI to DI, in capitals, at most
; NAME_SIZE - 1 bytes (DI's buffer holds zeros already).
copy_name:
        mov cx, NAME_SIZE - 1
.next:  mov al, [si]
        cmp al, ' '
        je .r
        cmp al, 13
        je .r
        call upper_case
        mov [di], al
        inc si
        inc di
        loop .next
.r:     ret

skip_blanks:
        mov al, [si]
        cmp al, ' '
        je .skip
        cmp al, 9
        jne .r
.skip:  inc si
        jmp skip_blanks
.r:     ret

copy_word:                              ; SI -> DI up to a blank or CR, NUL-ended
        mov al, [si]
        cmp al, ' '
        je .e
        cmp al, 13
        je .e
        mov [di], al
        inc si
        inc di
        jmp copy_word
.e:     mov byte [di], 0
        ret

hex_after_colon:
        cmp byte [si], ':'
        jne hex_number
        inc si
hex_number:                             ; SI -> AX
        xor ax, ax
        push bx
.digit: mov bl, [si]
        sub bl, '0'
        cmp bl, 9
        jbe .add
        mov bl, [si]
        or bl, 20h
        sub bl, 'a'
        cmp bl, 5
        ja .e
        add bl, 10
.add:   shl ax, 4
        or al, bl
        inc si
        jmp .digit
.e:     pop bx
        ret

upper_case:
        cmp al, 'a'
        jb .r
        cmp al, 'z'
        ja .r
        sub al, 20h
.r:     ret

; The log's default name: LOADER.LOG beside LOADER.COM, whose path follows
; the environment's last entry.
default_log_name:
        push ds
        mov ds, [2Ch]
        xor si, si
.entry: cmp byte [si], 0
        je .block_end
.skip:  lodsb
        test al, al
        jnz .skip
        jmp .entry
.block_end:
        add si, 3                       ; the empty entry and the count
        mov di, log_file_name
        mov bx, di
.copy:  lodsb
        mov [es:di], al
        inc di
        cmp al, '\'
        jne .not_sep
        mov bx, di
.not_sep:
        test al, al
        jnz .copy
        pop ds
        mov [log_dir_end], bx
        mov di, bx
        mov si, default_log
        mov cx, default_log_length
        rep movsb
        ret
default_log: db "LOADER.LOG", 0
default_log_length equ $ - default_log

; ------------------------------------------------------------ the hook

; The caller's registers, saved on entry to hook21.
%define CALLER_FLAGS word [bp+6]
%define SAVED_DS word [bp-2]
%define SAVED_ES word [bp-4]
%define SAVED_AX word [bp-6]
%define SAVED_AL byte [bp-6]
%define SAVED_AH byte [bp-5]
%define SAVED_BX word [bp-8]
%define SAVED_CX word [bp-10]
%define SAVED_CL byte [bp-10]
%define SAVED_DX word [bp-12]
%define SAVED_SI word [bp-14]
%define SAVED_DI word [bp-16]
%define ANSWER_FLAGS word [bp-18]
%define TAG byte [bp-20]
%define MARK byte [bp-19]
%define FIRED word [bp-22]
%define CALL_AX word [bp-24]
%define CALL_AH byte [bp-23]
%define CALL_DS word [bp-26]
%define CALL_DX word [bp-28]
FRAME_LOCALS equ 12

; Drops hook21's locals and takes the caller's registers back: the stack is
; then as the caller's INT 21h left it.
%macro LEAVE_FRAME 0
        lea sp, [bp-16]
        pop di
        pop si
        pop dx
        pop cx
        pop bx
        pop ax
        pop es
        pop ds
        pop bp
%endmacro

hook21: push bp
        mov bp, sp
        push ds
        push es
        push ax
        push bx
        push cx
        push dx
        push si
        push di
        sub sp, FRAME_LOCALS
        mov CALL_AX, ax
        mov CALL_DS, ds
        mov CALL_DX, dx
        push cs
        pop ds
        sti
        cmp byte [running], 0
        je pass_on
        mov ah, 62h                     ; whose call is it?
        pushf
        call far [old21]
        cmp bx, [own_psp]
        je pass_on
        cmp word [program_psp], 0
        jne .known
        mov [program_psp], bx
.known: mov al, 'c'
        cmp bx, [program_psp]
        jne .tagged
        mov al, 'P'
.tagged:
        mov TAG, al
        mov MARK, ' '
        mov FIRED, 0
        call log_call
        cmp TAG, 'P'
        jne forward
        call count_call
        mov al, SAVED_AH
        cmp al, 0Ch
        jne .not_key_wait
        cmp byte [seen_0c], 0
        jne .not_key_wait
        mov byte [seen_0c], 1
        mov bx, [ticks]
        mov [ticks_0c], bx
.not_key_wait:
        cmp al, 06h
        jne .not_output
        cmp byte [seen_06], 0
        jne .not_output
        mov byte [seen_06], 1
        mov bx, [ticks]
        mov [ticks_06], bx
.not_output:
        cmp al, 30h
        je answer_version
        cmp al, 59h
        je answer_extended
        cmp byte [critical_pending], 0
        je .rules
        cmp al, 0Ch                     ; a call above 0Ch ends the state
        jbe .rules
        mov byte [critical_pending], 0
.rules: call match_rules
        mov si, FIRED
        test si, si
        jz forward
        mov al, [si+R_KIND]
        mov MARK, al
        cmp al, 'F'
        je fail_call
        cmp al, 'S'
        je shorten_call
        cmp al, 'R'
        je remove_first
        cmp al, 'I'
        je raise_interrupt
        jmp critical_error

raise_interrupt:
        mov si, FIRED
        mov bx, [si+R_VALUE]
        and bx, 0FFh
        shl bx, 2
        xor ax, ax
        mov es, ax
        mov eax, [es:bx]
        mov [raised_vector], eax
        mov al, ' '
        call log_char
        mov al, 'I'
        call log_char
        call log_crlf
        LEAVE_FRAME
        jmp far [cs:raised_vector]

remove_first:
        mov si, FIRED
        lea dx, [si+R_NAME]
        mov ah, 41h
        pushf
        call far [old21]
        jmp forward

answer_version:
        cmp byte [version_on], 0
        je forward
        mov ax, [version]
        mov SAVED_AX, ax
        mov SAVED_BX, 0FF00h
        mov SAVED_CX, 0
        mov ANSWER_FLAGS, 0
        mov MARK, 'V'
        jmp answer

answer_extended:
        cmp byte [extended_on], 0
        je .critical
        mov ax, [extended]
        mov SAVED_AX, ax
        mov ax, [extended+2]
        mov SAVED_BX, ax
        mov ax, [extended+4]
        mov SAVED_CX, ax
        mov MARK, 'X'
        jmp .answered
.critical:                              ; the extended error of a critical error
        cmp byte [critical_pending], 0
        je forward
        movzx ax, byte [critical_code]
        add ax, 13h
        mov SAVED_AX, ax
        mov SAVED_BX, 0B04h             ; media, retry after the user acts
        mov SAVED_CX, 0200h             ; block device
        mov MARK, 'x'
.answered:
        mov ANSWER_FLAGS, 0
        jmp answer

fail_call:
        cmp CALL_AH, 3Eh                ; a refused close frees the handle
        jne .answer                     ; all the same
        mov bx, SAVED_BX
        mov ah, 3Eh
        pushf
        call far [old21]
        mov di, SAVED_BX
        cmp di, HANDLES
        jae .answer
        shl di, 4
        mov byte [handle_names+di], 0
.answer:
        mov si, FIRED
        mov ax, [si+R_VALUE]
        mov SAVED_AX, ax
        mov ANSWER_FLAGS, 1
        jmp answer

shorten_call:
        mov si, FIRED
        mov ax, [si+R_VALUE]
        cmp ax, SAVED_CX
        jae forward
        mov SAVED_CX, ax
        jmp forward

; The call goes on to the system with the caller's registers (as changed).
forward:
        mov al, CALL_AH
        cmp al, 4Bh
        je .new_line
        cmp al, 4Ch
        jne .call
.new_line:
        call log_crlf                   ; the child's calls come in between
.call:  push bp
        mov di, SAVED_DI
        mov si, SAVED_SI
        mov dx, SAVED_DX
        mov cx, SAVED_CX
        mov bx, SAVED_BX
        mov es, SAVED_ES
        mov ax, SAVED_AX
        mov ds, SAVED_DS
        push CALLER_FLAGS
        call far [cs:old21]
        pop bp
        mov SAVED_DS, ds
        push cs
        pop ds
        mov SAVED_ES, es
        mov SAVED_AX, ax
        mov SAVED_BX, bx
        mov SAVED_CX, cx
        mov SAVED_DX, dx
        mov SAVED_SI, si
        mov SAVED_DI, di
        pushf
        pop ANSWER_FLAGS
        call note_handle
        call note_attributes
answer: mov al, ' '
        call log_char
        mov al, '='
        call log_char
        mov al, ' '
        test ANSWER_FLAGS, 1
        jz .carry
        mov al, 'C'
.carry: call log_char
        mov ax, SAVED_AX
        call log_hex16
        mov al, ' '
        call log_char
        mov al, MARK
        call log_char
        call log_crlf
        mov ax, ANSWER_FLAGS            ; the answer's flags to the caller
        and ax, 08D5h
        and CALLER_FLAGS, ~08D5h
        or CALLER_FLAGS, ax
        cmp TAG, 'P'
        jne .back
        cmp CALL_AH, 4Bh
        jne .back
        cmp byte [lose_stack], 0
        jne .elsewhere
.back:  LEAVE_FRAME
        iret
.elsewhere:                             ; as MS-DOS 2 after a load and execute
        LEAVE_FRAME
        pop word [cs:junk_frame]
        pop word [cs:junk_frame+2]
        pop word [cs:junk_frame+4]
        push cs
        pop ss
        mov sp, junk_frame
        iret

pass_on:
        LEAVE_FRAME
        jmp far [cs:old21]

; A critical error as MS-DOS raises one: above the INT 21h frame the
; caller's AX BX CX DX SI DI BP DS ES, then INT 24h with AH the error's
; kind (a disk error on a write or a read, all answers allowed), AL drive
; C:, DI the code and BP:SI a block device's header.
critical_error:
        mov si, FIRED
        mov ax, [si+R_VALUE]
        mov [critical_code], al
        mov byte [critical_pending], 1
        mov ah, 3Eh                     ; read, data area, all answers allowed
        cmp CALL_AH, 40h
        jne .kind
        mov ah, 3Fh                     ; the same on a write
.kind:  mov [critical_kind], ah
        mov al, CALL_AH
        mov [critical_function], al
        mov al, ' '
        call log_char
        mov al, '!'
        call log_char
        mov al, ' '
        call log_char
        mov al, [critical_code]
        call log_hex8
        call log_crlf
        LEAVE_FRAME
        push es
        push ds
        push bp
        push di
        push si
        push dx
        push cx
        push bx
        push ax
        mov ax, cs
        mov ds, ax
        mov es, ax
        mov ah, [critical_kind]
        mov al, 2
        movzx di, byte [critical_code]
        mov bp, cs
        mov si, device_header
        int 24h
        mov [cs:critical_answer], al    ; the handler came back to "MS-DOS"
        push ax
        mov al, '<'
        call log_char
        mov al, ' '
        call log_char
        mov al, [cs:critical_answer]
        call log_hex8
        call log_crlf
        pop ax
        pop ax
        pop bx
        pop cx
        pop dx
        pop si
        pop di
        pop bp
        pop ds
        pop es
        cmp byte [cs:critical_answer], 1
        je .retry
        cmp byte [cs:critical_answer], 2
        je .abort
        cmp byte [cs:critical_answer], 0
        jne .answer
        cmp byte [cs:critical_function], 3Eh
        je .close                       ; an ignored close is done all the same
.answer:
        push bp
        mov bp, sp
        or word [bp+6], 1               ; fail: carry, AX 53h
        mov ax, 53h
        cmp byte [cs:critical_answer], 0
        jne .fail
        and word [bp+6], ~1             ; ignore: as if it went through
        mov ax, cx
.fail:  pop bp
        iret
.retry: jmp far [cs:old21]
.close: push di
        mov di, bx
        cmp di, HANDLES
        jae .closing
        shl di, 4
        mov byte [cs:handle_names+di], 0
.closing:
        pop di
        jmp far [cs:old21]
.abort: mov ax, 4C02h
        jmp far [cs:old21]

; Counts the program's call in its classes.
count_call:
        inc word [calls]
        mov al, SAVED_AH
        call can_fail
        jne .disk
        inc word [fallible]
.disk:  call reaches_disk
        jne .r
        inc word [disk]
.r:     ret

; Which rule, if any, fires on this call: every matching rule counts it,
; the first that reaches its count fires. FIRED = the rule or 0.
match_rules:
        mov si, rules
        mov cx, [rule_count]
        jcxz .r
.rule:  mov al, SAVED_AH
        mov ah, [si+R_FUNC]
        cmp ah, 0FFh
        jne .exact
        cmp byte [si+R_KIND], 'C'
        je .disk
        call can_fail
        jne .next
        jmp .named
.disk:  call reaches_disk
        jne .next
        jmp .named
.exact: cmp al, ah
        jne .next
.named: cmp byte [si+R_NAME], 0
        je .count
        call name_matches
        jne .next
.count: inc word [si+R_SEEN]
        mov ax, [si+R_SEEN]
        cmp ax, [si+R_NTH]
        jne .next
        cmp FIRED, 0
        jne .next
        mov FIRED, si
.next:  add si, RULE_SIZE
        loop .rule
.r:     ret

; ZF set for a function that MS-DOS can refuse (AL = function).
can_fail:
        push di
        push cx
        mov di, fallible_functions
        mov cx, fallible_count
        push es
        push cs
        pop es
        repne scasb
        pop es
        pop cx
        pop di
        ret
fallible_functions:
        db 39h, 3Ah, 3Bh, 3Ch, 3Dh, 3Eh, 3Fh, 40h, 41h, 42h, 43h, 44h, 45h, 46h
        db 47h, 48h, 49h, 4Ah, 4Bh, 4Eh, 4Fh, 56h, 57h, 5Ah, 5Bh, 5Ch, 68h, 6Ch
fallible_count equ $ - fallible_functions

; ZF set for a function that reads or writes a disk (AL = function).
reaches_disk:
        push di
        push cx
        mov di, disk_functions
        mov cx, disk_count
        push es
        push cs
        pop es
        repne scasb
        pop es
        pop cx
        pop di
        ret
disk_functions:
        db 0Dh, 39h, 3Ah, 3Ch, 3Dh, 3Eh, 3Fh, 40h, 41h, 43h, 4Eh, 4Fh, 56h, 5Ah, 5Bh, 68h, 6Ch
disk_count equ $ - disk_functions

; ZF set when the call's file is the rule's at SI.
name_matches:
        push si
        push di
        push ax
        push es
        call call_file_name
        jc .no
        lea si, [si+R_NAME]
.compare:
        cmp byte [si], '*'              ; the rest matches
        je .done
        mov al, [es:di]
        call upper_case
        cmp al, [si]
        jne .done
        test al, al
        jz .done
        inc si
        inc di
        jmp .compare
.no:    or al, 1
.done:  pop es
        pop ax
        pop di
        pop si
        ret

; ES:DI = the call's file name, without its directories; CF when none.
call_file_name:
        mov al, SAVED_AH
        call takes_path
        jne .handle
        call path_name
        clc
        ret
.handle:
        call takes_handle
        jne .none
        mov di, SAVED_BX
        cmp di, HANDLES
        jae .none
        shl di, 4
        add di, handle_names
        push cs
        pop es
        cmp byte [di], 0
        je .none
        clc
        ret
.none:  stc
        ret

; ES:DI = the last part of the path the call had at DS:DX.
path_name:
        mov es, CALL_DS
        mov di, CALL_DX
; ES:DI = the last part of the path at ES:DI.
last_part:
        push bx
        mov bx, di
.last:  mov al, [es:di]
        inc di
        test al, al
        jz .found
        cmp al, '\'
        je .sep
        cmp al, ':'
        jne .last
.sep:   mov bx, di
        jmp .last
.found: mov di, bx
        pop bx
        ret

takes_path:                             ; ZF for a path at DS:DX
        cmp al, 39h
        jb .r
        cmp al, 3Dh
        jbe .yes
        cmp al, 41h
        je .r
        cmp al, 43h
        je .r
        cmp al, 4Bh
        je .r
        cmp al, 4Eh
        je .r
        cmp al, 56h
        je .r
        cmp al, 5Ah
        je .r
        cmp al, 5Bh
        je .r
        cmp al, 6Ch
        ret
.yes:   cmp al, al
.r:     ret

takes_handle:                           ; ZF for a handle in BX
        cmp al, 3Eh
        jb .r
        cmp al, 42h
        jbe .yes
        cmp al, 44h
        je .r
        cmp al, 45h
        je .r
        cmp al, 57h
        je .r
        cmp al, 68h
        ret
.yes:   cmp al, al
.r:     ret

; After the program's own opens and closes, the names of its handles.
note_handle:
        cmp TAG, 'P'
        jne .r
        test ANSWER_FLAGS, 1
        jnz .r
        mov al, CALL_AH
        cmp al, 3Eh
        je .forget
        cmp al, 3Ch
        je .keep
        cmp al, 3Dh
        je .keep
        cmp al, 5Bh
        je .keep
        cmp al, 5Ah
        jne .r
.keep:  mov bx, SAVED_AX
        cmp bx, HANDLES
        jae .r
        shl bx, 4
        add bx, handle_names
        push es
        call path_name
        mov cx, NAME_SIZE - 1
.copy:  mov al, [es:di]
        mov [bx], al
        inc di
        inc bx
        test al, al
        loopnz .copy
        mov byte [bx], 0
        pop es
.r:     ret
.forget:
        mov di, SAVED_BX
        cmp di, HANDLES
        jae .r
        shl di, 4
        mov byte [handle_names+di], 0
        ret

; The attributes the loader keeps: after the program's own calls that
; succeeded, 4300h answers what is kept, the others change it.
note_attributes:
        cmp byte [attr_on], 0
        je .r
        cmp TAG, 'P'
        jne .r
        test ANSWER_FLAGS, 1
        jnz .r
        mov al, CALL_AH
        cmp al, 43h
        je .attributes
        cmp al, 3Ch
        je .created
        cmp al, 5Bh
        je .created
        cmp al, 41h
        je .deleted
        cmp al, 56h
        je .renamed
.r:     ret
.attributes:
        push es
        call path_name
        call find_attributes
        pop es
        jc .r
        cmp byte [bp-24], 0             ; CALL_AL: 0 get, 1 set
        jne .set
        movzx ax, byte [bx+NAME_SIZE]
        mov SAVED_CX, ax
        ret
.set:   mov al, SAVED_CL
        mov [bx+NAME_SIZE], al
        ret
.created:
        push es
        call path_name
        call find_attributes
        jnc .have
        call new_attributes
.have:  pop es
        jc .r
        mov al, SAVED_CL                ; MS-DOS marks a new file archived
        or al, 20h
        mov [bx+NAME_SIZE], al
        ret
.deleted:
        push es
        call path_name
        call find_attributes
        pop es
        jc .r
        mov byte [bx], 0
        ret
.renamed:                               ; DS:DX old name, ES:DI new name
        push es
        mov es, SAVED_ES
        mov di, SAVED_DI
        call last_part
        call find_attributes
        jc .old
        mov byte [bx], 0                ; the new name's old entry goes
.old:   call path_name
        call find_attributes
        jc .done
        mov si, bx
        mov es, SAVED_ES
        mov di, SAVED_DI
        call last_part
        push ds
        push es
        pop ds
        push cs
        pop es
        xchg si, di                     ; DS:SI the new name, ES:DI the entry
        mov cx, NAME_SIZE - 1
.copy:  lodsb
        call upper_case
        stosb
        test al, al
        loopnz .copy
        mov byte [es:di], 0
        pop ds
.done:  pop es
        ret

; BX = the entry for the name at ES:DI; CF when there is none.
find_attributes:
        mov bx, attr_table
        mov cx, ATTRS
.entry: cmp byte [bx], 0
        je .next
        push di
        push bx
.compare:
        mov al, [es:di]
        call upper_case
        cmp al, [bx]
        jne .other
        test al, al
        jz .found
        inc di
        inc bx
        jmp .compare
.found: pop bx
        pop di
        clc
        ret
.other: pop bx
        pop di
.next:  add bx, ATTR_SIZE
        loop .entry
        stc
        ret

; BX = a free entry named as ES:DI; CF when the table is full.
new_attributes:
        mov bx, attr_table
        mov cx, ATTRS
.entry: cmp byte [bx], 0
        je .free
        add bx, ATTR_SIZE
        loop .entry
        stc
        ret
.free:  push di
        push bx
        mov cx, NAME_SIZE - 1
.copy:  mov al, [es:di]
        call upper_case
        mov [bx], al
        inc di
        inc bx
        test al, al
        loopnz .copy
        mov byte [bx], 0
        pop bx
        pop di
        clc
        ret

; Loads the program (4B01h), then enters it with the trap flag set, the
; way a debugger does; it ends through its PSP's terminate address.
start_traced:
        mov ax, 3501h
        int 21h
        mov [old01], bx
        mov [old01+2], es
        push cs
        pop es
        mov ax, 2501h
        mov dx, trap
        int 21h
        mov word [ticks], 0
        mov byte [running], 1
        mov [saved_sp], sp
        mov ax, 4B01h
        mov dx, program
        mov bx, exec_block
        int 21h
        jc .refused
        mov ah, 62h                     ; the program's PSP is the current one
        pushf
        call far [old21]
        mov [program_psp], bx
        mov es, bx
        mov word [es:0Ah], after_traced
        mov [es:0Ch], cs
        les si, [block_csip]
        cmp byte [es:si], 9Ch           ; a PUSHF first
        jne .enter
        mov byte [pushf_done], 1
.enter: mov bx, [program_psp]
        cli
        mov ss, [block_sssp+2]
        mov sp, [block_sssp]
        sti
        push word 0302h                 ; IF and TF
        push word [cs:block_csip+2]
        push word [cs:block_csip]
        mov ds, bx
        mov es, bx
        xor ax, ax
        xor bx, bx
        iret
.refused:
        mov [exec_error], ax
        mov word [exit_code], 0FFh
        mov byte [running], 0
        jmp restore_trap

after_traced:
        cli
        mov bx, cs
        mov ss, bx
        mov sp, [cs:saved_sp]
        sti
        mov ds, bx
        mov es, bx
        mov byte [running], 0
        mov ah, 4Dh
        int 21h
        mov [exit_code], ax
restore_trap:
        push ds
        lds dx, [old01]
        mov ax, 2501h
        int 21h
        pop ds
        ret

; After each instruction of the traced start: a PUSHF just done has its
; word changed; a POPF next gets the trap flag in its word, so that the
; tracing goes on; an INT next ends the tracing.
trap:   push bp
        mov bp, sp
        push ax
        push si
        push ds
        cmp byte [cs:pushf_done], 0
        je .next
        mov byte [cs:pushf_done], 0
        cmp byte [cs:processor], 8
        jne .p286
        or word [bp+8], 0F000h
        jmp .next
.p286:  and word [bp+8], 0FFFh
.next:  lds si, [bp+2]
        mov al, [si]
        cmp al, 9Ch
        jne .popf
        mov byte [cs:pushf_done], 1
.popf:  cmp al, 9Dh                     ; a POPF keeps the trap flag
        jne .int
        or word [bp+8], 100h
.int:   cmp al, 0CDh
        jne .r
        and word [bp+6], ~100h
.r:     pop ds
        pop si
        pop ax
        pop bp
        iret

hook1c: inc word [cs:ticks]
        push ax
        push cx
        push si
        mov si, keys
        mov cx, [cs:key_count]
        jcxz .done
.key:   cmp byte [cs:si+K_DONE], 0
        jne .next
        mov ax, [cs:ticks]
        cmp byte [cs:si+K_KIND], 'K'
        je .due
        cmp byte [cs:si+K_KIND], 'j'
        je .from_06
        cmp byte [cs:seen_0c], 0
        je .next
        sub ax, [cs:ticks_0c]
        jmp .due
.from_06:
        cmp byte [cs:seen_06], 0
        je .next
        sub ax, [cs:ticks_06]
.due:   cmp ax, [cs:si+K_TICKS]
        jb .next
        push cx
        mov cx, [cs:si+K_KEY]
        mov ah, 05h
        int 16h
        pop cx
        mov byte [cs:si+K_DONE], 1
.next:  add si, KEY_SIZE
        loop .key
.done:  pop si
        pop cx
        pop ax
        jmp far [cs:old1c]

; ------------------------------------------------------------ the log

log_call:                               ; tag, registers, file name
        mov al, TAG
        call log_char
        mov al, ' '
        call log_char
        mov ax, SAVED_AX
        call log_hex16_blank
        mov ax, SAVED_BX
        call log_hex16_blank
        mov ax, SAVED_CX
        call log_hex16_blank
        mov ax, SAVED_DX
        call log_hex16
        push es
        mov al, SAVED_AH
        call takes_path
        jne .handle
        mov es, CALL_DS                 ; a path: all of it
        mov di, CALL_DX
        call log_path
        cmp SAVED_AH, 56h
        jne .done
        mov al, ' '
        call log_char
        mov al, '>'
        call log_char
        mov es, SAVED_ES
        mov di, SAVED_DI
        call log_path
        jmp .done
.handle:
        call call_file_name
        jc .done
        call log_path
.done:  pop es
        ret

log_path:                               ; a blank and the name at ES:DI
        mov al, ' '
        call log_char
        mov cx, 130
.name:  mov al, [es:di]
        test al, al
        jz .r
        call log_char
        inc di
        loop .name
.r:     ret

log_char:                               ; keeps every register
        push di
        mov di, [cs:log_end]
        cmp di, log_buffer + LOG_SIZE
        jae .full
        mov [cs:di], al
        inc word [cs:log_end]
.full:  pop di
        ret

log_crlf:
        push ax
        mov al, 13
        call log_char
        mov al, 10
        call log_char
        pop ax
        ret

log_hex16_blank:
        call log_hex16
        push ax
        mov al, ' '
        call log_char
        pop ax
        ret

log_hex16:
        xchg al, ah
        call log_hex8
        xchg al, ah
log_hex8:
        push ax
        shr al, 4
        call log_digit
        pop ax
        push ax
        call log_digit
        pop ax
        ret
log_digit:
        and al, 0Fh
        add al, '0'
        cmp al, '9'
        jbe .put
        add al, 7
.put:   jmp log_char

log_decimal:                            ; AX, without leading zeros
        push ax
        push bx
        push cx
        push dx
        mov bx, 10
        xor cx, cx
.split: xor dx, dx
        div bx
        push dx
        inc cx
        test ax, ax
        jnz .split
.put:   pop ax
        call log_digit
        loop .put
        pop dx
        pop cx
        pop bx
        pop ax
        ret

%macro LOG_TEXT 1
        jmp %%after
%%text: db %1, 0
%%after:
        push si
        mov si, %%text
        call log_text
        pop si
%endmacro

log_text:                               ; SI -> NUL-ended text
        push ax
.next:  lodsb
        test al, al
        jz .e
        call log_char
        jmp .next
.e:     pop ax
        ret

log_pair:                               ; "BBBB:AAAA" from AX and DX
        call log_hex16
        mov al, ':'
        call log_char
        mov ax, dx
        jmp log_hex16

write_summary:
        LOG_TEXT "exit="
        mov ax, [exit_code]
        call log_hex16
        LOG_TEXT " exec="
        mov ax, [exec_error]
        call log_hex16
        mov si, vec_same
        mov bx, vector_names
        mov cx, 4
.vector:
        LOG_TEXT " v"
        push si
        mov si, bx
        call log_text
        pop si
        add bx, 3
        cmp byte [si], 0
        jne .same
        LOG_TEXT "=changed"
        jmp .next
.same:  LOG_TEXT "=same"
.next:  inc si
        loop .vector
        LOG_TEXT " brk="
        mov al, [break_before]
        call log_hex8
        mov al, ':'
        call log_char
        mov al, [break_after]
        call log_hex8
        LOG_TEXT " shape="
        mov ax, [shape_before]
        mov dx, [shape_after]
        call log_pair
        LOG_TEXT " pos="
        mov ax, [pos_before]
        mov dx, [pos_after]
        call log_pair
        LOG_TEXT " free="
        mov ax, [free_before]
        mov dx, [free_after]
        call log_pair
        LOG_TEXT " psp="
        mov ax, [program_psp]
        call log_hex16
        LOG_TEXT " calls="
        mov ax, [calls]
        call log_decimal
        LOG_TEXT " fallible="
        mov ax, [fallible]
        call log_decimal
        LOG_TEXT " disk="
        mov ax, [disk]
        call log_decimal
        LOG_TEXT " open="                 ; files the program left open
        xor ax, ax
        mov si, handle_names
        mov cx, HANDLES
.handle:
        cmp byte [si], 0
        je .closed
        inc ax
.closed:
        add si, NAME_SIZE
        loop .handle
        call log_decimal
        cmp byte [left_known], 0
        je .left_done
        LOG_TEXT " left="
        movzx cx, byte [left_count]
        jcxz .nothing_left
        mov si, left_keys
.left:  lodsb
        call log_hex8
        loop .left
        jmp .left_done
.nothing_left:
        LOG_TEXT "none"
.left_done:
        cmp byte [attr_on], 0
        je .end
        LOG_TEXT " attr="
        push es
        push cs
        pop es
        mov di, attr_name
        call find_attributes
        pop es
        jc .gone
        mov al, [bx+NAME_SIZE]
        call log_hex8
        jmp .end
.gone:  LOG_TEXT "none"
.end:   jmp log_crlf
vector_names: db "00", 0, "04", 0, "23", 0, "24", 0

write_log:
        mov dx, log_file_name
        mov si, log_buffer
        mov cx, [log_end]
        sub cx, si
        jmp write_file

write_file:                             ; DX name, SI bytes, CX count
        push cx
        mov ah, 3Ch
        xor cx, cx
        int 21h
        pop cx
        jc .r
        mov bx, ax
        mov ah, 40h
        mov dx, si
        int 21h
        mov ah, 3Eh
        int 21h
.r:     ret

; The screen as the program left it: SCREEN.BIN holds the characters and
; attributes of every row, SCREEN.TXT a line "mode=MM cols=CC rows=RR
; row=RR col=CC shape=SSSS" (hexadecimal, rows and columns from 0), then
; the characters, a line per row.
dump_screen:
        mov ah, 0Fh
        int 10h
        mov [screen_mode], al
        mov [screen_cols], ah
        call cursor_now
        mov [screen_pos], dx
        mov [screen_shape], cx
        push es
        mov ax, 40h
        mov es, ax
        mov al, [es:84h]
        inc al
        mov [screen_rows], al
        mov ax, [es:4Eh]
        mov [screen_start], ax
        pop es
        mov al, [screen_rows]
        mul byte [screen_cols]
        shl ax, 1
        mov [screen_bytes], ax
        call name_beside_log            ; SCREEN.BIN beside the log
        mov si, screen_bin
        call append_name
        push ds
        mov ah, 3Ch
        xor cx, cx
        mov dx, screen_name
        int 21h
        jc .text
        mov bx, ax
        mov cx, [screen_bytes]
        mov dx, [screen_start]
        mov ax, 0B800h
        mov ds, ax
        mov ah, 40h
        int 21h
        mov ah, 3Eh
        int 21h
.text:  pop ds
        mov word [log_end], log_buffer
        LOG_TEXT "mode="
        mov al, [screen_mode]
        call log_hex8
        LOG_TEXT " cols="
        mov al, [screen_cols]
        call log_hex8
        LOG_TEXT " rows="
        mov al, [screen_rows]
        call log_hex8
        LOG_TEXT " row="
        mov al, [screen_pos+1]
        call log_hex8
        LOG_TEXT " col="
        mov al, [screen_pos]
        call log_hex8
        LOG_TEXT " shape="
        mov ax, [screen_shape]
        call log_hex16
        call log_crlf
        push ds
        mov si, [screen_start]
        mov ax, 0B800h
        mov ds, ax
        movzx dx, byte [cs:screen_rows]
.row:   movzx cx, byte [cs:screen_cols]
.col:   lodsw
        call log_char
        loop .col
        call log_crlf
        dec dx
        jnz .row
        pop ds
        call name_beside_log
        mov si, screen_txt
        call append_name
        mov dx, screen_name
        mov si, log_buffer
        mov cx, [log_end]
        sub cx, si
        jmp write_file

; screen_name = the log's directory; DI after it.
name_beside_log:
        mov si, log_file_name
        mov di, screen_name
        mov bx, di
.copy:  lodsb
        stosb
        cmp al, '\'
        jne .not_sep
        mov bx, di
.not_sep:
        test al, al
        jnz .copy
        mov di, bx
        ret
append_name:
        lodsb
        stosb
        test al, al
        jnz append_name
        ret
screen_bin: db "SCREEN.BIN", 0
screen_txt: db "SCREEN.TXT", 0

; ------------------------------------------------------------ data

; A block device's header for BP:SI at INT 24h (attribute bit 15 clear).
device_header:
        dd -1
        dw 0
        dw 0, 0
        db 1, 0, 0, 0, 0, 0, 0, 0
exec_block:
block_env:  dw 0
block_tail: dw tail, 0
block_fcb1: dw empty_fcb, 0
block_fcb2: dw empty_fcb, 0
block_sssp: dd 0                        ; given by function 4B01h
block_csip: dd 0
empty_fcb:  times 37 db 0
log_end:    dw log_buffer

        section .bss
bss_start:
own_psp:        resw 1
program_psp:    resw 1
old21:          resd 1
old1c:          resd 1
old01:          resd 1
processor:      resb 1
raised_vector:  resd 1
pushf_done:     resb 1
saved_sp:       resw 1
running:        resb 1
exit_code:      resw 1
exec_error:     resw 1
ticks:          resw 1
ticks_0c:       resw 1
seen_0c:        resb 1
ticks_06:       resw 1
seen_06:        resb 1
version_on:     resb 1
version:        resw 1
extended_on:    resb 1
extended:       resw 3
break_on:       resb 1
break_value:    resb 1
break_before:   resb 1
break_after:    resb 1
video_mode_on:  resb 1
video_mode:     resw 1
fill_on:        resb 1
shape_on:       resb 1
shape_value:    resw 1
left_known:     resb 1
left_count:     resb 1
left_keys:      resb 8
lose_stack:     resb 1
hog_on:         resb 1
hog_keep:       resw 1
hog_segment:    resw 1
want_dump:      resb 1
tail_given:     resb 1
env_given:      resb 1
env_length:     resw 1
vec00:          resd 1
vec04:          resd 1
vec23:          resd 1
vec24:          resd 1
vec_same:       resb 4
shape_before:   resw 1
shape_after:    resw 1
pos_before:     resw 1
pos_after:      resw 1
free_before:    resw 1
free_after:     resw 1
calls:          resw 1
fallible:       resw 1
disk:           resw 1
critical_code:  resb 1
critical_kind:  resb 1
critical_answer: resb 1
critical_function: resb 1
critical_pending: resb 1
screen_mode:    resb 1
screen_cols:    resb 1
screen_rows:    resb 1
screen_pos:     resw 1
screen_shape:   resw 1
screen_start:   resw 1
screen_bytes:   resw 1
rule_count:     resw 1
key_count:      resw 1
log_dir_end:    resw 1
rules:          resb RULES * RULE_SIZE
keys:           resb KEYS * KEY_SIZE
handle_names:   resb HANDLES * NAME_SIZE
attr_on:        resb 1
attr_name:      resb NAME_SIZE
attr_table:     resb ATTRS * ATTR_SIZE
program:        resb 128
option_file:    resb 128
log_file_name:       resb 128
screen_name:    resb 128
tail:           resb 130
env_text:       resb 2048
file_buffer:    resb 2048
                resb 512                ; a stack left to a program by /Y
junk_frame:     resw 3
                alignb 16
log_buffer:     resb LOG_SIZE
                resb 1024
stack_top:
bss_end:
image_end:
