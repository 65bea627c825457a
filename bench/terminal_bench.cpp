// The built program on a pseudo-terminal: a whole application typed key by key, each key's
// output counted once the terminal has gone quiet, then a lone Esc on a terminal that speaks the
// keyboard protocol and on one that does not; several rounds, printed as a table against the targets.
// Then 64 runs at once in one directory, as a figure without a target.
//
//   zarn_terminal_bench [--rounds N] [--quiet-ms M] [--trace] [--binary PATH] [--page FILE]
//
// --page writes the same report to FILE as well, after a line saying when and on what it ran:
// `make bench` writes build-bench/performance.md, which docs/performance.md quotes.
// Exits 1 when a target is missed, 2 when a run goes wrong (a lost key, a wrong record).

#include <sys/stat.h>
#include <sys/utsname.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench/application_script.h"
#include "tests/support/concurrent_runs.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_directory.h"

namespace {

using Milliseconds = std::chrono::duration<double, std::milli>;

// The defaults hold unless ParseOptions replaces them.
struct Options {
    int rounds = 5;
    // How long the terminal must stay silent before a key's output counts as complete. Nearly
    // every key costs at least this long, so it sets the length of a round.
    int quiet_ms = 20;
    bool trace = false;
    std::string binary = ZARNAPP_BINARY;
    std::string page;  // empty: the report goes to standard output alone
};

// What one round measured. Run merges the rounds: the largest byte counts and memory, the minimum
// and median of the times.
struct RoundFigures {
    double first_frame_ms = 0;
    std::size_t first_frame_bytes = 0;
    // In the order of the script's keys, so index i here belongs to script.keys[i].
    std::vector<std::size_t> key_bytes;  // one per scripted key
    double paste_ms[2] = {0, 0};         // into the empty field, into the half-filled one
    double escape_ms[2] = {0, 0};        // on a terminal that speaks the keyboard protocol, on one that does not
    // The largest over the round's three runs of the program: the typed application and the two
    // ended by Esc.
    long peak_memory_kib = 0;
};

// Makes output readable on one trace line: the bytes of "\x1b[C" print as "\e[C", and a byte above
// 0x7e as two hex digits.
std::string Printable(const std::string& bytes) {
    std::string text;
    char escaped[8];
    for (char byte : bytes) {
        // Without the unsigned type, a byte from 0x80 up could be negative and would print as
        // eight hex digits.
        const auto c = static_cast<unsigned char>(byte);
        if (c == 0x1b) {
            text += "\\e";
        } else if (c < 0x20 || c >= 0x7f) {
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            text += escaped;
        } else {
            text += static_cast<char>(c);
        }
    }
    return text;
}

// A failure here ends the whole bench through main with status 2, which keeps a run gone wrong
// apart from a missed target, status 1.
void Require(bool holds, const std::string& what) {
    if (!holds) throw std::runtime_error(what);
}

double Since(BenchClock::time_point from, BenchClock::time_point to) { return Milliseconds(to - from).count(); }

// "Zed" typed, then Esc as the terminal sends it: `CSI 27 u` once the program has pushed the
// keyboard protocol's flag, a lone Esc byte where the terminal answers only the device attributes.
double LoneEscToExit(const Options& options, const TempDirectory& directory, bool speaks, long& peak_memory_kib) {
    const std::chrono::milliseconds quiet(options.quiet_ms);
    PtySession program(options.binary, directory.Path(),
                       speaks ? TerminalAnswers::kKeyboardProtocol : TerminalAnswers::kDeviceAttributes);
    // Besides waiting for the first frame, this read is what answers the program's requests, so
    // the flag can be checked only after it.
    program.ReadUntilQuiet(quiet, std::chrono::milliseconds(5000));
    Require(program.KeyboardFlags() == (speaks ? 1 : 0),
            "the keyboard protocol's flag is not as the terminal answered");
    for (const char* key : {"Z", "e", "d"}) {
        program.Send(key);
        // Each key's output is drained before the next is sent, so the time below covers the Esc
        // alone and the Esc reaches the program apart from other keys.
        program.ReadUntilQuiet(quiet, quiet);
    }
    const BenchClock::time_point sent = BenchClock::now();
    program.Send(speaks ? "\x1b[27u" : "\x1b");
    const ProgramExitSeen exit = program.WaitForExit(std::chrono::milliseconds(5000));
    Require(exit.exit_status == 0, "Esc did not end the program with status 0");
    // The exit wait has read everything up to the closing of the terminal, so a flag still set now
    // was never popped.
    Require(program.KeyboardFlags() == 0, "the program left the keyboard protocol's flag on");
    peak_memory_kib = std::max(peak_memory_kib, program.PeakMemoryKiB());
    return Since(sent, exit.closed);
}

// Types the whole application once, checks the saved record, then starts the program twice more to
// time a lone Esc. A deviation throws, so figures come back only from a round that went right.
RoundFigures RunRound(const Options& options, const ApplicationScript& script, bool trace) {
    const std::chrono::milliseconds quiet(options.quiet_ms);
    const std::chrono::milliseconds start_timeout(5000);
    RoundFigures figures;
    TempDirectory directory;

    {
        // The block ends this session before the record is read and the Esc runs start.
        PtySession program(options.binary, directory.Path());
        const OutputBurst first = program.ReadUntilQuiet(quiet, start_timeout);
        Require(first.bytes.find("zarn application generator") != std::string::npos, "no form came up");
        // Measured to the last byte of the frame, so the silence that marks its end is left out.
        figures.first_frame_ms = Since(program.Started(), first.last_byte);
        figures.first_frame_bytes = first.bytes.size();
        if (trace) std::printf("first frame: %zu bytes\n%s\n", first.bytes.size(), Printable(first.bytes).c_str());

        // Index into paste_ms, which has two places: the script must hold exactly two pastes, the
        // one into the empty field first.
        int pastes = 0;
        for (const ScriptedKey& key : script.keys) {
            const BenchClock::time_point sent = BenchClock::now();
            program.Send(key.bytes);
            std::string output;
            // The last Enter ends the program, so its output is read until the terminal closes,
            // including whatever the program sends on its way out.
            if (key.kind == KeyKind::kLastEnter) {
                const ProgramExitSeen exit = program.WaitForExit(start_timeout);
                Require(exit.exit_status == 0, "the program did not end with status 0 after the last field");
                output = exit.bytes;
            } else {
                // A key with no output, such as a character into a full field, costs one quiet
                // time and counts 0 bytes. Output later than that would be counted for the next
                // key, which is why too small a --quiet-ms falsifies the figures.
                const OutputBurst burst = program.ReadUntilQuiet(quiet, quiet);
                output = burst.bytes;
                if (IsPaste(key.kind)) figures.paste_ms[pastes++] = Since(sent, burst.last_byte);
            }
            figures.key_bytes.push_back(output.size());
            if (trace) {
                // Only the first 12 bytes of the key are shown, which keeps a paste from filling
                // the line.
                std::printf("%-45s %-12s -> %3zu  %s\n", KeyKindName(key.kind),
                            Printable(key.bytes.substr(0, 12)).c_str(), output.size(), Printable(output).c_str());
            }
        }
        figures.peak_memory_kib = program.PeakMemoryKiB();
    }
    // Comparing the whole file catches what byte counts cannot: a key that was drawn as expected
    // but stored wrongly.
    Require(ReadFileBytes(directory.Path() + "/" + script.record_name) == script.expected_record,
            "the record is not what was typed: a key was lost, doubled or misread");

    for (int kind = 0; kind < 2; ++kind)
        figures.escape_ms[kind] = LoneEscToExit(options, directory, kind == 0, figures.peak_memory_kib);
    return figures;
}

// Half the runs with letter codes of their own, half sharing one.
constexpr int kLoadRuns = 64;
// The shared record's file name is built from this code, and the same code goes to
// MakeConcurrentApplications, so the two agree.
const std::string kSharedCode = "SHR";

// Both times come from RunConcurrently; the checks of the records are not part of them.
struct LoadFigures {
    double first_key_to_last_exit_ms;
    double slowest_last_key_to_exit_ms;
};

// Runs all the applications together in a fresh directory, then checks every exit status and
// record before it returns the times.
LoadFigures RunLoad(const Options& options, const std::vector<ConcurrentApplication>& applications) {
    TempDirectory directory;
    const ConcurrentRunsOutcome outcome =
        RunConcurrently(options.binary, directory.Path(), applications, LastEnter::kWithTheRest);
    // Runs that share a code write to the same file name, and which of them wins is not fixed. The
    // file must equal one run's record in full, so a mixture of two fails.
    bool shared_is_one_runs = false;
    const std::string shared = ReadFileBytes(directory.File(kSharedCode + "-zarn.app"));
    for (std::size_t i = 0; i < applications.size(); ++i) {
        Require(outcome.exit_statuses[i] == 0,
                "run " + std::to_string(i) + " of " + std::to_string(kLoadRuns) + " did not end with status 0");
        if (applications[i].record_name == kSharedCode + "-zarn.app") {
            // One match is enough, and later runs that differ must not undo it.
            shared_is_one_runs = shared_is_one_runs || shared == applications[i].record;
        } else {
            Require(ReadFileBytes(directory.File(applications[i].record_name)) == applications[i].record,
                    "the record of run " + std::to_string(i) + " is not what it typed");
        }
    }
    // Can be judged only after the loop, when each sharing run has been compared.
    Require(shared_is_one_runs, "the shared record is not any one run's record");
    return {outcome.first_key_to_last_exit_ms, outcome.slowest_last_key_to_exit_ms};
}

struct TimeSpread {
    double min;
    double median;
};

// Takes a copy because it sorts. The list must not be empty, which holds as there is at least one
// round. For 1, 2, 4 and 9 the median is (2 + 4) / 2 = 3; for an odd count it is the middle value.
TimeSpread SpreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {values.front(), median};
}

