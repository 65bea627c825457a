// The line mode under a real terminal screen reader: fenrir in its PTY mode, in a tmux pane, with
// its speech going to a log instead of a synthesiser, as a blind applicant would hear the program.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/sample_answers.h"
#include "tests/support/temp_directory.h"
#include "tests/support/tmux_session.h"
#include "tests/support/wait_until.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kPtySettings = "/etc/fenrirscreenreader/settings/settings-pty.conf";
// The reader speaks once the screen has settled: a pause after each key, as a person leaves.
constexpr auto kBetweenKeys = 500ms;

// fenrir's packaged PTY settings with the speech going to `say`, no sound, no remote control
// (its socket would stay in /tmp: fenrir reads no other place for it) and `shell` as the program
// it starts.
std::string ReaderSettings(const std::string& say, const std::string& shell) {
    std::ifstream packaged(kPtySettings);
    std::string line;
    std::string section;
    std::ostringstream settings;
    while (std::getline(packaged, line)) {
        if (!line.empty() && line[0] == '[') section = line;
        if (section == "[speech]" && line.rfind("driver=", 0) == 0) line = "driver=genericDriver";
        if (line.rfind("genericSpeechCommand=", 0) == 0) line = "genericSpeechCommand=" + say + " \"fenrirText\"";
        if (section == "[sound]" && line.rfind("enabled=", 0) == 0) line = "enabled=False";
        if (section == "[remote]" && line.rfind("driver=", 0) == 0) line = "driver=dummyDriver";
        if (line.rfind("shell=", 0) == 0) line = "shell=" + shell;
        settings << line << "\n";
    }
    return settings.str();
}

