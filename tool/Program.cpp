// Process entry of brimcast.

#include "tool/Main.h"

int main(int argc, char** argv) { return SwshDezuv::RunProcess(argc, argv, SwshDezuv::TranslateShader); }
