// Asking the terminal to tell Esc apart: the protocol's steps on their own, then the built program
// on pseudo-terminals that answer as kitty does, as a terminal without the protocol does, and not
// at all.

#include "console/terminal/keyboard_protocol.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/pty_session.h"
#include "tests/support/sample_answers.h"
#include "tests/support/temp_directory.h"
#include "tests/support/tmux_session.h"
#include "tests/support/wait_until.h"

namespace {

using namespace std::chrono_literals;

// ---- The steps, one event at a time ----

struct ProtocolCase {
    const char* name;
    std::vector<const char*> events;  // start, flags, attributes, suspend, resume, leave
    std::string sent;                 // everything the steps returned, in order
    bool awaiting_at_end;
    bool in_force_at_end = false;  // the terminal tells Esc apart now
};

std::string RunSteps(const std::vector<const char*>& events, KeyboardProtocol& protocol) {
    std::string sent;
    for (const std::string event : events) {
        if (event == "start") sent += protocol.Start();
        if (event == "flags") sent += protocol.OnReply(TerminalReply::kKeyboardFlags);
        if (event == "attributes") sent += protocol.OnReply(TerminalReply::kDeviceAttributes);
        if (event == "suspend") sent += protocol.Suspend();
        if (event == "resume") sent += protocol.Resume();
        if (event == "leave") sent += protocol.Leave();
    }
    return sent;
}

const std::string kQuery = "\x1b[?u\x1b[c";
const std::string kPush = "\x1b[>1u";
const std::string kPop = "\x1b[<u";

TEST(KeyboardProtocolSteps, EachEventSendsWhatItShould) {
    const std::vector<ProtocolCase> cases = {
        {"speaks: push once, pop at the end", {"start", "flags", "attributes", "leave"}, kQuery + kPush + kPop, false},
        {"suspend pops, resume pushes again",
         {"start", "flags", "attributes", "suspend", "resume", "suspend", "resume", "leave"},
         kQuery + kPush + kPop + kPush + kPop + kPush + kPop,
         false},
        {"does not speak: nothing after the query",
         {"start", "attributes", "suspend", "resume", "leave"},
         kQuery,
         false},
        {"never answers: nothing after the query, still awaited",
         {"start", "suspend", "resume", "leave"},
         kQuery,
         true},
        {"flags after the attributes are not an answer", {"start", "attributes", "flags", "leave"}, kQuery, false},
        {"a second flags answer pushes nothing more",
         {"start", "flags", "flags", "attributes", "leave"},
         kQuery + kPush + kPop,
         false},
        {"the query goes out once", {"start", "start", "attributes", "start"}, kQuery, false},
        {"answers before any query are not ours", {"flags", "attributes", "start", "leave"}, kQuery, true},
        {"an answer while leaving pushes nothing", {"start", "leave", "flags", "attributes", "resume"}, kQuery, false},
        {"leaving twice pops once", {"start", "flags", "leave", "leave"}, kQuery + kPush + kPop, true},
        {"a suspend before the answer: the push waits for nothing",
         {"start", "suspend", "flags", "attributes", "leave"},
         kQuery + kPush + kPop,
         false},
        {"in force from the push", {"start", "flags"}, kQuery + kPush, true, true},
        {"in force again after a resume",
         {"start", "flags", "suspend", "resume"},
         kQuery + kPush + kPop + kPush,
         true,
         true},
        {"out of force while suspended", {"start", "flags", "attributes", "suspend"}, kQuery + kPush + kPop, false},
    };
    for (const ProtocolCase& protocol_case : cases) {
        SCOPED_TRACE(protocol_case.name);
        KeyboardProtocol protocol{};
        EXPECT_EQ(RunSteps(protocol_case.events, protocol), protocol_case.sent);
        EXPECT_EQ(protocol.AwaitingAnswer(), protocol_case.awaiting_at_end);
        EXPECT_EQ(protocol.InForce(), protocol_case.in_force_at_end);
    }
}

TEST(KeyboardProtocolSteps, WhatMayStartAnAnswerWaitsForTheRest) {
    struct StartCase {
        std::string bytes;
        bool may_start;
    };
    const std::vector<StartCase> cases = {
        {"\x1b", true},      {"\x1b[", true},     {"\x1b[?", true},        {"\x1b[?62;", true}, {"\x1b[?0", true},
        {"\x1b[?1:2", true}, {"\x1b\x1b", true},  {"\x1b\x1b[?6", true},   {"", false},         {"\x1b[1;", false},
        {"\x1bO", false},    {"\x1b[?6x", false}, {"\x1b\x1b\x1b", false}, {"\x1b[[", false},   {"\x1bP", false},
        {"[?62", false},
    };
    for (const StartCase& start : cases) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(start.bytes.data());
        EXPECT_EQ(KeyboardAnswerMayStartWith(bytes, static_cast<int>(start.bytes.size())), start.may_start)
            << testing::PrintToString(start.bytes);
    }
}

