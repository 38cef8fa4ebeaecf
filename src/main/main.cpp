// Program start: the main block lives in CMain, so that it can be exercised as a whole.
#include "main/CMain.h"

int main(int argc, char *argv[]) { return VornalkMain(argc, argv); }
