#include "app/record_failure_sentence.h"

#include "app/record_file.h"

namespace {

const char* StepDone(RecordStep step) {
    switch (step) {
        case RecordStep::kRefuseName: return "the letter code names another directory";
        case RecordStep::kCreate: return "the file could not be made";
        case RecordStep::kWrite: return "writing it failed";
        case RecordStep::kSync: return "putting it on the disk failed";
        case RecordStep::kClose: return "closing it failed";
        case RecordStep::kPutInPlace: return "giving it its name failed";
        case RecordStep::kSyncDirectory: break;
    }
    return "saving it failed";
}

// The codes a failure is given as, whatever the system's own error was, in the words the manual
// gives them: the system's text for the same number can mean something else (101 is
// ENETUNREACH on Linux).
struct CodeMeaning {
    int code;
    const char* meaning;
};
constexpr CodeMeaning kGivenCodes[] = {
    {kDiskFullCode, "the disk, a quota or the file-size limit is full"},
};

// Why the step failed, where the code says it; null where it does not.
const char* Reason(const RecordFailure& failure) {
    for (const CodeMeaning& given : kGivenCodes) {
        if (given.code == failure.code) return given.meaning;
    }
    // Any other code is the system's own, in the system's words.
    if (failure.step != RecordStep::kRefuseName) return SystemCodeMeaning(failure.code);
    return nullptr;
}

}  // namespace

FixedText<160> RecordFailureSentence(const RecordFailure& failure) {
    FixedText<160> sentence;
    // At the directory's sync the record already stands at its name: only its being on the disk
    // is in doubt.
    const bool in_place = failure.step == RecordStep::kSyncDirectory;
    if (in_place) {
        Append(sentence, "The record was saved under its name, but the disk did not confirm it");
    } else {
        Append(sentence, "The record was not saved: ");
        Append(sentence, StepDone(failure.step));
    }
    if (const char* reason = Reason(failure); reason != nullptr) {
        Append(sentence, " (");
        Append(sentence, reason);
        Append(sentence, ")");
    }
    if (in_place) Append(sentence, ", so it may not survive a power cut");
    Append(sentence, ".");
    return sentence;
}