// ---- The program on a pseudo-terminal ----

std::string Requests(const PtySession& program) {
    std::string text;
    for (const std::string& request : program.KeyboardRequests()) text += (text.empty() ? "" : " ") + request;
    return text;
}

struct Terminal {
    TempDirectory directory;
    PtySession program;
    std::string output;

    explicit Terminal(TerminalAnswers answers) : program(ZARNAPP_BINARY, directory.Path(), answers) {}

    testing::AssertionResult ReadUntil(const std::function<bool()>& done, const std::string& awaited) {
        return WaitUntil(
            awaited,
            [&] {
                if (done()) return true;
                output += program.ReadUntilQuiet(1ms, 20ms).bytes;
                return false;
            },
            10s, 0ms);
    }
    testing::AssertionResult WaitForText(const std::string& text) {
        return ReadUntil([&] { return output.find(text) != std::string::npos; },
                         "the program to write \"" + text + "\"");
    }
    // The form is up and, on a terminal that speaks the protocol, the flag pushed.
    testing::AssertionResult WaitForForm(int flags) {
        testing::AssertionResult shown = WaitForText("zarn application generator");
        if (!shown) return shown;
        return ReadUntil([&] { return program.KeyboardFlags() == flags; },
                         "the keyboard flags " + std::to_string(flags));
    }
    int Exit() {
        const ProgramExitSeen exit = program.WaitForExit(10s);
        output += exit.bytes;
        return exit.exit_status;
    }
};

// The same answers as a terminal that tells keys apart sends them, corrections and keys that
// mean nothing here included, each field ended by another form of Enter.
// clang-format off
const std::vector<std::string> kDisambiguatedAnswers = {
    "Zex\x1b[104;5ud",                                  // Ctrl+H is Backspace
    "Group\x1b[57423u\x1b[57424u One",                  // keypad Home, End
    "Old Crewx\x1b[57417u\x1b[57426u",                  // keypad Left, Del
    "AB\x1b[99;5u\x1b[120;3u\x1b[97;1:3uC",             // Ctrl-C, Alt+X, a release: ignored
    "co\x1b[57441;2u\x1b[1;5Dder",                      // a Shift press, Ctrl+Left: ignored
    "Ann Example", "\x1b[57404u\x1b[57404u\x1b[57404u", // keypad digits
    "123", "4567", "1 Main St", "Apt 2", "Springfield", "IL", "62704", "USA", "ann@example.org",
    "http://example.org/~ann", "e-mail", "y", "The Board", "555\x1b[57412u0100", "Board Affils", "Sys Op"};
// clang-format on
const std::vector<std::string> kEnters = {"\r", "\x1b[57414u", "\x1b[13;2u", "\x1b[109;5u"};

