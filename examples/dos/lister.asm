; TOPTEN.COM for the MS-DOS demo: a stand-in for the board's lister that
; writes the sample board's caller listing (made by the Linux topten from
; examples/CALLERS.LOG) to standard output, whatever its arguments.
;     nasm -f bin -i DIR/ -o TOPTEN.COM lister.asm   (DIR holds LISTING.TXT)
        org 100h
        mov ah, 40h
        mov bx, 1
        mov cx, listing_end - listing
        mov dx, listing
        int 21h
        mov ax, 4C00h
        int 21h
listing:
        incbin "LISTING.TXT"
listing_end:
