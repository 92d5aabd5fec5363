; FAKESHEL.COM: a stand-in for the command interpreter.
;
; It appends the command tail record it receives (the count byte, the bytes
; and the CR that ends them) to \BIN\SHELL.DAT, writes the value of the
; environment entry SAYS=, if there is one, to standard output, then does
; what the lister would have done through the redirection: writes the bytes
; of the file that the environment entry LISTING= names into TOPTEN.TXT.
        cpu 386
        org 100h

        movzx cx, byte [80h]
        add cx, 2
        mov dx, 80h
        mov si, record_name
        call append_to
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

%include "programs.inc"

record_name:   db "\BIN\SHELL.DAT", 0
listing_name:  db "TOPTEN.TXT", 0
listing_entry: db "LISTING=", 0
says_entry:    db "SAYS=", 0
handle:        dw 0
buffer:        times 512 db 0