std::string TypeApplication(TerminalAnswers answers, const std::vector<std::string>& fields, bool vary_enter) {
    Terminal terminal(answers);
    EXPECT_TRUE(terminal.WaitForForm(answers == TerminalAnswers::kKeyboardProtocol ? 1 : 0)) << terminal.output;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        terminal.program.Send(fields[i]);
        terminal.program.Send(vary_enter ? kEnters[i % kEnters.size()] : "\r");
    }
    EXPECT_EQ(terminal.Exit(), 0);
    EXPECT_EQ(Requests(terminal.program), answers == TerminalAnswers::kKeyboardProtocol ? "?u c >1u <u" : "?u c");
    return ReadFileBytes(terminal.directory.File("ABC-zarn.app"));
}

TEST(KeyboardProtocolProgram, DisambiguatedKeysSaveTheSameRecordAsLegacyOnes) {
    const std::string legacy = TypeApplication(TerminalAnswers::kDeviceAttributes, kSampleAnswers, false);
    ASSERT_NE(legacy.find("Ripped handle:  Zed\r\n"), std::string::npos) << legacy;
    EXPECT_EQ(TypeApplication(TerminalAnswers::kKeyboardProtocol, kDisambiguatedAnswers, true), legacy);
}

struct WayOut {
    const char* name;
    std::string key;  // empty: the signal
    int signal_number;
    int status;  // -1: killed by the signal
};

TEST(KeyboardProtocolProgram, EveryWayOutPopsTheFlagOnce) {
    const std::vector<WayOut> ways = {
        {"Esc", "\x1b[27u", 0, 0},
        {"Alt+Esc", "\x1b[27;3u", 0, 0},
        {"Ctrl+[", "\x1b[91;5u", 0, 0},
        {"the break key", "\x1b[92;5u", 0, 255},
        {"Ctrl+Alt+\\", "\x1b[92;7u", 0, 255},
        {"SIGTERM", "", SIGTERM, 255},
        {"SIGHUP", "", SIGHUP, 255},
        {"a crash", "", SIGABRT, -1},
    };
    for (const WayOut& way : ways) {
        SCOPED_TRACE(way.name);
        Terminal terminal(TerminalAnswers::kKeyboardProtocol);
        ASSERT_TRUE(terminal.WaitForForm(1)) << terminal.output;
        terminal.program.Send("Zed");
        ASSERT_TRUE(terminal.WaitForText("Zed"));
        // Read as legacy bytes, each of these keys would be one unknown sequence that ends nothing.
        if (way.key.empty()) {
            ASSERT_TRUE(terminal.program.Signal(way.signal_number));
        } else {
            terminal.program.Send(way.key);
        }
        EXPECT_EQ(terminal.Exit(), way.status);
        EXPECT_EQ(Requests(terminal.program), "?u c >1u <u");
        EXPECT_EQ(terminal.program.KeyboardFlags(), 0);
        if (way.status == 255) {
            EXPECT_NE(terminal.output.find("^C"), std::string::npos);
        }
    }
}

TEST(KeyboardProtocolProgram, CtrlZPopsAndTheResumePushesAgain) {
    Terminal terminal(TerminalAnswers::kKeyboardProtocol);
    ASSERT_TRUE(terminal.WaitForForm(1)) << terminal.output;
    terminal.program.Send("Ze");
    terminal.program.Send("\x1b[122;5u");
    // Alone in its session, the program's stop is discarded at once: it goes straight on.
    ASSERT_TRUE(terminal.ReadUntil([&] { return terminal.program.KeyboardRequests().size() >= 5; },
                                   "a fifth keyboard request, after the resume"));
    terminal.program.Send("d\x1b[27u");
    EXPECT_EQ(terminal.Exit(), 0);
    EXPECT_EQ(Requests(terminal.program), "?u c >1u <u >1u <u");
}

TEST(KeyboardProtocolProgram, TheErrorLineComesAfterThePop) {
    Terminal terminal(TerminalAnswers::kKeyboardProtocol);
    ASSERT_TRUE(terminal.WaitForForm(1)) << terminal.output;
    for (std::size_t i = 0; i < kSampleAnswers.size(); ++i)
        terminal.program.Send((i == 3 ? "a/b" : kSampleAnswers[i]) + "\r");
    EXPECT_EQ(terminal.Exit(), 22);
    const std::size_t pop = terminal.output.rfind(kPop);
    const std::size_t error = terminal.output.find("Runtime error 022 at 0001:0000.");
    ASSERT_NE(error, std::string::npos) << terminal.output;
    EXPECT_LT(pop, error);
    EXPECT_EQ(Requests(terminal.program), "?u c >1u <u");
}

