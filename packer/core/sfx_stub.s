| The 68000 stub of the self-extracting programs, as stored in sfxp (maksfx.cpp):
| a GEMDOS program header and 230 bytes of position-independent code. The tests
| assemble this file and compare it with sfxp byte for byte, and compare the
| *_field labels (the low three bytes of the five fields maksfx patches) with the
| offsets sfx.h names. The patched fields hold the values sfxp is stored with.
|
| Registers: a5 = T, the text start (later the base page), a6 = the packed stream,
| a4 = the unpacked output, a3 = the unpacked program's header.
        .text
        .globl  data_length_field, bss_length_field, data_end_field, moved_end_field, longwords_field

| GEMDOS program header.
        .word   0x601A                  | magic
        .long   stub_end - start        | text length: 230
        .set    data_length_field, . + 1
        .long   116100                  | data length: L, the packed file rounded up to 4
        .set    bss_length_field, . + 1
        .long   148008                  | BSS length: G + max(B, 250)
        .long   0                       | symbol table length
        .long   0                       | reserved
        .long   0                       | program flags
        .word   0                       | relocatable: a relocation table follows the data

| Move the packed stream (the data segment after its 32-byte packed-file header)
| up by G, so that the output growing from T - 28 stays behind the bytes read.
start:  lea     start(%pc),%a5          | T
        movea.l %a5,%a0
        .set    data_end_field, . + 3
        adda.l  #116330,%a0             | end of the data segment: T + L + 230
        movea.l %a5,%a6
        .set    moved_end_field, . + 3
        adda.l  #223292,%a6             | end of the moved stream: T + L + 230 + G
        movea.l %a6,%a4
        .set    longwords_field, . + 3
        move.l  #29017,%d2              | longwords of stream: (L - 32) / 4
1:      move.l  -(%a0),-(%a6)
        subq.l  #1,%d2
        bne.s   1b
| Copy the rest of the code to just above the moved stream and go on there.
        movea.l %a4,%a3
        lea     unpack(%pc),%a1
        moveq   #(stub_end - unpack) / 4 - 1,%d2  | 45 longwords
2:      move.l  (%a1)+,(%a4)+
        dbf     %d2,2b
        jmp     (%a3)

| Unpack the C3 stream from a6 to T - 28: the program's own header fills the end
| of the base page and its text lands at T.
unpack: lea     -28(%a5),%a4
        clr.l   %d0
        moveq   #6,%d4                  | bit 6 of a match token: the long form
        moveq   #63,%d5                 | length bits of a match token
token:  clr.w   %d0
        move.b  (%a6)+,%d0
        bmi.s   match
        beq.s   unpacked                | the end byte
        subq.w  #1,%d0                  | literal run of d0 bytes
3:      move.b  (%a6)+,(%a4)+
        dbf     %d0,3b
        bra.s   token
match:  move.b  %d0,%d2
        and.w   %d5,%d2
        btst    %d4,%d0
        bne.s   long
        addq.w  #2,%d2                  | short: length - 1 = (token & 63) + 2
short:  move.b  (%a6)+,%d0              | distance, low byte
        movea.l %a4,%a2
        suba.l  %d0,%a2
4:      move.b  (%a2)+,(%a4)+           | byte by byte: the copy may overlap
        dbf     %d2,4b
        bra.s   token
long:   addq.w  #3,%d2                  | long: length - 1 = (token & 63) + 3
        move.b  (%a6)+,%d0              | distance, high byte
        lsl.w   #8,%d0
        bra.s   short

| Relocate: the table follows text, data and symbols; its first longword is the
| offset of the first fix-up from T (0: none), then one byte per step: 0 ends,
| 1 advances 254, any other value advances that far and fixes the longword there.
unpacked:
        lea     -28(%a5),%a3            | the unpacked program's header
        lea     -228(%a3),%a5           | the base page
        movea.l 2(%a3),%a0
        adda.l  6(%a3),%a0
        adda.l  14(%a3),%a0
        lea     28(%a0),%a0
        adda.l  %a3,%a0                 | the relocation table
        lea     28(%a3),%a1
        move.l  %a1,%d0                 | T
        movea.l %a0,%a2                 | where the clearing starts
        tst.l   (%a0)
        beq.s   basepage
        adda.l  (%a0)+,%a1
        clr.l   %d1
fix:    add.l   %d0,(%a1)
5:      move.b  (%a0)+,%d1
        beq.s   basepage
        .word   0xB23C, 1               | cmp.b #1,%d1 (as stored: the immediate source form, not cmpi)
        bne.s   6f
        lea     254(%a1),%a1
        bra.s   5b
6:      adda.l  %d1,%a1
        bra.s   fix

| Base page: text, data and BSS lengths from the header, data and BSS starts.
basepage:
        move.l  2(%a3),12(%a5)
        move.l  6(%a3),20(%a5)
        move.l  10(%a3),28(%a5)
        move.l  8(%a5),%d2
        move.l  12(%a5),%d1
        add.l   %d2,%d1
        move.l  %d1,16(%a5)             | data start
        move.l  20(%a5),%d2
        add.l   %d2,%d1
        move.l  %d1,24(%a5)             | BSS start
| Clear from the relocation table up to this code (the program's BSS), then start it.
clear:  lea     clear(%pc),%a3
7:      clr.l   (%a2)+
        cmpa.l  %a2,%a3
        bgt.s   7b
        movea.l %d0,%a0
        jmp     (%a0)
stub_end:
