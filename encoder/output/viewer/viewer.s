| Hicolor picture viewer for the ST/STE. Its data segment holds a 200-line bitmap in
| the low-resolution bitplane layout followed by one row of palette words per block of
| lines, and for pictures with two palette sets a second section of one row per line.
| It rewrites the palette registers at fixed cycles of every display line, the two sets
| in turn frame by frame, and shows the picture until a key is pressed, then puts the
| machine back and ends.
|
| The display runs fully unrolled: one chunk of code per line, 512 cycles each, built at
| start-up in the BSS from a template of the timing layout, so that lines sharing a
| palette row only differ in how far the stack pointer (the palette source) moves.
| After the last line a frame tail of fixed length brings the code back to the first
| line of the next frame, so the machine is synchronised once and stays so.
|
| Line cycles below are those of the line-cycle counter of the emulator (Hatari, STE)
| that the timings were measured with: a palette word written by a bus cycle that
| starts at cycle c shows from pixel c - 79 (0-based), so a movem.l store that starts
| at cycle c changes its first register from pixel c - 75 and the next ones every 4
| pixels. The first display line is frame line 63; a frame has 313 lines of 512 cycles.
|
| The program takes no relocation: everything is reached PC-relative or through the
| base page. Registers while the display runs: sp reads the palette rows, a0 (layout
| 0) or a2/a3 (layout 2) point at the palette registers, all others carry colours.

        .text
start:  bra.w   main

| Parameters written by the encoder (offsets 4 .. 11 and 16 .. 21 of the text).
layout:         .word   2       | timing layout, 0 or 2
firstblock:     .word   1       | lines that the first palette row covers
blocklines:     .word   1       | lines that every further row covers
shift:          .word   0       | pixel shift of the layout-2 changes, -4, 0 or 4
| BSS that the program needs for 200 lines (offset 12): two palette sets of the larger
| layout and two zero rows of the longer; each line less needs 160 bytes more.
bsslength:      .long   SLACK+STACK+2*((entry2end-entry2)+(chunk2end-border2)+LINES*(chunk2end-chunk2)+20+108)
palettes:       .word   1       | palette sets shown in turn, frame by frame (offset 16)
firstrows:      .word   200     | rows of the first set; the second has one per line
lines:          .word   200     | picture lines, at most 200 (offset 20)

        .equ    LINES, 200
        .equ    PALETTE, 0xFFFF8240
        .equ    VBASEHI, 0xFFFF8201
        .equ    VBASEMID, 0xFFFF8203
        .equ    VCOUNTHI, 0xFFFF8205
        .equ    VCOUNTMID, 0xFFFF8207
        .equ    VCOUNTLO, 0xFFFF8209
        .equ    SYNCMODE, 0xFFFF820A
        .equ    SHIFTMODE, 0xFFFF8260
        .equ    KBDCTRL, 0xFFFFFC00
        .equ    KBDDATA, 0xFFFFFC02
        .equ    MIDICTRL, 0xFFFFFC04
        .equ    MIDIDATA, 0xFFFFFC06
        .equ    MFPGPIP, 0xFFFFFA01
        .equ    BITMAP, LINES*160
        .equ    STACK, 512              | bytes of stack in the BSS
        .equ    SLACK, 256              | BSS bytes taken by moving the data up

| One record per timing layout: template of the line chunk and of the set-up of the
| first-line entry, offset in the chunk of the stack move's displacement, bytes per
| palette row, the delay counts of the frame tail and of the first frame, the extra
| half cycles of the synchronising shift, and where the part of the chunk starts that
| loads and writes the border colours (the entry ends with it too).
| The delays count 12-cycle loop turns. The tail's makes the hand-over at the end of
| the chunks, the tail and the entry 160256 - 200 * 512 cycles long (the entry of
| layout 0 is 24 cycles shorter);
| the first frame's and the shift's put the first chunk at cycle 104 (layout 0) or
| 132 + s (layout 2) of line 63 of the frame after the synchronisation.
        .equ    L_CHUNK, 0
        .equ    L_CHUNKEND, 2
        .equ    L_ENTRY, 4
        .equ    L_ENTRYEND, 6
        .equ    L_MOVE, 8
        .equ    L_ROW, 10
        .equ    L_TAIL, 12
        .equ    L_FIRST, 14
        .equ    L_SYNC, 16
        .equ    L_BORDER, 18
        .equ    L_SIZE, 32
