| A GEMDOS test program. It checks its base page against the lengths that the test
| writes into `lengths`, then ends with Pterm and a 16-bit checksum of its text, data
| and BSS as loaded; a failed base-page check gives 0xFF00 + one bit per check.
        .text
start:
        movea.l 4(%sp),%a5              | base page
        moveq   #0,%d7
        lea     start(%pc),%a0
        lea     lengths(%pc),%a1
        cmpa.l  8(%a5),%a0              | text start
        beq.s   1f
        bset    #0,%d7
1:      move.l  (%a1)+,%d1
        cmp.l   12(%a5),%d1             | text length
        beq.s   2f
        bset    #1,%d7
2:      movea.l %a0,%a2
        adda.l  %d1,%a2
        cmpa.l  16(%a5),%a2             | data start
        beq.s   3f
        bset    #2,%d7
3:      move.l  (%a1)+,%d2
        cmp.l   20(%a5),%d2             | data length
        beq.s   4f
        bset    #3,%d7
4:      adda.l  %d2,%a2
        cmpa.l  24(%a5),%a2             | BSS start
        beq.s   5f
        bset    #4,%d7
5:      move.l  (%a1)+,%d3
        cmp.l   28(%a5),%d3             | BSS length
        beq.s   6f
        bset    #5,%d7
6:      move.l  %d1,%d4                 | checksum: rotate left 3, add the byte
        add.l   %d2,%d4
        add.l   %d3,%d4
        moveq   #0,%d6
        moveq   #0,%d0
        tst.l   %d4
        beq.s   8f
7:      rol.l   #3,%d6
        move.b  (%a0)+,%d0
        add.l   %d0,%d6
        subq.l  #1,%d4
        bne.s   7b
8:      move.l  %d6,%d0                 | fold to 16 bits
        swap    %d0
        eor.w   %d6,%d0
        tst.b   %d7
        beq.s   9f
        move.w  %d7,%d0
        ori.w   #0xFF00,%d0
9:      move.w  %d0,-(%sp)
        move.w  #0x4C,-(%sp)            | Pterm
        trap    #1
        .even
lengths:
        .long   0, 0, 0                 | text, data and BSS lengths, written by the test
