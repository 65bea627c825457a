// Runs a program in this console after painting every cell of the console in the colours given
// (a hexadecimal attribute) while leaving the console's own writing colours at light grey on
// black, as a program that coloured the screen would: the program finds those colours under the
// cursor, and others to write in. Ends with the program's exit status.
//
//   console_colours_launcher.exe ATTRIBUTE PROGRAM

#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t* argv[]) {
    if (argc != 3) return 2;
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output, &info)) return 2;
    const WORD attribute = static_cast<WORD>(std::wcstoul(argv[1], nullptr, 16));
    DWORD done = 0;
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    FillConsoleOutputAttribute(output, attribute, cells, COORD{0, 0}, &done);
    SetConsoleTextAttribute(output, 0x07);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(argv[2], nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return 2;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 2;
    GetExitCodeProcess(process.hProcess, &status);
    return static_cast<int>(status);
}
