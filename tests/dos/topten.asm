; TOPTEN.COM: a stand-in for the caller-statistics lister.
;
; It notes what it finds while it runs, as a line appended to \BIN\LISTER.TXT:
;   free=XXXX v00=SSSS:OOOO v04=SSSS:OOOO v24=SSSS:OOOO brk=XX cur=XXXX tail=...
; (the largest free memory block in paragraphs, the divide-error, overflow
; and critical-error vectors, Ctrl-Break checking, the cursor's shape, and
; its command tail as received, up to its CR), then writes the value of the
; environment entry COMPLAINT=, if there is one, and CR LF to standard
; error, and the bytes of the file that the environment entry LISTING=
; names to standard output, if there is one.
        cpu 386
        org 100h

        mov sp, end_of_program
        mov ah, 4Ah                     ; keep only its own memory
        mov bx, end_of_program
        add bx, 15
        shr bx, 4
        int 21h
        mov di, line
        mov si, free_text
        call put_text
        mov ah, 48h
        mov bx, 0FFFFh
        int 21h
        mov ax, bx
        call put_hex16
        mov si, v00_text
        mov al, 00h
        call put_vector
        mov si, v04_text
        mov al, 04h
        call put_vector
        mov si, v24_text
        mov al, 24h
        call put_vector
        mov si, break_text
        call put_text
        mov ax, 3300h
        int 21h
        movzx ax, dl
        call put_hex16
        mov si, cursor_text
        call put_text
        mov ah, 03h
        xor bh, bh
        int 10h
        mov ax, cx
        call put_hex16
        mov si, tail_text
        call put_text
        mov si, 81h
.tail:  lodsb
        cmp al, 13
        je .tail_end
        stosb
        jmp .tail
.tail_end:
        mov ax, 0A0Dh
        stosw
        mov cx, di
        mov dx, line
        sub cx, dx
        mov si, record_name
        call append_to
        mov di, complaint_entry
        call find_entry
        jc .no_complaint
        mov dx, si
        xor cx, cx
.length:
        cmp byte [si], 0
        je .complain
        inc si
        inc cx
        jmp .length
.complain:
        mov bx, 2
        mov ah, 40h
        int 21h
        push cs
        pop ds
        mov dx, line_end
        mov cx, 2
        mov ah, 40h
        int 21h
.no_complaint:
        push cs
        pop ds
        mov di, listing_entry
        call find_entry
        jc .done
        mov dx, si
        mov bx, 1
        call copy_file_to
.done:  mov ax, 4C00h
        int 21h

put_text:                               ; CS:SI, NUL-ended, to ES:DI
        lodsb
        test al, al
        jz .r
        stosb
        jmp put_text
.r:     ret

put_vector:                             ; text at SI, then vector AL
        call put_text
        push es
        mov ah, 35h
        int 21h
        mov ax, es
        pop es
        call put_hex16
        mov al, ':'
        stosb
        mov ax, bx
        jmp put_hex16

%include "programs.inc"

free_text:     db "free=", 0
v00_text:      db " v00=", 0
v04_text:      db " v04=", 0
v24_text:      db " v24=", 0
break_text:    db " brk=", 0
cursor_text:   db " cur=", 0
tail_text:     db " tail=", 0
record_name:   db "\BIN\LISTER.TXT", 0
listing_entry: db "LISTING=", 0
complaint_entry: db "COMPLAINT=", 0
line_end:      db 13, 10
line:          times 256 db 0
buffer:        times 512 db 0
               times 256 db 0  ; the stack
end_of_program:
