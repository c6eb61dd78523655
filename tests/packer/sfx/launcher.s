| A GEMDOS program that starts TARGET.PRG the way TOS's Pexec does, with its base
| page at BASEPAGE and the top of its memory at HITPA (both given to the assembler
| with --defsym). For an emulator whose own loader puts the stack inside larger
| programs: this one gives the program the memory from BASEPAGE to HITPA.
|
| It moves itself above HITPA first, with its supervisor stack, so the program may
| be loaded over where it was. Then: the whole TPA filled with 0xA5 (a program that
| counts on cleared memory beyond its BSS shows), text and data read to the text
| start BASEPAGE + 256, the symbol table skipped, the relocation table read behind
| the data and applied, the BSS cleared, the base page filled, and the program
| entered in user mode with its stack at HITPA: 0(sp) = 0, 4(sp) = its base page.
| A program whose text, data and BSS do not fit between the text start and HITPA is
| refused, as Pexec refuses it for want of memory (step 9).
| When something fails it ends with Pterm(0x7E00 + the step that failed).
        .text
        .equ    TEXT, BASEPAGE + 256
        .equ    HOME, HITPA                  | where the launcher runs from
        .equ    SSP_TOP, HITPA + 0x4000      | its supervisor stack
        .equ    FILL, 0xA5A5A5A5
        .equ    SUPER, 0x20
        .equ    FOPEN, 0x3D
        .equ    FCLOSE, 0x3E
        .equ    FREAD, 0x3F
        .equ    FSEEK, 0x42
        .equ    PTERM, 0x4C

| GEMDOS program header: text only, relocatable with an empty table.
        .word   0x601A
        .long   code_end - code, 0, 0, 0, 0, 0
        .word   0

code:
        clr.l   -(%sp)
        move.w  #SUPER,-(%sp)
        trap    #1
        addq.l  #6,%sp
        lea     code(%pc),%a0
        movea.l #HOME,%a1
        move.w  #(code_end - code) / 2 - 1,%d0
1:      move.w  (%a0)+,(%a1)+
        dbra    %d0,1b
        jmp     HOME + (moved - code)

moved:
        movea.l #SSP_TOP,%sp
        movea.l #BASEPAGE,%a0               | fill the TPA
        move.l  #(HITPA - BASEPAGE) / 4,%d0
        move.l  #FILL,%d1
1:      move.l  %d1,(%a0)+
        subq.l  #1,%d0
        bne.s   1b

        moveq   #1,%d7                       | step 1: open
        clr.w   -(%sp)
        pea     name(%pc)
        move.w  #FOPEN,-(%sp)
        trap    #1
        addq.l  #8,%sp
        tst.l   %d0
        bmi     fail
        move.w  %d0,%d6                      | file handle

        moveq   #2,%d7                       | step 2: the 28-byte header
        lea     header(%pc),%a0
        moveq   #28,%d0
        bsr     read
        lea     header(%pc),%a0
        cmpi.w  #0x601A,(%a0)
        bne     fail
        move.l  2(%a0),%d3                   | text length
        move.l  6(%a0),%d4                   | data length
        move.l  10(%a0),%d5                  | BSS length

        moveq   #9,%d7                       | step 9: the memory it asks for
        move.l  %d3,%d0
        add.l   %d4,%d0
        bcs     fail
        add.l   %d5,%d0
        bcs     fail
        cmpi.l  #HITPA - TEXT,%d0
        bhi     fail

        moveq   #3,%d7                       | step 3: text and data
        movea.l #TEXT,%a0
        move.l  %d3,%d0
        add.l   %d4,%d0
        bsr     read

        moveq   #4,%d7                       | step 4: skip the symbol table
        lea     header(%pc),%a0
        move.l  14(%a0),%d0
        beq.s   1f
        move.w  #1,-(%sp)                    | from the current position
        move.w  %d6,-(%sp)
        move.l  %d0,-(%sp)
        move.w  #FSEEK,-(%sp)
        trap    #1
        lea     10(%sp),%sp
        tst.l   %d0
        bmi     fail