std::string FormatTime(const TimeSpread& spread) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f / %.2f ms", spread.min, spread.median);
    return text;
}

std::string FormatNumber(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

struct TableRow {
    std::string measure;
    std::string result;
    std::string target;  // empty: no target
    // True for rows without a target, so that they do not count as missed in the final verdict.
    bool met;
};

// A bound a figure must keep to: below it, or at most it.
struct Target {
    // Decides the edge case: a value equal to the bound passes when this is true and misses when
    // it is false, so 1100 bytes meets the first frame's target but 10 ms misses the start-up one.
    bool inclusive;
    double bound;
    const char* unit;

    bool MetBy(double value) const { return inclusive ? value <= bound : value < bound; }
};

// The targets, in one table; the rows below print each beside its result.
struct Targets {
    Target start_up{false, 10, "ms"};
    Target first_frame{true, 1100, "bytes"};
    // Held against the largest count of a single key, not the mean.
    Target character_at_end{true, 2, "bytes"};
    Target mean_key{true, 4, "bytes"};
    Target paste_into_empty_field{true, 60, "bytes"};
    // The protocol reports Esc as a complete sequence, so there is nothing to wait for. A lone Esc
    // byte could also be the start of an arrow key, which only a pause can rule out, hence the
    // wider bound on the next line.
    Target escape_told_apart{true, 2, "ms"};
    Target escape_waited{true, 60, "ms"};
    // VmHWM counts the pages of the shared C++ and C libraries the program touches, which every
    // program linked with them shares.
    Target peak_memory{false, 4, "MiB"};
};
constexpr Targets kTargets;

// "<= 1,100 bytes": whole numbers with thousands marked, others as written.
std::string TargetText(const Target& target) {
    // True when cutting off the fraction changes nothing; other bounds are shown with one decimal.
    const bool whole = target.bound == static_cast<double>(static_cast<long>(target.bound));
    std::string number = FormatNumber(target.bound, whole ? 0 : 1);
    if (whole) {
        // Works from the right, so a comma never shifts a position still to come: "1100" gets one
        // at 1 and becomes "1,100". The index is signed because for "10" it starts at -1, which
        // must end the loop at once.
        for (auto at = static_cast<std::ptrdiff_t>(number.size()) - 3; at > 0; at -= 3)
            number.insert(static_cast<std::size_t>(at), ",");
    }
    return std::string(target.inclusive ? "<= " : "< ") + number + " " + target.unit;
}

// The result is only the text shown; value is what is judged. A time row shows minimum and median
// but is judged by the median.
TableRow TargetRow(std::string measure, std::string result, const Target& target, double value) {
    return {std::move(measure), std::move(result), TargetText(target), target.MetBy(value)};
}

// Totals for one kind of key: how often it was pressed, the bytes it brought in all, and the most
// for a single press.
struct KindFigures {
    int keys = 0;
    std::size_t bytes = 0;
    std::size_t most = 0;
};

std::string Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printed(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // Longer text is cut off at 1023 characters, so each table row must fit; the whole report is
    // joined from strings instead of passing through here.
    char text[1024];
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

// The fourth column has no heading; it says PASS or MISS and stays empty where there is no target.
std::string TableText(const std::vector<TableRow>& rows) {
    std::string text = "| Measure | Result | Target | |\n|---|---|---|---|\n";
    for (const TableRow& row : rows) {
        text += Printed("| %s | %s | %s | %s |\n", row.measure.c_str(), row.result.c_str(),
                        row.target.empty() ? "" : row.target.c_str(),
                        row.target.empty() ? "" : (row.met ? "PASS" : "MISS"));
    }
    return text;
}

// "Measured 2026-12-30 15:20 UTC on Linux 6.1.0 x86_64,\nAMD EPYC 7B13 (15 processors)."
std::string MachineNote() {
    const std::time_t now = std::time(nullptr);
    // Stays empty if the time cannot be converted.
    char when[32] = "";
    std::tm utc{};
    if (gmtime_r(&now, &utc) != nullptr) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M UTC", &utc);
    utsname system{};
    uname(&system);
    std::string cpu = "an unknown processor";
    int processors = 0;
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        // Counts one such line for each logical processor. Where /proc/cpuinfo has none, the note
        // says an unknown processor and 0.
        if (line.rfind("model name", 0) != 0) continue;
        ++processors;
        if (const std::size_t colon = line.find(": "); colon != std::string::npos) cpu = line.substr(colon + 2);
    }
    return Printed("Measured %s on %s %s %s,\n%s (%d processors).\n\n", when, system.sysname, system.release,
                   system.machine, cpu.c_str(), processors);
}

// An option given last without its value matches no branch that needs one and ends in the usage
// error, as an unknown option does.
Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool has_value = i + 1 < argc;
        if (argument == "--rounds" && has_value) {
            // Text that is not a number reads as 0 and becomes 1. Run depends on this: it takes
            // the first round's figures as its start and needs a median.
            options.rounds = std::max(1, std::atoi(argv[++i]));
        } else if (argument == "--quiet-ms" && has_value) {
            options.quiet_ms = std::max(1, std::atoi(argv[++i]));
        } else if (argument == "--binary" && has_value) {
            options.binary = argv[++i];
        } else if (argument == "--page" && has_value) {
            options.page = argv[++i];
        } else if (argument == "--trace") {
            options.trace = true;
        } else {
            throw std::invalid_argument(
                "usage: zarn_terminal_bench [--rounds N] [--quiet-ms M] [--trace] [--binary PATH] [--page FILE]");
        }
    }
    return options;
}

