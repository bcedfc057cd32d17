// Process entry of brimcast.

#include "tool/Main.h"

#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

// Windows hands over the arguments in UTF-16; the tool reads them as UTF-8.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        int length = static_cast<int>(std::wcslen(argv[i]));
        // The first call just measures. The length excludes the terminator, so size does too; an
        // empty argument yields 0 and stays an empty string.
        int size = ::WideCharToMultiByte(CP_UTF8, 0, argv[i], length, nullptr, 0, nullptr, nullptr);
        std::string argument(static_cast<std::size_t>(size), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, argv[i], length, argument.data(), size, nullptr, nullptr);
        arguments.push_back(std::move(argument));
    }
    // Collected once all strings are in place, since a growing vector moves its strings and could
    // leave earlier pointers dangling.
    std::vector<char*> pointers;
    for (std::string& argument : arguments) {
        pointers.push_back(argument.data());
    }
    // Keeps the convention that argv[argc] is null.
    pointers.push_back(nullptr);
    return SwshDezuv::RunProcess(argc, pointers.data(), SwshDezuv::TranslateShader);
}

#else

int main(int argc, char** argv) { return SwshDezuv::RunProcess(argc, argv, SwshDezuv::TranslateShader); }

#endif
