#include "app/record_failure_sentence.h"

#include <cstring>

namespace {

const char* StepDone(RecordStep step) {
    switch (step) {
        case RecordStep::kRefuseName: return "the letter code names another directory";
        case RecordStep::kCreate: return "the file could not be made";
        case RecordStep::kWrite: return "writing it failed";
        case RecordStep::kSync: return "putting it on the disk failed";
        case RecordStep::kClose: return "closing it failed";
        case RecordStep::kPutInPlace: return "giving it its name failed";
        case RecordStep::kSyncDirectory: return "putting its name on the disk failed";
    }
    return "saving it failed";
}

}  // namespace

FixedText<160> RecordFailureSentence(const RecordFailure& failure) {
    FixedText<160> sentence;
    Append(sentence, "The record was not saved: ");
    Append(sentence, StepDone(failure.step));
    if (failure.code == kDiskFullCode && failure.step == RecordStep::kWrite) {
        Append(sentence, " (the disk is full)");
#ifndef _WIN32
    } else if (failure.step != RecordStep::kRefuseName) {
        // The C library's words, in the C locale the program keeps for messages: plain ASCII.
        Append(sentence, " (");
        Append(sentence, std::strerror(failure.code));
        Append(sentence, ")");
#endif
    }
    Append(sentence, ".");
    return sentence;
}
