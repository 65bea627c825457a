#include "console/line/line_console.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <string_view>

#include "console/console.h"
#include "console/terminal/raw_mode.h"
#include "console/terminal/terminal_description.h"
#include "console/terminal/terminal_io.h"
#include "console/terminal/terminal_signals.h"
#include "console/vt/terminal_caps.h"

namespace {

static_assert(kAnswerLineMaxKeys <= kPendingKeyCapacity && kKeyDecoderMaxOutput <= kPendingKeyCapacity);

// Emacs's shell buffers say they are dumb terminals, and Emacs sets INSIDE_EMACS in them; its
// terminal emulators (term, vterm) give a type of their own and are terminals like any other.
bool TerminalShowsTypedLines() {
    const char* term = std::getenv("TERM");
    const char* inside_emacs = std::getenv("INSIDE_EMACS");
    return term != nullptr && std::string_view(term) == "dumb" && inside_emacs != nullptr && inside_emacs[0] != '\0';
}

// How long the rest of an escape sequence may take before a lone Esc counts as the Esc key.
constexpr int kEscapeWaitMs = 50;
constexpr int kDefaultColumns = 80;

}  // namespace

bool LineConsole::Open(bool answers_from_any_input, const char*& error) {
    const bool input_terminal = isatty(input_fd_) != 0;
    if (!input_terminal && !answers_from_any_input) {
        error = "standard input must be a terminal ('zarnapp --accessible' takes answers from a file or a pipe)";
        return false;
    }
    // An Emacs buffer shows what is typed and sends each line whole: it is read as it comes.
    lines_shown_ = input_terminal && TerminalShowsTypedLines();
    from_terminal_ = input_terminal && !lines_shown_;
    transcript_.SetAnswersShown(lines_shown_);
    std::setlocale(LC_CTYPE, "");
    const bool utf8 = ReadsInputAsUtf8(nl_langinfo(CODESET));
    lines_.Reset(utf8);
    // The terminal's own key sequences where it has a description, the forms every terminal
    // sends otherwise.
    TerminalCaps caps{};
    if (!from_terminal_ || LoadTerminalDescription(output_fd_, caps, decoder_) != nullptr) {
        decoder_.Reset(utf8);
    }
    if (!InstallTerminalSignals(output_fd_, "") || (from_terminal_ && !EnterRawMode(input_fd_, output_fd_))) {
        LeaveRawMode();
        error = "the terminal cannot be set up";
        return false;
    }
    // Output to a pipe whose reader has gone fails with EPIPE rather than ending the run by
    // SIGPIPE: lost before the record is saved, it ends the run as a break does; once the
    // record is saved, it changes nothing of how the run ends.
    std::signal(SIGPIPE, SIG_IGN);
    UpdateColumns();
    Start();
    return true;
}

void LineConsole::UpdateColumns() {
    const int columns = isatty(output_fd_) != 0 ? ReadWindowSize(output_fd_).columns : 0;
    transcript_.SetColumns(columns > 0 ? columns : kDefaultColumns);
}

void LineConsole::Flush() {
    if (out_.length > 0 && !output_lost_ && !WriteAll(output_fd_, out_.bytes, out_.length)) output_lost_ = true;
    out_.length = 0;
}

bool LineConsole::DecodeNext() {
    if (input_next_ >= input_length_) return false;
    const std::uint8_t byte = input_[input_next_++];
    if (!from_terminal_) {
        pending_.Made(lines_.Feed(byte, pending_.Room()));
        return true;
    }
    pending_.Made(decoder_.Feed(byte, pending_.Room()));
    if (decoder_.TakeIgnoredKey()) KeyIgnored();
    return true;
}

bool LineConsole::ReadMore(int timeout_ms) {
    const int n = ReadInput(input_fd_, TerminalSignalWakeFd(), input_, sizeof input_, timeout_ms);
    if (n < 0) end_of_input_ = true;
    if (n <= 0) return n < 0;
    input_length_ = n;
    input_next_ = 0;
    return true;
}

bool LineConsole::ReadWaiting() {
    if (ReadMore(0)) return true;
    if (from_terminal_ && decoder_.Waiting()) {
        if (!ReadMore(kEscapeWaitMs) && !TerminalBreakRequested()) pending_.Made(decoder_.Timeout(pending_.Room()));
        return true;
    }
    // The burst is over: an LF that comes later is an Enter of its own.
    if (from_terminal_) decoder_.LineQuiet();
    return false;
}

void LineConsole::WaitForInput() {
    if (!output_lost_) ReadMore(-1);
}

void LineConsole::TakeSignals(const ConsoleView& view) {
    const TerminalSignalFlags flags = TakeTerminalSignals();
    if (flags.stop_requested) Suspend(view);
    if (flags.resized) UpdateColumns();
}

void LineConsole::Suspend(const ConsoleView& view) {
    Flush();
    if (from_terminal_) LeaveRawMode();
    StopProcessForJobControl();
    if (from_terminal_) ReenterRawMode();
    TakeTerminalSignals();
    UpdateColumns();
    // The shell has written meanwhile: the question again on a line of its own.
    transcript_.Repeat(view, out_);
    Flush();
}

bool LineConsole::BreakArrived() { return TerminalBreakRequested() || output_lost_; }

void LineConsole::DiscardWaitingKeys() {
    pending_.Clear();
    input_next_ = input_length_;
    decoder_.Discard();
    if (from_terminal_) DiscardInput(input_fd_);
}

void LineConsole::GiveBack() {
    if (from_terminal_) {
        LeaveRawMode();
        // Keys typed past the end are not for the shell.
        DiscardInput(input_fd_);
    }
}
