; SNAPSHOT.COM: runs a program, then writes the text screen it left to
; SCREEN.TXT and ends with the program's exit code. The shell would write
; its prompt over the screen before any later command could look at it.
;     SNAPSHOT PROG.COM [tail]
; SCREEN.TXT: a first line "rows R columns C cursor row Y column X" (counted
; from 1), then every row of the screen, trailing blanks cut, CR LF each.
        cpu 8086
        org 100h

start:  mov sp, stack_top
        mov ah, 4Ah                     ; keep only our own memory
        mov bx, stack_top + 15
        mov cl, 4
        shr bx, cl
        int 21h
        ; the program's name: the first word of our tail
        mov si, 81h
.blank: lodsb
        cmp al, ' '
        je .blank
        mov di, program
.name:  cmp al, ' '
        je .named
        cmp al, 13
        je .named
        stosb
        lodsb
        jmp .name
.named: mov byte [di], 0
        dec si                          ; the rest, from the blank on, is its tail
        mov di, child_tail + 1
        xor cx, cx
.tail:  lodsb
        cmp al, 13
        je .tailed
        stosb
        inc cx
        jmp .tail
.tailed:
        mov al, 13
        stosb
        mov [child_tail], cl
        mov [block_tail + 2], cs
        mov [block_fcb1 + 2], cs
        mov [block_fcb2 + 2], cs
        mov dx, program
        mov bx, exec_block
        mov ax, 4B00h
        int 21h
        cli                             ; DOS 2 keeps no register across this
        mov ax, cs
        mov ss, ax
        mov sp, stack_top
        sti
        mov ds, ax
        mov es, ax
        mov byte [exit_code], 0FFh
        jc .dump
        mov ah, 4Dh
        int 21h
        mov [exit_code], al
.dump:  call dump_screen
        mov ah, 4Ch
        mov al, [exit_code]
        int 21h

; Writes SCREEN.TXT from the BIOS data area and the text-mode memory.
dump_screen:
        push ds
        mov ax, 40h
        mov ds, ax
        mov ax, [4Ah]
        mov bl, [84h]
        mov dx, [4Eh]                   ; the page's offset in video memory
        mov cl, [62h]
        xor ch, ch
        mov si, cx
        shl si, 1
        mov cx, [50h + si]              ; the page's cursor: CH row, CL column
        mov bh, [49h]
        pop ds
        mov [columns], ax
        inc bl
        cmp bl, 1
        jne .rows
        mov bl, 25
.rows:  mov [rows], bl
        mov [page_offset], dx
        mov [cursor], cx
        mov word [video_segment], 0B800h
        cmp bh, 7
        jne .create
        mov word [video_segment], 0B000h
.create:
        mov ah, 3Ch
        xor cx, cx
        mov dx, screen_name
        int 21h
        jc .done
        mov [handle], ax
        mov di, line
        mov si, text_rows
        call copy_text
        mov al, [rows]
        call put_number
        mov si, text_columns
        call copy_text
        mov al, [columns]
        call put_number
        mov si, text_cursor
        call copy_text
        mov al, [cursor + 1]
        inc al
        call put_number
        mov si, text_column
        call copy_text
        mov al, [cursor]
        inc al
        call put_number
        call end_line
        mov si, [page_offset]
        mov bl, [rows]
.row:   mov di, line
        mov cx, [columns]
        push ds
        mov ds, [video_segment]
.cell:  lodsw
        stosb
        loop .cell
        pop ds
.trim:  cmp di, line
        je .trimmed
        cmp byte [di - 1], ' '
        jne .trimmed
        dec di
        jmp .trim
.trimmed:
        call end_line
        dec bl
        jnz .row
        mov ah, 3Eh
        mov bx, [handle]
        int 21h
.done:  ret

; Copies the NUL-ended text at SI to DI.
copy_text:
        lodsb
        test al, al
        jz .end
        stosb
        jmp copy_text
.end:   ret

; Writes AL (0 to 255) in decimal at DI.
put_number:
        xor ah, ah
        mov cl, 10
        xor dx, dx
.digit: div cl
        push ax
        inc dx
        xor ah, ah
        test al, al
        jnz .digit
.put:   pop ax
        mov al, ah
        add al, '0'
        stosb
        dec dx
        jnz .put
        ret

; Adds CR LF to the line from `line` to DI and writes it out.
end_line:
        push bx
        push si
        mov ax, 0A0Dh
        stosw
        mov cx, di
        sub cx, line
        mov dx, line
        mov bx, [handle]
        mov ah, 40h
        int 21h
        pop si
        pop bx
        ret

screen_name:    db "SCREEN.TXT", 0
text_rows:      db "rows ", 0
text_columns:   db " columns ", 0
text_cursor:    db " cursor row ", 0
text_column:    db " column ", 0
empty_fcb:      db 0, "           ", 0, 0, 0, 0
exec_block:     dw 0
block_tail:     dw child_tail, 0
block_fcb1:     dw empty_fcb, 0
block_fcb2:     dw empty_fcb, 0

image_end:
        absolute image_end
exit_code:      resb 1
rows:           resb 1
columns:        resw 1
cursor:         resw 1
page_offset:    resw 1
video_segment:  resw 1
handle:         resw 1
program:        resb 128
child_tail:     resb 130
line:           resb 300
                resb 512
stack_top:
