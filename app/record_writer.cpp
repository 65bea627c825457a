#include "app/record_writer.h"

// Placeholder until the record writer lands.
void WriteApplicationRecord(const AnswerSet&) {}
