/*
 * Ends the run after a failed save. A break leaves before any error text is built; other failures
 * are announced as a sentence first, then given as the run-time error line with the exit status.
 */
#include "app/record_failure.h"

#include "app/fixed_text.h"
#include "app/record_failure_sentence.h"
#include "console/console.h"

namespace {

// "Runtime error 101 at 0003:0013." CR LF
constexpr std::size_t kErrorLineCapacity = 40;

}  // namespace

void EndRecordRun(const RecordFailure& failure) {
    if (failure.code == kBreakCode) ProgramExitOnBreak();
    FixedText<kErrorLineCapacity> error_line;
    Append(error_line, "Runtime error ");
    // Code 13 at step 2, outside the record lines, gives "Runtime error 013 at 0002:0000."
    AppendDigits(error_line, static_cast<unsigned long>(failure.code), 10, 3);
    Append(error_line, " at ");
    AppendDigits(error_line, static_cast<unsigned long>(failure.step), 16, 4);
    Append(error_line, ":");
    AppendDigits(error_line, static_cast<unsigned long>(failure.line), 16, 4);
    Append(error_line, ".\r\n");
    ConsoleAnnounce(RecordFailureSentence(failure).View());
    ProgramExitWithLine(static_cast<std::uint8_t>(failure.code), error_line.View());
}
