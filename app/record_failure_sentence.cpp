#include "app/record_failure_sentence.h"

#include <cstring>

namespace {

const char* StepDone(RecordStep step) {
    switch (step) {
        case RecordStep::RefuseName: return "the letter code names another directory";
        case RecordStep::Create: return "the file could not be made";
        case RecordStep::Write: return "writing it failed";
        case RecordStep::Sync: return "putting it on the disk failed";
        case RecordStep::Close: return "closing it failed";
        case RecordStep::PutInPlace: return "giving it its name failed";
        case RecordStep::SyncDirectory: return "putting its name on the disk failed";
    }
    return "saving it failed";
}

}  // namespace

FixedText<160> RecordFailureSentence(const RecordFailure& failure) {
    FixedText<160> sentence;
    Append(sentence, "The record was not saved: ");
    Append(sentence, StepDone(failure.step));
    if (failure.code == kDiskFullCode && failure.step == RecordStep::Write) {
        Append(sentence, " (the disk is full)");
#ifndef _WIN32
    } else if (failure.step != RecordStep::RefuseName) {
        // The C library's words, in the C locale the program keeps for messages: plain ASCII.
        Append(sentence, " (");
        Append(sentence, std::strerror(failure.code));
        Append(sentence, ")");
#endif
    }
    Append(sentence, ".");
    return sentence;
}