layouts:
        .word   chunk0-layouts, chunk0end-layouts, entry0-layouts, entry0end-layouts
        .word   move0+2-chunk0, 108, 4788, 8534, 22, border0-layouts
        .space  L_SIZE*2-20
        .word   chunk2-layouts, chunk2end-layouts, entry2-layouts, entry2end-layouts
        .word   move2+2-chunk2, 96, 4786, 8536, 24, border2-layouts
        .space  L_SIZE-20

| Saved machine state and addresses found at start-up.
savedssp:       .long   0
savedsp:        .long   0
rows:           .long   0       | first palette row
screen:         .long   0
stacktop:       .long   0
savedpal:       .space  32
savedbase:      .byte   0, 0
savedmode:      .byte   0, 0    | shift mode, sync mode
savedsr:        .word   0
tailcount:      .word   0

main:
        movea.l 4(%sp),%a5              | base page
        clr.l   -(%sp)                  | Super(0)
        move.w  #0x20,-(%sp)
        trap    #1
        addq.l  #6,%sp
        lea     savedssp(%pc),%a0
        move.l  %d0,(%a0)
        move.l  %sp,savedsp-savedssp(%a0)
        move.w  %sr,savedsr-savedssp(%a0)
        move.w  #0x2700,%sr

| Pick the layout record.
        lea     layouts(%pc),%a6
        move.w  layout(%pc),%d0
        lsl.w   #5,%d0
        adda.w  %d0,%a6
        lea     tailcount(%pc),%a0
        move.w  L_TAIL(%a6),(%a0)

| The screen must start on a 256-byte boundary (the ST has no low byte of the screen
| address), and the lines below a shorter picture must be black, with a black palette
| row after each set's rows. The data moves up, from the top down, to: the bitmap, zero
| lines up to 200, the first set's rows, a zero row, the second set's rows, a zero row.
        movea.l 16(%a5),%a4             | data start
        move.l  %a4,%d7
        add.l   #255,%d7
        clr.b   %d7                     | screen
        moveq   #0,%d6
        move.w  L_ROW(%a6),%d6          | bytes per row
        move.w  lines(%pc),%d3
        mulu    #160,%d3                | bitmap bytes
        move.w  firstrows(%pc),%d4
        mulu    %d6,%d4                 | first set's rows
        move.l  20(%a5),%d5
        sub.l   %d3,%d5
        sub.l   %d4,%d5                 | second set's rows, none with one set
        lea     0(%a4,%d3.l),%a0        | the second set's rows
        adda.l  %d4,%a0
        movea.l %d7,%a1
        lea     BITMAP(%a1),%a1
        adda.l  %d4,%a1
        adda.l  %d6,%a1
        move.l  %d5,%d0
        bsr     moveup
        lea     0(%a4,%d3.l),%a0        | the first set's rows
        movea.l %d7,%a1
        lea     BITMAP(%a1),%a1
        move.l  %d4,%d0
        bsr     moveup
        movea.l %a4,%a0                 | the bitmap
        movea.l %d7,%a1
        move.l  %d3,%d0
        bsr     moveup
        movea.l %d7,%a1                 | zero lines below the picture
        adda.l  %d3,%a1
        move.l  #BITMAP,%d0
        sub.l   %d3,%d0
        bsr     zero
        movea.l %d7,%a1
        lea     BITMAP(%a1),%a1
        adda.l  %d4,%a1
        move.l  %d6,%d0
        bsr     zero
        adda.l  %d5,%a1
        move.l  %d6,%d0
        bsr     zero
        move.l  %a1,%d0                 | end of the moved data: the stack, then the chunks
        addq.l  #1,%d0
        bclr    #0,%d0
        movea.l %d0,%a4
        lea     STACK(%a4),%sp
        lea     STACK(%a4),%a4
        movea.l %d7,%a1
        lea     BITMAP(%a1),%a1
        lea     rows(%pc),%a0
        move.l  %a1,(%a0)
        move.l  %d7,screen-rows(%a0)
        move.l  %sp,stacktop-rows(%a0)