1:      movea.l #TEXT,%a3                    | a3: text start, a4: end of the data
        movea.l %a3,%a4
        adda.l  %d3,%a4
        adda.l  %d4,%a4
        lea     header(%pc),%a0
        tst.w   26(%a0)                      | absolute: no relocation table
        bne.s   relocated

        moveq   #5,%d7                       | step 5: the relocation table, the rest of the file
        pea     (%a4)
        move.l  #HITPA,%d0
        sub.l   %a4,%d0
        move.l  %d0,-(%sp)
        move.w  %d6,-(%sp)
        move.w  #FREAD,-(%sp)
        trap    #1
        lea     12(%sp),%sp
        cmpi.l  #4,%d0
        blt     fail
        movea.l %a4,%a0
        move.l  (%a0)+,%d0                   | first longword to fix, 0: none
        beq.s   relocated
        movea.l %a3,%a1
        adda.l  %d0,%a1
        move.l  %a3,%d2
2:      add.l   %d2,(%a1)
3:      moveq   #0,%d0
        move.b  (%a0)+,%d0
        beq.s   relocated
        cmpi.b  #1,%d0
        bne.s   4f
        lea     254(%a1),%a1
        bra.s   3b
4:      adda.l  %d0,%a1
        bra.s   2b

relocated:
        move.w  %d6,-(%sp)
        move.w  #FCLOSE,-(%sp)
        trap    #1
        addq.l  #4,%sp
        movea.l %a4,%a0                      | clear the BSS
        move.l  %d5,%d0
        beq.s   2f
1:      clr.b   (%a0)+
        subq.l  #1,%d0
        bne.s   1b

2:      movea.l #BASEPAGE,%a0                | the base page: cleared, then filled
        moveq   #256 / 4 - 1,%d0
1:      clr.l   (%a0)+
        dbra    %d0,1b
        movea.l #BASEPAGE,%a0
        move.l  #BASEPAGE,(%a0)              | low end of the TPA
        move.l  #HITPA,4(%a0)                | high end
        move.l  %a3,8(%a0)                   | text start and length
        move.l  %d3,12(%a0)
        move.l  %a3,%d0
        add.l   %d3,%d0
        move.l  %d0,16(%a0)                  | data start and length
        move.l  %d4,20(%a0)
        add.l   %d4,%d0
        move.l  %d0,24(%a0)                  | BSS start and length
        move.l  %d5,28(%a0)
        move.l  #BASEPAGE + 0x80,32(%a0)     | DTA: the empty command line
        lea     environment(%pc),%a1
        move.l  %a1,44(%a0)

        movea.l #HITPA - 8,%a1               | user stack: 0, then the base page
        clr.l   (%a1)
        move.l  #BASEPAGE,4(%a1)
        move.l  %a1,%usp
        move.l  %a3,-(%sp)                   | enter at the text start, user mode
        move.w  #0x0700,-(%sp)
        rte

| Fread(handle d6, d0 bytes, to a0); fails unless all d0 bytes came.
read:
        move.l  %d0,%d2
        pea     (%a0)
        move.l  %d0,-(%sp)
        move.w  %d6,-(%sp)
        move.w  #FREAD,-(%sp)
        trap    #1
        lea     12(%sp),%sp
        cmp.l   %d2,%d0
        bne.s   1f
        rts
1:      addq.l  #4,%sp                       | drop the return address

fail:
        move.w  %d7,%d0
        ori.w   #0x7E00,%d0
        move.w  %d0,-(%sp)
        move.w  #PTERM,-(%sp)
        trap    #1

name:
        .asciz  "TARGET.PRG"
        .even
environment:
        .word   0
header:
        .space  28
code_end:
        .long   0                            | the empty relocation table
