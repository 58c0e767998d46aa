// The program's entry point, kept out of the platform library so that test
// executables, which bring their own main, never link it.
#include "win_app.h"

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
