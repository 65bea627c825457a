// Reading a record back with the writer's table of captions and the form's widths: every answer
// of a record the writer's layout gives, and the reason for each way a file is not a record.

#include "records/record_reading.h"

#include <gtest/gtest.h>

#include <string>

#include "app/form_fields.h"
#include "records/answer_names.h"
#include "tests/support/expected_record.h"
#include "tests/support/sample_answers.h"

namespace {

// Every field full to its width, each with characters of its own, the board's too when asked.
AnswerSet FullAnswers(bool board) {
    AnswerSet answers{};
    for (std::size_t i = 0; i < kFormFieldCount; ++i) {
        const FormField& field = FormFields[i];
        std::string text;
        // Stays within the 95 printable ASCII characters, from space (0x20) to '~' (0x7E),
        // wrapping at the end. Each field starts 7 characters further on: field 0 with a space,
        // field 1 with an apostrophe, field 14 with '#' (98 % 95 = 3). An answer read into the
        // wrong field therefore shows as a mismatch.
        for (std::size_t c = 0; c < field.width; ++c) text += static_cast<char>(' ' + (i * 7 + c) % 95);
        SetAnswerText(answers.*field.answer, text);
    }
    // Set after the loop, so that filler text does not decide whether the record gets board lines.
    // The capital Y matters too: the sample record below has a small y, and the reader must take
    // both.
    SetAnswerText(answers.runs_bbs, board ? "Y" : "n");
    return answers;
}

AnswerSet SampleAnswers() {
    AnswerSet answers{};
    // The two tables are paired by index, so the sample answers must stay in the order of the
    // form's fields.
    for (std::size_t i = 0; i < kFormFieldCount; ++i) SetAnswerText(answers.*FormFields[i].answer, kSampleAnswers[i]);
    return answers;
}

TEST(RecordReading, GivesBackEveryAnswerTheRecordHolds) {
    // The two passes cover both lengths a record can have, 19 lines with the board's and 15
    // without.
    for (const bool board : {true, false}) {
        SCOPED_TRACE(board ? "a board runner's" : "no board");
        const AnswerSet written = FullAnswers(board);
        const RecordReading reading = ReadRecord("A;c-zarn.app", ExpectedRecord(written));
        // Stops here on a failed read, as comparing the answers below would only bury the reason.
        ASSERT_EQ(reading.problem, "");
        for (const AnswerName& named : kAnswerNames) {
            std::string expected((written.*named.answer).View());
            // The zip is asked but not saved, the code is the name's, the board's lines only for a board.
            if (named.answer == &AnswerSet::zip) expected = "";
            // The filler is a run of consecutive characters, which "A;c" is not, so a match shows
            // that the code came from the file name.
            if (named.answer == &AnswerSet::letter_code) expected = "A;c";
            if (!board && std::string_view(named.name).substr(0, 4) == "bbs_") expected = "";
            EXPECT_EQ((reading.answers.*named.answer).View(), expected) << named.name;
        }
    }
    // Empty answers, and an empty letter code.
    EXPECT_EQ(ReadRecord("-zarn.app", ExpectedRecord(AnswerSet{})).problem, "");
}

TEST(RecordReading, NamesWhyAFileIsNotARecord) {
    const std::string record = ExpectedRecord(SampleAnswers());
    // The same answers without a board, which gives the 15-line form; `record` has 19 lines.
    const std::string plain = [] {
        AnswerSet answers = SampleAnswers();
        SetAnswerText(answers.runs_bbs, "n");
        return ExpectedRecord(answers);
    }();
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    struct Case {
        const char* name;
        std::string file_name;
        std::string bytes;
        std::string problem;
    };
    for (const Case& c : {
             Case{"empty", "ABC-zarn.app", "", "it is empty"},
             Case{"LF line ends", "ABC-zarn.app", replaced(record, "\r\n", "\n"), "line 1 does not end in CR LF"},
             Case{"a CR alone", "ABC-zarn.app", replaced(record, "Zed\r\n", "Zed\r"), "line 1 does not end in CR LF"},
             Case{"no line end at the end", "ABC-zarn.app", record.substr(0, record.size() - 2),
                  "line 19 does not end in CR LF"},
             Case{"a line short", "ABC-zarn.app", plain.substr(0, plain.rfind("Does")),
                  "it has 14 lines; a record has 15 or 19"},
             Case{"a line more", "ABC-zarn.app", record + "Lame ops:  x\r\n", "it has 20 lines; a record has 15 or 19"},
             Case{"another caption", "ABC-zarn.app", replaced(record, "Lame ass previous", "Lame ass former"),
                  "line 3 does not start with its caption \"Lame ass previous affils:  \""},
             Case{"an answer past its field", "ABC-zarn.app", replaced(record, "Zed", std::string(25, 'Z')),
                  "line 1's answer has 25 characters; its field takes 24"},
             Case{"a phone part past its field", "ABC-zarn.app", replaced(record, "(555)", "(5555)"),
                  "line 6 is not in the form \"Fake phone number:  (AAA)BBB-CCCC\" (answers of at most 3, 3 and 4 "
                  "characters)"},
             Case{"a phone line without its dash", "ABC-zarn.app", replaced(record, "123-", "123+"),
                  "line 6 is not in the form \"Fake phone number:  (AAA)BBB-CCCC\" (answers of at most 3, 3 and 4 "
                  "characters)"},
             Case{"a control character", "ABC-zarn.app", replaced(record, "Zed", "Z\x1b[2J"),
                  "line 1 holds a byte that is not printable ASCII"},
             Case{"a character beyond ASCII", "ABC-zarn.app", replaced(record, "Ann", "\xc3\x85nn"),
                  "line 5 holds a byte that is not printable ASCII"},
             Case{"board lines without the board", "ABC-zarn.app", replaced(record, "board?  y", "board?  n"),
                  "it has the board's lines, but its board answer is not y or Y"},
             Case{"the board without its lines", "ABC-zarn.app", replaced(plain, "board?  n", "board?  y"),
                  "its board answer is y or Y, but it has no board lines"},
             Case{"a code longer than its field", "upload-zarn.app", record,
                  "the letter code in its name has 6 characters; the field takes 3"},
             Case{"another name", "ABC.app", record, "its name does not end in \"-zarn.app\""},
         }) {
        EXPECT_EQ(ReadRecord(c.file_name, c.bytes).problem, c.problem) << c.name;
    }
}

TEST(RecordReading, PrintableShowsNoControlCharacter) {
    EXPECT_EQ(Printable("a\x1b[2J\n\xc3\xa9-zarn.app"),
              "a?[2J??"
              "?-zarn.app");
}

}  // namespace