| Build the display code of the first palette set and, with two sets, of the second,
| whose rows (one per line) follow the first set's. Each ends by making the tail go on
| with the other set (or with itself); the tail starts with the first.
        moveq   #0,%d6
        move.w  L_ROW(%a6),%d6
        neg.w   %d6                     | stack move that reads a row again
        movea.l %a4,%a3
        move.l  rows(%pc),%d3
        move.w  firstblock(%pc),%d5
        move.w  blocklines(%pc),%d2
        bsr     build
        movea.l %a3,%a2                 | end of the first set
        move.l  %a4,NEXT(%a2)
        move.w  palettes(%pc),%d0
        subq.w  #2,%d0
        bne.s   3f
        move.w  firstrows(%pc),%d0
        addq.w  #1,%d0                  | and the zero row
        mulu    L_ROW(%a6),%d0
        add.l   %d0,%d3
        moveq   #1,%d5
        moveq   #1,%d2
        bsr     build
        move.l  %a2,NEXT(%a2)           | the second set starts where the first ends
        move.l  %a4,NEXT(%a3)
3:      lea     tailjump+2(%pc),%a0
        move.l  %a4,(%a0)
        move.l  screen(%pc),%d7

| Save and set the display: low resolution, 50 Hz, our screen.
        lea     PALETTE.w,%a0
        lea     savedpal(%pc),%a1
        moveq   #7,%d0
5:      move.l  (%a0)+,(%a1)+
        clr.l   -4(%a0)                 | black where no palette word goes (layout 0: 0 and 1)
        dbra    %d0,5b
        lea     savedbase(%pc),%a1
        move.b  VBASEHI.w,(%a1)+
        move.b  VBASEMID.w,(%a1)+
        move.b  SHIFTMODE.w,(%a1)+
        move.b  SYNCMODE.w,(%a1)+
        move.b  #2,SYNCMODE.w
        move.b  #0,SHIFTMODE.w
        move.l  %d7,%d0
        lsr.l   #8,%d0
        move.b  %d0,VBASEMID.w
        lsr.w   #8,%d0
        move.b  %d0,VBASEHI.w
        move.b  #0x96,KBDCTRL.w         | 8 bits, clock / 64, interrupt on receive
        moveq   #0x12,%d0               | keyboard: no mouse reports
        bsr     ikbd
        moveq   #0x1A,%d0               | no joystick reports
        bsr     ikbd

| Wait for the vertical blank (the counter back at the screen start), then for the
| first display line, and lock onto its cycles with a shift whose length depends on
| the counter's low byte, which grows by 2 every 4 cycles.
sync:
        move.l  screen(%pc),%d1
        lsr.l   #8,%d1
6:      moveq   #0,%d0
        move.b  VCOUNTHI.w,%d0
        lsl.w   #8,%d0
        move.b  VCOUNTMID.w,%d0
        cmp.w   %d0,%d1
        bne.s   6b
        tst.b   VCOUNTLO.w
        bne.s   6b
        move.w  L_FIRST(%a6),%d2
        move.w  L_SYNC(%a6),%d1
        move.w  layout(%pc),%d0
        beq.s   7f
        move.w  shift(%pc),%d0
        asr.w   #1,%d0
        add.w   %d0,%d1
7:      lea     VCOUNTLO.w,%a0
        moveq   #0,%d0
8:      move.b  (%a0),%d0
        beq.s   8b
        sub.w   %d0,%d1
        lsl.w   %d1,%d1
9:      dbra    %d2,9b

