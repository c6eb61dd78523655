// Definitions of the process-wide state declared in tavrim.h, with the starting
// values the stages rely on; everything else starts at zero.
#include "tavrim.h"

#include "optimiser_state.h"

const ModeRecord* mode = &modes[0];

int opt = 3;
int dither = 0;
int errordiffusion = 1;
int pixpal = 1;
int ispreview = 0;
int shiftpixels = 0;
int ligneX3 = 1;
int verbose = 0;
int addcolors = 0;
int dist_newcolor = 0;
const char* arg = nullptr;
unsigned seed = 42;
int nb_loop_fast_init = 0;
int dithoutA = 0;
int dithoutB = 0;
int power_temperature = 0;
double power_temperature_mini = 0;
double power_quality = 0;

int height = 0;
int bis_method = 0;

int largeur = 0;
int debutlimit = 2;
int limit = 0;
int paletteactive[kTimingSize][kTimingSize];
int paletteFinale[kSlotArray];
int paletteactive_id[kColumns][kVisibleList];
int paletteactive_idnb[kVisibleCount];
int paletteactiveoverride[kColumns][kSegments];
int paletteactiveoverride_deb[kSlotArray];
int paletteactiveoverride_fin[kSlotArray];

int hauteurdebut = 1;
int hhh_minus = 0;
int hhh_maxus = 0;
int hauteursegment = 1;
int hauteurfinale = 0;

int start = 0;
int finish = 0;
double duration = 0;
double timer1, timer2, timer3, timer4, timer5, timer6;
double timer7, timer8, timer9, timer10, timer11;
double bestdistancemoyenneall = 0;
int secouru_nb, secouru_nb0, secouru_nb1, secouru_nb2_9, secouru_nb10;
int secouru_nbf, secouru_nb0f, secouru_nb1f, secouru_nb2_9f, secouru_nb10f;

uint16_t paletteOriginaleR[kColumns][kLines];
uint16_t paletteOriginaleV[kColumns][kLines];
uint16_t paletteOriginaleB[kColumns][kLines];
uint16_t paletteOriginaleR2[kColumns][kLines];
uint16_t paletteOriginaleV2[kColumns][kLines];
uint16_t paletteOriginaleB2[kColumns][kLines];
int paletteOriginale[kColumns][kLines][kFields];
int paletteOriginaleOld[kColumns][kLines][kFields];
int vecteurinit[kColumns][kLines][kFields];
int paletteFloyd[kColumns][kLines][kFields];
double paletteOriginalePreDith[kColumns][kLines][kFields];
double nbbitsround = 17.0;
int nbbitsroundint = 17;

int vecteur12bcount[kCodes];
int vecteur12bbyligne[kLevels][kLevels][kLevels][kLines];
int vecteur12bbligne[kCodes];
int max1_id = -1, max1_nb = 0, max2_id = -1, max2_nb = 0;
int vecteurglobalbest[kFields];
int palette1ereOptimisation[kColumns][kLines][kChannels][kRegisters];

SlotDistance palettesaved[kSavedColumns][kLines];
int vecteurfinalsaved[kSegments][kLines][kFields];

static OptimiserState main_state;
OptimiserState* st = &main_state;
