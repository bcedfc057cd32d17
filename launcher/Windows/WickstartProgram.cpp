// Process entry of Wickstart, a windowed program: the run-time start-up passes
// the command line after the program name, leading blanks removed.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "launcher/Launcher.h"
#include "launcher/Windows/Win32Api.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previousInstance*/, PWSTR commandLine, int /*showCommand*/) {
    Wickstart::Win32Api windows;
    return Wickstart::Launch(windows, reinterpret_cast<const char16_t*>(commandLine));
}
