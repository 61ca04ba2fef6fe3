// merrowgate: the level-design tool. Start it in the game's data folder.
#include "app/AppEntry.h"

int main(int argc, char** argv) { return RunApplication(argc, argv); }
