; ERRTO.COM: runs a program with its standard error (handle 2) in a file.
;
; usage: ERRTO FILE PROGRAM [tail]
; FILE is created (or emptied); PROGRAM is the program's full name, with
; its extension; the rest of the line, its first blank included, is the
; program's command tail. ERRTO ends with the program's exit code (FFh
; when it could not be started). DOS's shell cannot redirect handle 2;
; the tests of TOPTEN.COM need its messages apart from its listing.
        cpu 386
        org 100h

        mov sp, stack_top
        mov ah, 4Ah                     ; keep only what ERRTO needs
        mov bx, (image_end - $$ + 100h + 15) / 16
        int 21h
        mov si, 81h
        call skip_blanks
        mov [file_name], si
        call to_blank
        mov byte [si], 0
        inc si
        call skip_blanks
        mov [program_name], si
        call to_blank
        mov bp, si                      ; where the name ends: its tail begins
        mov di, tail_record + 1
        xor bx, bx
.tail:  mov al, [si]
        cmp al, 13
        je .tail_end
        mov [di], al
        inc di
        inc si
        inc bx
        jmp .tail
.tail_end:
        mov byte [di], 13
        mov [tail_record], bl
        mov byte [bp], 0
        mov ah, 3Ch
        xor cx, cx
        mov dx, [file_name]
        int 21h
        jc .fail
        mov bx, ax
        mov cx, 2
        mov ah, 46h
        int 21h
        mov ah, 3Eh
        int 21h
        mov [block_tail + 2], cs
        mov [block_fcb1 + 2], cs
        mov [block_fcb2 + 2], cs
        mov [saved_sp], sp
        mov ax, 4B00h
        mov dx, [program_name]
        mov bx, parameter_block
        int 21h
        cli
        mov sp, cs
        mov ss, sp
        mov sp, [cs:saved_sp]
        sti
        push cs
        pop ds
        push cs
        pop es
        jc .fail
        mov ah, 4Dh
        int 21h
        mov ah, 4Ch
        int 21h
.fail:  mov ax, 4CFFh
        int 21h

; SI past blanks in the tail.
skip_blanks:
        cmp byte [si], ' '
        jne .r
        inc si
        jmp skip_blanks
.r:     ret

; SI at the blank or CR after the word.
to_blank:
        mov al, [si]
        cmp al, ' '
        je .r
        cmp al, 13
        je .r
        inc si
        jmp to_blank
.r:     ret

file_name:      dw 0
program_name:   dw 0
saved_sp:       dw 0
parameter_block:
                dw 0                    ; ERRTO's own environment
block_tail:     dw tail_record, 0
block_fcb1:     dw fcb, 0
block_fcb2:     dw fcb, 0
fcb:            times 37 db 0
tail_record:    times 130 db 0
                times 256 db 0
stack_top:
image_end:
