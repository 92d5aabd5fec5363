; FAKESHEL.COM: a stand-in for the command interpreter.
;
; It appends the command tail record it receives (the count byte, the bytes
; and the CR that ends them) to \BIN\SHELL.DAT; with the environment entry
; MODE=, sets the video mode it names (hexadecimal, as the loader's /A: the
; mode, plus 100h for the 8x8 font, 50 rows on a VGA, or 200h for 350 scan
; lines and the 8x8 font, 43 rows), as a lister may leave the screen;
; writes the value of the environment entry SAYS=, if there is one, to
; standard output, then does what the lister would have done through the
; redirection: writes the bytes of the file that the environment entry
; LISTING= names into TOPTEN.TXT.
        cpu 386
        org 100h

        movzx cx, byte [80h]
        add cx, 2
        mov dx, 80h
        mov si, record_name
        call append_to
        mov di, mode_entry
        call find_entry
        jc .said_mode
        call hex_value
        push cs
        pop ds
        mov [mode_value], ax
        cmp ah, 2
        jne .mode
        mov ax, 1201h                   ; 350 scan lines, for the next mode set
        mov bl, 30h
        int 10h
.mode:  xor ah, ah
        mov al, [mode_value]
        int 10h
        cmp byte [mode_value+1], 0
        je .said_mode
        mov ax, 1112h                   ; the 8x8 font
        xor bl, bl
        int 10h
.said_mode:
        push cs
        pop ds
        mov di, says_entry
        call find_entry
        jc .create
        mov dx, si
        xor cx, cx
.length:
        lodsb
        test al, al
        jz .say
        inc cx
        jmp .length
.say:   mov bx, 1
        mov ah, 40h
        int 21h
.create:
        push cs
        pop ds
        mov ah, 3Ch
        xor cx, cx
        mov dx, listing_name
        int 21h
        jc .done
        mov [handle], ax
        mov di, listing_entry
        call find_entry
        jc .close
        mov dx, si
        mov bx, [cs:handle]
        call copy_file_to
.close: mov bx, [handle]
        mov ah, 3Eh
        int 21h
.done:  mov ax, 4C00h
        int 21h

; AX = the hexadecimal number at DS:SI (capitals), up to its NUL.
hex_value:
        xor ax, ax
.digit: mov bl, [si]
        test bl, bl
        jz .r
        sub bl, '0'
        cmp bl, 9
        jbe .add
        sub bl, 'A' - '0' - 10
.add:   shl ax, 4
        or al, bl
        inc si
        jmp .digit
.r:     ret

%include "programs.inc"

record_name:   db "\BIN\SHELL.DAT", 0
listing_name:  db "TOPTEN.TXT", 0
listing_entry: db "LISTING=", 0
says_entry:    db "SAYS=", 0
mode_entry:    db "MODE=", 0
mode_value:    dw 0
handle:        dw 0
buffer:        times 512 db 0