TEST(KeyboardProtocolProgram, AnEscJustBeforeTheAnswerIsStillEsc) {
    // The answer comes after the program has read a lone Esc: one read, Esc Esc [ ? ...
    Terminal terminal(TerminalAnswers::kNone);
    ASSERT_TRUE(terminal.WaitForForm(0)) << terminal.output;
    terminal.program.Send("\x1b\x1b[?0u\x1b[?62;c");
    EXPECT_EQ(terminal.Exit(), 0);
    EXPECT_EQ(Requests(terminal.program), "?u c >1u <u");
}

// With the protocol in force no key sends a lone Esc: a sequence whose rest a slow link holds up
// for longer than the usual wait is still that key, never Esc and the rest typed.
TEST(KeyboardProtocolProgram, ASequenceSplitAfterItsEscWaitsForTheRest) {
    const std::pair<std::string, std::string> splits[] = {{"\x1b", "[D"}, {"\x1b[", "D"}};
    for (const auto& [first, rest] : splits) {
        SCOPED_TRACE(testing::PrintToString(first));
        Terminal terminal(TerminalAnswers::kKeyboardProtocol);
        ASSERT_TRUE(terminal.WaitForForm(1)) << terminal.output;
        terminal.program.Send("abc");
        terminal.program.Send(first);
        std::this_thread::sleep_for(100ms);
        terminal.program.Send(rest);
        terminal.program.Send("X");
        for (std::size_t i = 1; i < kSampleAnswers.size(); ++i) terminal.program.Send("\r" + kSampleAnswers[i]);
        terminal.program.Send("\r");
        EXPECT_EQ(terminal.Exit(), 0);
        const std::string record = ReadFileBytes(terminal.directory.File("ABC-zarn.app"));
        EXPECT_EQ(record.substr(0, record.find('\r')), "Ripped handle:  abXc");
    }
}

// An Esc pressed while the push was on its way comes as a lone byte, which waits; the next Esc,
// sent as `CSI 27 u`, shows it was the Esc key.
TEST(KeyboardProtocolProgram, AnEscSentBeforeThePushTookEffectQuitsAtTheNextEsc) {
    Terminal terminal(TerminalAnswers::kKeyboardProtocol);
    ASSERT_TRUE(terminal.WaitForForm(1)) << terminal.output;
    terminal.program.Send("Zed\x1b");
    std::this_thread::sleep_for(100ms);
    terminal.program.Send("\x1b[27u");
    EXPECT_EQ(terminal.Exit(), 0);
    EXPECT_EQ(Requests(terminal.program), "?u c >1u <u");
}

// A slow link: the terminal's answer comes 450 ms after the query, long after an Esc typed at
// once has ended the form. The shell that reads next gets only what is typed for it.
TEST(KeyboardProtocolProgram, AnAnswerLateOverASlowLinkNeverReachesTheShell) {
    TempDirectory directory;
    PtySession shell({"/bin/sh", "-c", ShellQuote(ZARNAPP_BINARY) + "; read x; printf '%s' \"$x\" > read"},
                     directory.Path());
    ASSERT_TRUE(shell.ReadUntilShown("\x1b[?u", 5s));
    const auto asked = std::chrono::steady_clock::now();
    shell.Send("\x1b");
    std::this_thread::sleep_until(asked + 450ms);
    shell.Send("\x1b[?0u\x1b[?62;22c");
    // Past any wait the program makes, the shell's read has the terminal.
    std::this_thread::sleep_until(asked + Patient(2s));
    shell.Send("typed\n");
    EXPECT_EQ(shell.WaitForExit(10s).exit_status, 0);
    EXPECT_EQ(ReadFileBytes(directory.File("read")), "typed");
}

