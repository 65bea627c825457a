/*
 * Runs the low-level terminal calls against real pipes and pseudo-terminals, with no terminal
 * emulator involved. Pipe and PtyPair own the descriptors for one test and close them when it
 * ends. The reading tests pass two descriptors, one for input and one for wake-ups, and tell the
 * outcomes apart by the result: a byte count, 0 when the wait ends without input, -1 at the end of
 * input.
 */
#include "console/terminal/terminal_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

#include "tests/support/wait_until.h"

namespace {

using Clock = std::chrono::steady_clock;

// An end holds -1 when it is not open, and the destructor skips it.
struct Pipe {
    int read_end = -1;
    int write_end = -1;
    Pipe() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) == 0) {
            read_end = fds[0];
            write_end = fds[1];
        }
    }
    ~Pipe() {
        if (read_end >= 0) close(read_end);
        if (write_end >= 0) close(write_end);
    }
    void Write(const std::string& bytes) const {
        ASSERT_EQ(write(write_end, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void CloseWriteEnd() {
        close(write_end);
        // Without this the destructor would close the same number again, by then perhaps another
        // descriptor's.
        write_end = -1;
    }
};

struct PtyPair {
    int master = -1;
    int slave = -1;
    explicit PtyPair(unsigned short columns = 80, unsigned short rows = 25) {
        winsize size{};
        size.ws_col = columns;
        size.ws_row = rows;
        // A failed openpty leaves both at -1, which the tests check through master before going
        // on.
        if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) master = slave = -1;
    }
    ~PtyPair() {
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
};

long MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(TerminalIo, ReadInputTakesWhatCameAndTellsTheEndOfInput) {
    Pipe input, wake;
    std::uint8_t bytes[8];
    input.Write("abcdefghij");
    // Ten bytes are waiting and the buffer holds eight, so the last two stay in the pipe for the
    // next call.
    ASSERT_EQ(ReadInput(input.read_end, wake.read_end, bytes, sizeof bytes, 0), 8);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 8), "abcdefgh");
    ASSERT_EQ(ReadInput(input.read_end, wake.read_end, bytes, sizeof bytes, -1), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 2), "ij");

    const Clock::time_point start = Clock::now();
    EXPECT_EQ(ReadInput(input.read_end, wake.read_end, bytes, sizeof bytes, 60), 0);
    // A little under the 60 ms asked for, as the elapsed time is rounded down to whole
    // milliseconds.
    EXPECT_GE(MillisecondsSince(start), 55);

    input.CloseWriteEnd();
    EXPECT_EQ(ReadInput(input.read_end, wake.read_end, bytes, sizeof bytes, -1), -1);
}

TEST(TerminalIo, AWakeUpEndsAWaitWithoutInput) {
    Pipe input, wake;
    std::uint8_t bytes[8];
    wake.Write("x");
    const Clock::time_point start = Clock::now();
    // The input pipe is empty but its write end is open, so only the wake-up byte can end this
    // unlimited wait.
    EXPECT_EQ(ReadInput(input.read_end, wake.read_end, bytes, sizeof bytes, -1), 0);
    EXPECT_LT(MillisecondsSince(start), 1000);
    // The wake-up is used up: the next wait lasts its time instead of returning at once, over and
    // over, for as long as an escape sequence may take.
    const Clock::time_point next = Clock::now();
    EXPECT_EQ(ReadInput(input.read_end, wake.read_end, bytes, sizeof bytes, 60), 0);
    EXPECT_GE(MillisecondsSince(next), 55);
}

TEST(TerminalIo, FlushOutputWritesAllAndEmptiesTheBuffer) {
    Pipe output;
    static OutputBuffer out;
    // The buffer is static and keeps its state if the test is repeated in one process.
    out.length = 0;
    AppendBytes(out, "hello", 5);
    ASSERT_TRUE(FlushOutput(output.write_end, out));
    EXPECT_EQ(out.length, 0u);
    char bytes[8] = {};
    ASSERT_EQ(read(output.read_end, bytes, sizeof bytes), 5);
    EXPECT_STREQ(bytes, "hello");

    // A descriptor that is gone: the bytes are lost, and so said.
    AppendBytes(out, "x", 1);
    EXPECT_FALSE(FlushOutput(-1, out));
    EXPECT_EQ(out.length, 0u);
}

TEST(TerminalIo, WindowSizeAsTheTerminalReportsIt) {
    PtyPair pty(132, 43);
    ASSERT_GE(pty.master, 0);
    const WindowSize size = ReadWindowSize(pty.slave);
    EXPECT_EQ(size.columns, 132);
    EXPECT_EQ(size.lines, 43);

    PtyPair unsized(0, 0);
    ASSERT_GE(unsized.master, 0);
    EXPECT_EQ(ReadWindowSize(unsized.slave).columns, 0);
    Pipe not_a_terminal;
    EXPECT_EQ(ReadWindowSize(not_a_terminal.read_end).lines, 0);
}

TEST(TerminalIo, DiscardInputDropsWhatWasTypedAhead) {
    PtyPair pty;
    ASSERT_GE(pty.master, 0);
    // A new pty hands over input by whole lines, so without the newline the poll below would time
    // out.
    ASSERT_EQ(write(pty.master, "typed\n", 6), 6);
    std::uint8_t bytes[16];
    Pipe wake;
    // The line has reached the terminal before it is thrown away.
    pollfd readable{pty.slave, POLLIN, 0};
    ASSERT_EQ(poll(&readable, 1, static_cast<int>(Patient(std::chrono::milliseconds(1000)).count())), 1);
    DiscardInput(pty.slave);
    // The master is still open, so 0 means that nothing was left to read, not that input ended.
    EXPECT_EQ(ReadInput(pty.slave, wake.read_end, bytes, sizeof bytes, 50), 0);
}

}  // namespace
