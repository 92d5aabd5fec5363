; The start of a packed .COM (TOPTEN.COM): the program's image follows this
; code, compressed by pack_com (support/dos/pack_com.cpp). DOS enters here
; at 0100h with CS = DS = ES = SS = the program segment prefix.
;
; The code and the packed image are copied just past the end of the
; unpacked image, where unpacking cannot reach them, and unpacked from
; there to 0100h; then the program's own start-up code runs from 0100h as
; if DOS had loaded it unpacked. A block too small for the copy gives the
; program's own report, "Out of memory", and exit code 1.
;
; 8086 instructions only: on an older processor the program's start-up
; code must still get to say that it needs an 80386.
;
; The packed stream: control bits, eight to a byte, the highest first,
; each control byte placed where the first of its bits is needed, between
; the bytes. Bit 0: a literal byte follows. Bit 1: a copy of earlier
; output: its length, then the high byte of its distance less one, each
; in interlaced Elias gamma (value + 1 for the distance), then the low
; byte of the distance less one.
        cpu 8086
        org 100h

start:  jmp short begin
        nop
; Filled in by pack_com.
image_end:      dw 0    ; 0100h + the unpacked image's size
copy_segment:   dw 0    ; paragraphs from the prefix to where the copy goes
needed:         dw 0    ; paragraphs the copy needs, from the prefix
packed_end:     dw 0    ; 0100h + the packed file's size

begin:  mov ax, cs
        mov bx, [2]             ; the first segment past the program's block
        sub bx, ax
        cmp bx, [needed]
        jb no_memory
        mov dx, sp              ; the stack DOS gave, for the program
        mov bx, ax
        add bx, [copy_segment]
        cli                     ; a stack below the copy, out of the way
        mov ss, bx
        mov sp, 100h
        sti
        push dx
        mov es, bx
        mov si, 100h
        mov di, si
        mov cx, [packed_end]
        sub cx, si
        cld
        rep movsb
        push es
        mov ax, unpack
        push ax
        retf

unpack: push cs                 ; DS: the copy; ES: the program segment
        pop ds
        mov ax, ss
        sub ax, [copy_segment]
        mov es, ax
        mov si, stream
        mov di, 100h
        mov al, 80h             ; no control bits yet
.next:  cmp di, [image_end]
        jae .done
        call bit
        jc .copy
        movsb
        jmp short .next
.copy:  call gamma
        inc cx
        push cx
        call gamma
        dec cx
        mov bh, cl
        mov bl, [si]
        inc si
        inc bx
        pop cx
        push si
        push ds
        mov si, di
        sub si, bx
        push es
        pop ds
        rep movsb
        pop ds
        pop si
        jmp short .next
.done:  pop dx
        mov ax, es
        cli
        mov ss, ax
        mov sp, dx
        sti
        mov ds, ax
        push ax
        mov ax, 100h
        push ax
        retf

; CF: the next control bit.
bit:    add al, al
        jnz .r
        lodsb
        adc al, al
.r:     ret

; CX: an interlaced Elias gamma value (1 or more).
gamma:  mov cx, 1
.more:  call bit
        jnc .r
        call bit
        adc cx, cx
        jmp short .more
.r:     ret

no_memory:
        mov si, out_of_memory
.say:   mov dl, [si]
        test dl, dl
        jz .said
        mov ah, 06h
        int 21h
        inc si
        jmp short .say
.said:  mov ah, 30h
        int 21h
        cmp al, 2
        jb .quietly
        mov ax, 4C01h
        int 21h
.quietly:
        int 20h

out_of_memory:
        db 13, 10, "Out of memory", 13, 10, 0

stream:
