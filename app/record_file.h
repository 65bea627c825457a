#pragma once

// The file operations under saving a record, one implementation per system; the record's bytes,
// its lines and the failure report are the writer's (record_writer.cpp). Each system's header
// defines
//
//   class RecordFile {
//       RecordFile();   // one at a time; holds back what would interrupt the save
//       ~RecordFile();  // clears away an unfinished file, unless Commit went through
//       // Makes the new file that is to become `record_name` (a name in the current directory).
//       RecordFailure Create(const char* record_name);
//       // Writes all the bytes at the end: 0, or the failure's code (kDiskFullCode when full).
//       int Write(const char* bytes, std::size_t count);
//       // Puts the written file on disk under the record's name, replacing an old record whole.
//       RecordFailure Commit();
//   };
//
// with the steps of record_failure.h in the failures it returns, and
//
//   kPlaceCharacters    // a letter code holding one of these names another place: refused
//   kPlaceRefusedCode   // the code of that refusal (step 0001)

#include <cstddef>
#include <string_view>

#include "app/fixed_text.h"
#include "app/record_failure.h"

// The longest record name: any letter code the field holds, and the suffix.
inline constexpr std::size_t kRecordNameCapacity = 255 + 9;

// The hidden name beside the record that its unfinished file has on either system:
// "." + record name + "." + process id + "." + attempt + ".tmp".
using TemporaryRecordName = FixedText<kRecordNameCapacity + 40>;

inline TemporaryRecordName FormTemporaryRecordName(std::string_view record_name, unsigned long process_id,
                                                   int attempt) {
    TemporaryRecordName name;
    Append(name, ".");
    Append(name, record_name);
    Append(name, ".");
    AppendDigits(name, process_id, 10, 1);
    Append(name, ".");
    AppendDigits(name, static_cast<unsigned long>(attempt), 10, 1);
    Append(name, ".tmp");
    return name;
}

#if defined(_WIN32)
#include "app/record_file_windows.h"
#else
#include "app/record_file_posix.h"
#endif