| Frame tail: from the end of the last line to the first line of the next frame, of
| fixed length. The keyboard controllers' own registers answer after a delay that
| depends on the phase of their slow clock, so the tail only looks at their interrupt
| line on the MFP, which answers in fixed time, and leaves the timed loop when it is low.
tail:
        btst    #4,MFPGPIP.w            | low: the keyboard controller holds a byte
        beq.s   key
        nop
        nop
        move.w  tailcount(%pc),%d0
10:     dbra    %d0,10b
tailjump:
        jmp     0x0.l                   | the entry of the first line, set at start-up

| A byte from the keyboard (or the MIDI port, which shares the line): a key going down
| ends the program; anything else is dropped and the display synchronised again.
key:
        movea.l stacktop(%pc),%sp
        lea     layouts(%pc),%a6        | the layout record, as at start-up
        move.w  layout(%pc),%d0
        lsl.w   #5,%d0
        adda.w  %d0,%a6
        move.b  MIDICTRL.w,%d0
        move.b  MIDIDATA.w,%d0
        move.b  KBDCTRL.w,%d0
        btst    #0,%d0
        beq.w   sync
        move.b  KBDDATA.w,%d0
        bmi.w   sync

quit:
        movea.l savedsp(%pc),%sp
        lea     savedpal(%pc),%a0
        lea     PALETTE.w,%a1
        moveq   #7,%d0
11:     move.l  (%a0)+,(%a1)+
        dbra    %d0,11b
        lea     savedbase(%pc),%a0
        move.b  (%a0)+,VBASEHI.w
        move.b  (%a0)+,VBASEMID.w
        move.b  (%a0)+,SHIFTMODE.w
        move.b  (%a0)+,SYNCMODE.w
        moveq   #0x08,%d0               | mouse reports again
        bsr     ikbd
        moveq   #0x14,%d0               | joystick reports again
        bsr     ikbd
        move.w  savedsr(%pc),%sr
        move.l  savedssp(%pc),-(%sp)    | back to user mode
        move.w  #0x20,-(%sp)
        trap    #1
        addq.l  #6,%sp
pterm0:
        clr.w   -(%sp)                  | Pterm0
        trap    #1

| Sends the byte d0 to the keyboard controller.
ikbd:
        btst    #1,KBDCTRL.w
        beq.s   ikbd
        move.b  %d0,KBDDATA.w
        rts

| Builds at a3 the display code of one palette set: the entry, LINES chunks and the
| hand-over to the tail. d3: its first palette row; d5, d2: lines of the first and of
| every further row; d6: the stack move that reads a row again; a6: the layout record.
| Leaves a3 at its end.
        .equ    NEXT, -14               | from the end: the entry the tail goes on with
build:
        movea.l %a3,%a5
        move.w  L_ENTRY(%a6),%d0
        move.w  L_ENTRYEND(%a6),%d1
        bsr     copy
        move.l  %d3,2(%a5)              | the entry starts with movea.l #rows,sp
        move.w  L_BORDER(%a6),%d0       | and ends as a chunk does
        move.w  L_CHUNKEND(%a6),%d1
        bsr     copy
        move.w  #LINES-1,%d4
        move.w  lines(%pc),%d7
1:      movea.l %a3,%a5
        adda.w  L_MOVE(%a6),%a5
        move.w  L_CHUNK(%a6),%d0
        move.w  L_CHUNKEND(%a6),%d1
        bsr     copy
        move.w  %d6,(%a5)               | below the picture: the zero row again
        subq.w  #1,%d7
        bmi.s   2f
        beq.s   3f                      | the last picture line: next, the zero row
        subq.w  #1,%d5
        bne.s   2f
        move.w  %d2,%d5
3:      clr.w   (%a5)                   | the next line takes the next row
2:      dbra    %d4,1b
        move.l  #0x4E714E71,(%a3)+      | nop, nop: 36 cycles with the move, 3 loop turns
        move.w  #0x23FC,(%a3)+          | move.l #entry,tailjump+2
        addq.l  #4,%a3
        pea     tailjump+2(%pc)
        move.l  (%sp)+,(%a3)+
        move.w  #0x4EF9,(%a3)+          | jmp tail
        pea     tail(%pc)
        move.l  (%sp)+,(%a3)+
        rts