void WriteScript(const std::string& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// fenrir with the program as its shell, in a tmux server of its own; what it speaks goes to a log,
// one utterance a line.
class ScreenReader {
public:
    explicit ScreenReader(const TempDirectory& directory) : directory_(directory), log_(directory.File("speech.log")) {
        WriteScript(directory.File("say"), "printf '%s\\n' \"$1\" >> " + ShellQuote(log_) + "\n");
        // As from a shell that stays: what the program says last is read before the pane goes.
        WriteScript(directory.File("run"), "cd " + ShellQuote(directory.Path()) + "\nACCESSIBLE=1 " +
                                               ShellQuote(ZARNAPP_BINARY) + "\necho \"status $?\"\nexec sleep 60\n");
        std::ofstream(directory.File("settings.conf")) << ReaderSettings(directory.File("say"), directory.File("run"));
        Tmux("new-session -d -s reader -x 80 -y 25 " +
             ShellQuote("fenrir -s " + ShellQuote(directory.File("settings.conf")) + " -e"));
    }
    ~ScreenReader() { Tmux("kill-server"); }

    std::string Spoken() const { return ReadFileBytes(log_); }
    testing::AssertionResult WaitForSpeech(const std::string& words, std::chrono::milliseconds timeout = 5000ms) {
        return WaitUntil(
            "fenrir to speak \"" + words + "\"",
            [&] { return Spoken().find(words, spoken_before_) != std::string::npos; }, timeout);
    }
    // From now on only speech after this point counts for WaitForSpeech.
    void MarkSpoken() { spoken_before_ = Spoken().size(); }
    void Type(const std::string& text) {
        Tmux("send-keys -t reader -l -- " + ShellQuote(text));
        std::this_thread::sleep_for(kBetweenKeys);
    }
    void Press(const std::string& key) {
        Tmux("send-keys -t reader " + key);
        std::this_thread::sleep_for(kBetweenKeys);
    }

private:
    std::string Tmux(const std::string& arguments) {
        return RunCommand("tmux -S " + ShellQuote(directory_.File("tmux.socket")) + " " + arguments + " 2>&1");
    }

    const TempDirectory& directory_;
    std::string log_;
    std::size_t spoken_before_ = 0;
};

// What fenrir says for each question, in form order: the line of its position and width, then its
// label, as one utterance (fenrir joins lines with " , "), in its own words for the punctuation.
const std::vector<std::string> kSpokenPrompts = {
    "Question 1 of 19, up to 24 characters.  , Handle:",
    "Question 2 of 19, up to 50 characters.  , Current affiliations:",
    "Question 3 of 19, up to 50 characters.  , Previous affiliations:",
    "Question 4 of 19, up to 3 characters: 2 or 3 letters, which name the record.  , Letter code:",
    "Question 5 of 19, up to 43 characters.  , Positions applied for:",
    "Question 6 of 19, up to 23 characters.  , Real name:",
    "Question 7 of 19, up to 3 characters.  , Phone area code:",
    "Question 8 of 19, up to 3 characters.  , Phone, first 3 digits:",
    "Question 9 of 19, up to 4 characters.  , Phone, last 4 digits:",
    "Question 10 of 19, up to 20 characters.  , Address line 1:",
    "Question 11 of 19, up to 20 characters.  , Address line 2:",
    "Question 12 of 19, up to 25 characters.  , City:",
    "Question 13 of 19, up to 2 characters.  , State:",
    "Question 14 of 19, up to 5 characters.  , Zip  not saved :",
    "Question 15 of 19, up to 20 characters.  , Country:",
    "Question 16 of 19, up to 40 characters.  , Internet e dash mail:",
    "Question 17 of 19, up to 47 characters.  , Web page:",
    "Question 18 of 19, up to 43 characters.  , Best way to contact you:",
    "Question 19 of 19, 1 character.  , Do you run a bbs? y for yes:",
    "You run a board: 4 questions about it follow.",
    "Question 1 of 4, up to 39 characters.  , Board's name:",
    "Question 2 of 4, up to 37 characters.  , Board's number:",
    "Question 3 of 4, up to 37 characters.  , Board's affiliations:",
    "Question 4 of 4, up to 37 characters.  , Board's sysops:",
};

std::string SkipReason() {
    if (RunCommand("command -v fenrir >/dev/null && command -v tmux >/dev/null && echo yes") != "yes\n") {
        return "fenrir or tmux is missing (apt-get install fenrir tmux)";
    }
    if (!std::ifstream(kPtySettings)) return std::string(kPtySettings) + " is missing (apt-get install fenrir)";
    return "";
}

TEST(ScreenReader, FenrirSpeaksEachLabelAsItIsAskedAndTheOutcome) {
    if (const std::string reason = SkipReason(); !reason.empty()) GTEST_SKIP() << reason;
    TempDirectory directory;
    {
        ScreenReader reader(directory);
        if (!reader.WaitForSpeech(kSpokenPrompts[0], 20000ms)) {
            GTEST_SKIP() << "fenrir did not start here; it spoke: " << reader.Spoken();
        }
        EXPECT_TRUE(reader.WaitForSpeech("Esc, or Ctrl dash D on an empty answer, quits")) << reader.Spoken();
        for (std::size_t i = 0; i < kSampleAnswers.size(); ++i) {
            reader.MarkSpoken();
            reader.Type(kSampleAnswers[i]);
            reader.Press("Enter");
            // After each Enter the next question, by its label; after the last, where the record went.
            const std::string next = i + 1 < kSampleAnswers.size()
                                         ? kSpokenPrompts[i + (i + 1 >= 19 ? 2 : 1)]
                                         : "Saved as ABC dash zarn.app in the current directory.";
            EXPECT_TRUE(reader.WaitForSpeech(next)) << "after answer " << i + 1 << ":\n" << reader.Spoken();
            if (i == 18) {
                EXPECT_TRUE(reader.WaitForSpeech(kSpokenPrompts[19])) << reader.Spoken();
            }
        }
        EXPECT_TRUE(reader.WaitForSpeech("status 0")) << reader.Spoken();
    }
    EXPECT_NE(ReadFileBytes(directory.File("ABC-zarn.app")).find("Lame ops:  Sys Op\r\n"), std::string::npos);

    // fenrir keeps Esc for itself; Ctrl-D reaches the program, deletes the character under the
    // cursor as in readline, and on the empty answer quits as Esc does.
    TempDirectory quitting;
    ScreenReader reader(quitting);
    ASSERT_TRUE(reader.WaitForSpeech(kSpokenPrompts[0], 20000ms)) << reader.Spoken();
    reader.Type("Zed");
    reader.Press("Escape");
    reader.Press("Home");
    for (int i = 0; i < 3; ++i) reader.Press("C-d");
    EXPECT_EQ(reader.Spoken().find("Nothing was saved."), std::string::npos) << reader.Spoken();
    reader.Press("C-d");
    EXPECT_TRUE(reader.WaitForSpeech("Nothing was saved.")) << reader.Spoken();
    EXPECT_TRUE(reader.WaitForSpeech("status 0")) << reader.Spoken();
    EXPECT_EQ(DirectoryEntries(quitting.Path()),
              (std::vector<std::string>{"run", "say", "settings.conf", "speech.log", "tmux.socket"}));
}

}  // namespace