// Measures first and reports afterwards: the typed rounds, then the load rounds, then one table,
// printed and optionally written to a page. Returns 0 or 1 by the targets; a run gone wrong throws
// before there is a report.
int Run(const Options& options) {
    const ApplicationScript script = MakeApplicationScript();
    std::vector<RoundFigures> rounds;
    // Only the first round is traced, as the later ones repeat the same keys.
    for (int round = 0; round < options.rounds; ++round)
        rounds.push_back(RunRound(options, script, options.trace && round == 0));
    // 32 runs with their own codes and 32 sharing one, made once so that each load round types the
    // same.
    const std::vector<ConcurrentApplication> load_applications =
        MakeConcurrentApplications(kLoadRuns / 2, kLoadRuns / 2, kSharedCode);
    std::vector<double> load_wall_times, load_slowest_times;
    for (int round = 0; round < options.rounds; ++round) {
        const LoadFigures load = RunLoad(options, load_applications);
        load_wall_times.push_back(load.first_key_to_last_exit_ms);
        load_slowest_times.push_back(load.slowest_last_key_to_exit_ms);
    }

    // Byte counts should not change between rounds; where they do, the largest is the figure.
    bool bytes_varied = false;
    // Starts as the first round's counts and grows to the largest seen for each key. All rounds
    // type the same script, so the lists are equally long.
    std::vector<std::size_t> key_bytes = rounds.front().key_bytes;
    std::size_t first_frame_bytes = rounds.front().first_frame_bytes;
    long peak_memory_kib = 0;
    for (const RoundFigures& round : rounds) {
        // The comparison has to come before the maxima are updated; afterwards a round with larger
        // counts would look equal.
        bytes_varied = bytes_varied || round.key_bytes != key_bytes || round.first_frame_bytes != first_frame_bytes;
        for (std::size_t i = 0; i < key_bytes.size(); ++i) key_bytes[i] = std::max(key_bytes[i], round.key_bytes[i]);
        first_frame_bytes = std::max(first_frame_bytes, round.first_frame_bytes);
        peak_memory_kib = std::max(peak_memory_kib, round.peak_memory_kib);
    }

    // Indexed by the KeyKind value, so kKeyKindCount must keep covering the last kind in the enum.
    KindFigures kinds[kKeyKindCount];
    KindFigures typed;  // every key but the pastes
    for (std::size_t i = 0; i < script.keys.size(); ++i) {
        const KeyKind kind = script.keys[i].kind;
        KindFigures& figures = kinds[static_cast<int>(kind)];
        ++figures.keys;
        // Sums the largest count of each key over the rounds, so a mean made from it is an upper
        // figure if rounds differed.
        figures.bytes += key_bytes[i];
        figures.most = std::max(figures.most, key_bytes[i]);
        // A paste is one entry of 200 characters and would distort a mean for single keys. The
        // Enters do count.
        if (!IsPaste(kind)) {
            ++typed.keys;
            typed.bytes += key_bytes[i];
        }
    }

    // Regroups the times from one set per round to one list per measure, as SpreadOf expects.
    std::vector<double> first_frame_times, escape_times[2], paste_times[2];
    for (const RoundFigures& round : rounds) {
        first_frame_times.push_back(round.first_frame_ms);
        for (int kind = 0; kind < 2; ++kind) escape_times[kind].push_back(round.escape_ms[kind]);
        for (int paste = 0; paste < 2; ++paste) paste_times[paste].push_back(round.paste_ms[paste]);
    }

    std::vector<TableRow> rows;
    const TimeSpread start_up = SpreadOf(first_frame_times);
    rows.push_back(TargetRow("Start-up to the first complete frame (min / median)", FormatTime(start_up),
                             kTargets.start_up, start_up.median));
    rows.push_back(TargetRow("First frame", std::to_string(first_frame_bytes) + " bytes", kTargets.first_frame,
                             static_cast<double>(first_frame_bytes)));
    for (int k = 0; k < kKeyKindCount; ++k) {
        const auto kind = static_cast<KeyKind>(k);
        const KindFigures& figures = kinds[k];
        // Skipping a kind with no keys also avoids dividing by zero; the pastes get rows of their
        // own below.
        if (figures.keys == 0 || IsPaste(kind)) continue;
        const std::string result = FormatNumber(static_cast<double>(figures.bytes) / figures.keys, 1) +
                                   " bytes a key, at most " + std::to_string(figures.most) + " (" +
                                   std::to_string(figures.keys) + " keys)";
        // The one kind here with a target. The most is judged, so a single key of 3 bytes misses
        // even if the mean is below 2.
        if (kind == KeyKind::kCharacterAtEnd) {
            rows.push_back(
                TargetRow(KeyKindName(kind), result, kTargets.character_at_end, static_cast<double>(figures.most)));
        } else {
            rows.push_back({KeyKindName(kind), result, "", true});
        }
    }
    // The count cannot be zero, since the script ends each field with an Enter.
    const double mean = static_cast<double>(typed.bytes) / typed.keys;
    rows.push_back(
        TargetRow("Mean over the whole application (" + std::to_string(typed.keys) + " keys typed one by one)",
                  FormatNumber(mean, 2) + " bytes a key", kTargets.mean_key, mean));
    for (int paste = 0; paste < 2; ++paste) {
        const KeyKind kind = paste == 0 ? KeyKind::kPasteIntoEmptyField : KeyKind::kPasteIntoHalfFilledField;
        // Each kind of paste occurs once in the script, so its total is also the count for that
        // one paste.
        const std::size_t bytes = kinds[static_cast<int>(kind)].bytes;
        if (paste == 0) {
            rows.push_back(TargetRow(std::string(KeyKindName(kind)) + ": bytes", std::to_string(bytes) + " bytes",
                                     kTargets.paste_into_empty_field, static_cast<double>(bytes)));
        } else {
            rows.push_back({std::string(KeyKindName(kind)) + ": bytes", std::to_string(bytes) + " bytes", "", true});
        }
        rows.push_back({std::string(KeyKindName(kind)) + ": until the screen settles (min / median)",
                        FormatTime(SpreadOf(paste_times[paste])), "", true});
    }
    const TimeSpread escape_told_apart = SpreadOf(escape_times[0]);
    rows.push_back(TargetRow("Lone Esc to the process's exit, terminal with the keyboard protocol (min / median)",
                             FormatTime(escape_told_apart), kTargets.escape_told_apart, escape_told_apart.median));
    const TimeSpread escape_waited = SpreadOf(escape_times[1]);
    rows.push_back(TargetRow("Lone Esc to the process's exit, terminal without it (min / median)",
                             FormatTime(escape_waited), kTargets.escape_waited, escape_waited.median));
    rows.push_back({std::to_string(kLoadRuns) +
                        " runs at once in one directory (half of them sharing a letter code): first key "
                        "to last exit; the slowest run, last key to exit (min / median)",
                    FormatTime(SpreadOf(load_wall_times)) + "; " + FormatTime(SpreadOf(load_slowest_times)), "", true});
    // The unrounded figure is judged: 4095 KiB prints as 4.00 MiB and still meets the bound of
    // less than 4.
    const double peak_mib = static_cast<double>(peak_memory_kib) / 1024.0;
    rows.push_back(TargetRow("Peak memory (VmHWM)",
                             FormatNumber(peak_mib, 2) + " MiB (" + std::to_string(peak_memory_kib) + " KiB)",
                             kTargets.peak_memory, peak_mib));
    // The word struct is needed because a function has the same name.
    struct stat binary {};
    stat(options.binary.c_str(), &binary);
    rows.push_back({"Binary size",
                    std::to_string(binary.st_size / 1024) + " KiB (" + std::to_string(binary.st_size) + " bytes)", "",
                    true});

    std::string report = Printed(
        "zarnapp on an 80 x 25 pseudo-terminal (TERM=xterm-256color, LC_ALL=C.UTF-8):\n"
        "%d rounds, a key's output counted once the terminal has been quiet for %d ms;\n"
        "times min / median, bytes exact.\n\n",
        options.rounds, options.quiet_ms);
    report += TableText(rows);
    if (bytes_varied) report += "\nNote: byte counts differed between rounds; the table shows the largest.\n";
    // Looks at the rows themselves, so a new row with a target counts towards the verdict without
    // a change here.
    const bool all_met = std::all_of(rows.begin(), rows.end(), [](const TableRow& row) { return row.met; });
    report += all_met ? "\nAll targets met.\n" : "\nSome targets missed (MISS above).\n";
    std::fputs(report.c_str(), stdout);
    if (!options.page.empty()) {
        std::ofstream page(options.page, std::ios::binary | std::ios::trunc);
        page << MachineNote() << report;
        // The flush comes before the check, since a full disk may show only when the buffered text
        // is written out.
        Require(page.flush().good(), "cannot write " + options.page);
        std::printf("\nWritten to %s.\n", options.page.c_str());
    }
    return all_met ? 0 : 1;
}

}  // namespace

// Exceptions from parsing and from running both end here with status 2; 0 and 1 come from Run
// alone.
int main(int argc, char** argv) {
    try {
        return Run(ParseOptions(argc, argv));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zarn_terminal_bench: %s\n", error.what());
        return 2;
    }
}
