| The 68000 stub of the C4 self-extracting programs: a GEMDOS program header and
| position-independent code. The build assembles this file and stores its bytes and
| the offsets of its *_field labels (the low three bytes of the longwords that
| sfx_c4.cpp patches) in sfx_c4_stub.h.
|
| In memory, from the text start T: this code, the data segment (the 32-byte
| packed-file header, then the C4 stream, padded to a multiple of 4), the BSS. The
| stub moves the stream up by G, copies its unpacker above the moved stream, and
| unpacks the program in place to T - 28, so that the program's own header fills the
| last 28 bytes of the base page and its text starts at T. The packer picks G so that
| the output never reaches a stream byte not read yet and the program's BSS ends
| below the running copy.
|
| Registers: a5 = T, a6 = the stream, a1 = the output, a4 = the end of the output,
| d7 = the flag byte being read (a marker bit behind its unread bits), d6 = minus the
| last offset.
        .text
        .globl  data_length_field, bss_length_field, moved_end_field

| GEMDOS program header.
        .word   0x601A                  | magic
        .long   stub_end - start        | text length
        .set    data_length_field, . + 1
        .long   0                       | data length: L
        .set    bss_length_field, . + 1
        .long   0                       | BSS length: G + the running copy
        .long   0                       | symbol table length
        .long   0                       | reserved
        .long   0                       | program flags
        .word   0                       | relocatable: a relocation table follows the data

| The next bit of the stream into the carry (and X): the flag byte shifted left; when
| only the marker was left, the next byte of the stream, with a new marker shifted in.
        .macro  getbit
        add.b   %d7,%d7
        bne.s   getbit\@
        move.b  (%a6)+,%d7
        addx.b  %d7,%d7
getbit\@:
        .endm

| Move the stream up: from the end of the data segment down to the stream's start,
| longword by longword, to end G bytes higher.
start:  lea     start(%pc),%a5          | T
        movea.l -240(%a5),%a0           | the base page's data start
        adda.l  -236(%a5),%a0           | + its length L: the end of the data segment
        movea.l %a5,%a6
        .set    moved_end_field, . + 3
        adda.l  #0,%a6                  | T + text + L + G: the end of the moved stream
        movea.l %a6,%a4
        lea     stream(%pc),%a1
1:      move.l  -(%a0),-(%a6)
        cmpa.l  %a1,%a0
        bne.s   1b
| Copy the rest of the code above the moved stream and go on there.
        movea.l %a4,%a3
        lea     unpack(%pc),%a1
        moveq   #(stub_end - unpack + 3) / 4 - 1,%d2
2:      move.l  (%a1)+,(%a4)+
        dbf     %d2,2b
        jmp     (%a3)

| A number into d0.w (upper word 0): Elias gamma with the bits interlaced, each bit
| after a 0, a 1 at the end. Written out wherever a number is read, with the first
| end test before the loop, since most numbers are 1.
        .macro  number
        moveq   #1,%d0
        getbit
        bcs.s   number_end\@
number_bit\@:
        getbit
        addx.w  %d0,%d0
        getbit
        bcc.s   number_bit\@
number_end\@:
        .endm

| Unpack the C4 stream from a6 to T - 28, up to the unpacked length of the packed-file
| header, which the moved stream has left where it was.
unpack: lea     -28(%a5),%a1
        movea.l %a1,%a4
        adda.l  stub_end - start + 6(%a5),%a4
        moveq   #-128,%d7               | the marker alone: no bits left
        moveq   #-1,%d6                 | the last offset: 1
        bra.s   after_match
| A new offset: its high part + 1 as a number, then its low byte.
new:    number
        subq.w  #1,%d0
        lsl.l   #8,%d0
        move.b  (%a6)+,%d0              | offset - 1
        not.l   %d0
        move.l  %d0,%d6                 | - offset
| A match: its length - 1 as a number, then the copy, byte by byte since it may
| overlap itself.
repeat: number
        lea     (%a1,%d6.l),%a2
4:      move.b  (%a2)+,(%a1)+
        dbf     %d0,4b
| A flag after a match (or at the start): 0 a literal run, 1 a new offset.
after_match:
        getbit
        bcs.s   new
| A literal run: its length (65536 comes as 0), then its bytes. The run that reaches
| the end ends the stream. A run of 65536 is followed as a match is; any other by a
| flag: 0 the last offset, 1 a new one.
literals:
        number
        move.w  %d0,%d3
        subq.w  #1,%d0
3:      move.b  (%a6)+,(%a1)+
        dbf     %d0,3b
        cmpa.l  %a4,%a1
        beq.s   unpacked
        tst.w   %d3
        beq.s   after_match
        getbit
        bcc     repeat
        bra     new

| Relocate: the table follows text and data (the packed program has no symbols); its
| first longword is the offset of the first fix-up from T (0: none), then one byte
| per step: 0 ends, 1 advances 254, any other value advances that far and fixes the
| longword there.
unpacked:
        move.l  %a5,%d0                 | T: what each fix-up adds
        lea     -28(%a5),%a3            | the unpacked program's header
        movea.l %d0,%a0
        adda.l  2(%a3),%a0
        adda.l  6(%a3),%a0              | the relocation table
        movea.l %a0,%a2                 | where the clearing starts
        move.l  (%a0)+,%d1
        beq.s   basepage
        movea.l %d0,%a1
        adda.l  %d1,%a1
        moveq   #0,%d1
fix:    add.l   %d0,(%a1)
7:      move.b  (%a0)+,%d1
        beq.s   basepage
        adda.w  %d1,%a1
        subq.b  #1,%d1
        bne.s   fix
        lea     253(%a1),%a1            | 1: 254 on, no fix-up
        bra.s   7b

| Base page: text, data and BSS lengths from the header, data and BSS starts.
basepage:
        lea     -244(%a5),%a4           | the base page's text length field
        lea     2(%a3),%a1              | the header's text length
        move.l  %d0,%d1
        moveq   #1,%d2
8:      move.l  (%a1)+,%d3
        move.l  %d3,(%a4)+              | text, then data length
        add.l   %d3,%d1
        move.l  %d1,(%a4)+              | data, then BSS start
        dbf     %d2,8b
        move.l  (%a1),(%a4)             | BSS length
| Clear from the relocation table up to this code (the program's BSS), then start it.
clear:  lea     clear(%pc),%a3
9:      clr.l   (%a2)+
        cmpa.l  %a2,%a3
        bgt.s   9b
        jmp     (%a5)
stub_end:
| The data segment follows: the packed-file header, then the stream.
        .set    stream, stub_end + 32