| Copies d0 bytes (even) from a0 to a1, a1 >= a0, from the top down.
moveup:
        adda.l  %d0,%a0
        adda.l  %d0,%a1
        lsr.l   #1,%d0
        bra.s   2f
1:      move.w  -(%a0),-(%a1)
2:      subq.l  #1,%d0
        bcc.s   1b
        rts

| Clears d0 bytes (even) from a1 on; leaves a1 at their end.
zero:
        lsr.l   #1,%d0
        bra.s   2f
1:      clr.w   (%a1)+
2:      subq.l  #1,%d0
        bcc.s   1b
        rts

| Copies the template from layouts+d0 up to layouts+d1 to a3 onwards.
copy:
        lea     layouts(%pc),%a0
        lea     layouts(%pc),%a1
        adda.w  %d0,%a0
        adda.w  %d1,%a1
1:      move.w  (%a0)+,(%a3)+
        cmpa.l  %a0,%a1
        bne.s   1b
        rts

| Layout 0: registers 2..15 (14 words) in the border, then from pixels 29, 153 and
| 217 (0-based) on 14, 14 and 12 words at one register every 4 pixels. Row: 54 words.
| Chunk from cycle 104 (first change, pixel 29) of one line to the same of the next.
chunk0:
        movem.l %d0-%d6,(%a0)           | 104: registers 2..15, pixels 29..81
        movem.l (%sp)+,%d0-%d5          | 168: third group
        movem.l %d7/%a1-%a6,(%a0)       | 228: pixels 153..205
        movem.l %d0-%d5,(%a0)           | 292: pixels 217..261
move0:  .word   0x4FEF, 0               | 348: lea d16(sp),sp, back to the row start when it is read again
        nop                             | 356
border0:
        movem.l (%sp)+,%d0-%d6          | 360: border of the next line
        movem.l %d0-%d6,(%a0)           | 428: from pixel 353 of this line on
        movem.l (%sp)+,%d0-%d7/%a1-%a6  | 492: first and second groups
chunk0end:
| Entry of the first line: the registers, then the end of a chunk.
entry0:
        movea.l #0,%sp
        lea     PALETTE+4.w,%a0
entry0end:

| Layout 2: all 16 registers in the border, then registers 0..7 from pixel 57, 8..15
| from 101, 0..7 from 217 and 8..15 from 257 (0-based, shift 0), at one register every
| 4 pixels. Row: 48 words. Register 0 is black up to pixel s and takes its border
| colour at pixel s+1 (s the shift), so that with a shift to the right the pixels
| left of every palette change show black. Chunk from cycle 132+s (pixel 57+s) to the
| same of the next line.
chunk2:
        movem.l %d0-%d3,(%a2)           | 132: registers 0..7, pixels 57..85
        nop                             | 172
        movem.l %a0-%a1/%a4-%a5,(%a3)   | 176: registers 8..15, pixels 101..129
        movem.l (%sp)+,%d0-%d7          | 216: third and fourth groups
        movem.l %d0-%d3,(%a2)           | 292: pixels 217..245
        movem.l %d4-%d7,(%a3)           | 332: pixels 257..285
move2:  .word   0x4FEF, 0               | 372: lea d16(sp),sp, back to the row start when it is read again
border2:
        movem.l (%sp)+,%d0-%d7          | 380: border of the next line
        movem.l %d0-%d7,(%a2)           | 456: from pixel 381 of this line on
        clr.w   (%a2)                   | 528: register 0 black
        swap    %d0                     | 540
        movea.w %d0,%a6                 | 544: its border colour
        movem.l (%sp)+,%d0-%d3          | 548: first group
        move.w  %a6,(%a2)               | 592: register 0 from pixel s+1
        movem.l (%sp)+,%a0-%a1/%a4-%a5  | 600: second group
chunk2end:
entry2:
        movea.l #0,%sp
        lea     PALETTE.w,%a2
        lea     PALETTE+16.w,%a3
        nop
        nop
entry2end:
        .even
