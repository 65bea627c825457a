// Starts a program in a console window of its own, as Explorer does, types keys into that console,
// and once the program asks for a key to close its window, writes the window's text to this
// program's standard output, a line a row without trailing spaces, presses a key and ends with
// the program's exit status. Each "|" of KEYS is Enter. Ends with 4 when the program ended without
// asking for a key: it saw this program on its console as it started (see below).
//
//   own_console_launcher.exe PROGRAM KEYS

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kGiveUpMs = 60000;

void Type(HANDLE input, wchar_t character) {
    const bool enter = character == L'|';
    INPUT_RECORD records[2]{};
    for (int i = 0; i < 2; ++i) {
        records[i].EventType = KEY_EVENT;
        KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
        key.bKeyDown = i == 0;
        key.wRepeatCount = 1;
        key.wVirtualKeyCode = enter ? VK_RETURN : static_cast<WORD>(VkKeyScanW(character) & 0xFF);
        key.uChar.UnicodeChar = enter ? L'\r' : character;
    }
    DWORD written = 0;
    WriteConsoleInputW(input, records, 2, &written);
}

// The console's text, a line a row, without trailing spaces: its first `rows`, or all of the window.
std::wstring Screen(HANDLE output, SHORT rows = 0) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output, &info)) return L"";
    std::wstring text;
    std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
    for (SHORT y = 0; y <= (rows > 0 ? rows - 1 : info.srWindow.Bottom); ++y) {
        DWORD got = 0;
        ReadConsoleOutputCharacterW(output, row.data(), static_cast<DWORD>(row.size()), COORD{0, y}, &got);
        std::wstring line = row.substr(0, got);
        line.erase(line.find_last_not_of(L' ') + 1);
        text += line + L"\n";
    }
    return text;
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
    if (argc != 3) return 2;
    // This program's own standard output, kept across leaving its console.
    const HANDLE report = GetStdHandle(STD_OUTPUT_HANDLE);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(argv[1], nullptr, nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, nullptr, &startup,
                        &process)) {
        return 2;
    }
    FreeConsole();
    // The program counts the processes on its console when it starts, to tell a window of its own:
    // this one looks in only for a moment at a time (the form's first row) until the form is up.
    HANDLE input = INVALID_HANDLE_VALUE;
    for (int waited = 0;; waited += 500) {
        if (waited >= kGiveUpMs) return 3;
        Sleep(500);
        if (!AttachConsole(process.dwProcessId)) continue;
        input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
        const HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, 0, nullptr);
        if (Screen(output, 1).find(L"zarn application generator") != std::wstring::npos) break;
        CloseHandle(input);
        CloseHandle(output);
        FreeConsole();
    }
    const HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    for (const wchar_t* key = argv[2]; *key != L'\0'; ++key) {
        Type(input, *key);
        Sleep(20);
    }
    const std::wstring asked = L"Press a key to close this window.";
    std::wstring screen;
    for (int waited = 0; waited < kGiveUpMs && (screen = Screen(output)).find(asked) == std::wstring::npos;
         waited += 50) {
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) return 4;
        Sleep(50);
    }
    const std::string narrow(screen.begin(), screen.end());  // the program writes ASCII here
    DWORD written = 0;
    WriteFile(report, narrow.data(), static_cast<DWORD>(narrow.size()), &written, nullptr);
    // The program throws away the keys typed before it asks: a key until it has ended.
    for (int waited = 0; waited < kGiveUpMs && WaitForSingleObject(process.hProcess, 500) == WAIT_TIMEOUT;
         waited += 500) {
        Type(input, L' ');
    }
    DWORD status = 2;
    GetExitCodeProcess(process.hProcess, &status);
    return static_cast<int>(status);
}