// Where the terminal does not answer the keyboard query, nothing else goes out, on any way out.
TEST(KeyboardProtocolProgram, ATerminalWithoutTheProtocolGetsNeitherPushNorPop) {
    for (const TerminalAnswers answers : {TerminalAnswers::kDeviceAttributes, TerminalAnswers::kNone}) {
        SCOPED_TRACE(answers == TerminalAnswers::kNone ? "silent" : "device attributes only");
        for (const char* way : {"esc", "suspend", "crash"}) {
            SCOPED_TRACE(way);
            Terminal terminal(answers);
            ASSERT_TRUE(terminal.WaitForForm(0)) << terminal.output;
            if (std::string(way) == "suspend") {
                terminal.program.Send("\x1a");
                terminal.program.Send("Zed");
                ASSERT_TRUE(terminal.WaitForText("Zed"));
            }
            if (std::string(way) == "crash") {
                ASSERT_TRUE(terminal.program.Signal(SIGABRT));
            } else {
                terminal.program.Send("\x1b");
            }
            EXPECT_EQ(terminal.Exit(), std::string(way) == "crash" ? -1 : 0);
            EXPECT_EQ(Requests(terminal.program), "?u c");
        }
    }
}

// A terminal whose description does not address the cursor by a control sequence would show the
// query as text: it is not asked.
TEST(KeyboardProtocolProgram, ATerminalWithoutControlSequencesIsNotAsked) {
    for (const char* term : {"vt52", "hp", "adm3a"}) {
        SCOPED_TRACE(term);
        TempDirectory directory;
        PtyOptions options;
        options.answers = TerminalAnswers::kDeviceAttributes;
        PtySession program({"/usr/bin/env", std::string("TERM=") + term, ZARNAPP_BINARY}, directory.Path(), options);
        const OutputBurst shown = program.ReadUntilQuiet(300ms, Patient(5s));
        ASSERT_NE(shown.bytes.find("Handle:"), std::string::npos) << shown.bytes;
        program.ReadUntilQuiet(100ms, 100ms);
        program.Send("\x1b");
        EXPECT_EQ(program.WaitForExit(5s).exit_status, 0);
        EXPECT_EQ(Requests(program), "");
        EXPECT_EQ(program.Output().find("\x1b[?u"), std::string::npos);
        EXPECT_EQ(program.Output().find("\x1b[c"), std::string::npos);
    }
}

// The answer to the query split over two reads, 80 ms apart, while the user types and moves the
// cursor: neither half is a key, and the keys around it act as ever.
TEST(KeyboardProtocolProgram, AnAnswerInTwoPartsIsNoKey) {
    struct Split {
        const char* name;
        std::string first;
        std::string rest;
        const char* requests;
    };
    const std::vector<Split> splits = {
        {"the attributes after their Esc", "\x1b", "[?62;c", "?u c"},
        {"the flags after their CSI", "\x1b[", "?0u\x1b[?62;c", "?u c >1u <u"},
        {"the attributes in their parameters", "\x1b[?6", "2;c", "?u c"},
    };
    for (const Split& split : splits) {
        SCOPED_TRACE(split.name);
        Terminal terminal(TerminalAnswers::kNone);
        ASSERT_TRUE(terminal.WaitForText("zarn application generator")) << terminal.output;
        for (const char* key : {"Ze", "d", "\x1b[D", "X"}) terminal.program.Send(key);
        terminal.program.Send(split.first);
        std::this_thread::sleep_for(80ms);
        terminal.program.Send(split.rest);
        for (std::size_t i = 1; i < kSampleAnswers.size(); ++i) terminal.program.Send("\r" + kSampleAnswers[i]);
        terminal.program.Send("\r");
        EXPECT_EQ(terminal.Exit(), 0);
        EXPECT_EQ(Requests(terminal.program), split.requests);
        const std::string record = ReadFileBytes(terminal.directory.File("ABC-zarn.app"));
        EXPECT_EQ(record.substr(0, record.find('\r')), "Ripped handle:  ZeXd");
    }
}

}  // namespace
