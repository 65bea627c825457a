#pragma once

// The file operations under saving a record, one implementation per system; the record's bytes,
// its lines and the failure report are the writer's (record_writer.cpp). Each system's header
// defines the class RecordFile and the constants kPlaceCharacters and kPlaceRefusedCode; the
// static_asserts at the end of this file hold both to what the writer needs.

#include <concepts>
#include <cstddef>
#include <string_view>
#include <type_traits>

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

// What one system call stored of the bytes handed to it, or its failure's code (not 0).
struct WrittenPart {
    std::size_t stored = 0;
    int code = 0;
};

// A write may store less than it was handed (a FUSE file system may take a few bytes a call):
// the rest is written again. Only an error, or a write that stores nothing (kDiskFullCode), fails.
template <typename WritePart>
int WriteWhole(const char* bytes, std::size_t count, WritePart write_part) {
    while (count > 0) {
        const WrittenPart part = write_part(bytes, count);
        if (part.code != 0) return part.code;
        if (part.stored == 0) return kDiskFullCode;
        bytes += part.stored;
        count -= part.stored;
    }
    return 0;
}

// What a code the system's record file reports means, for the sentence that tells of a failed
// save (kDiskFullCode is worded by the sentence itself); null where the system has no words for
// it. Each system's record file defines it.
const char* SystemCodeMeaning(int code);

// The system's own, which the build picks: app/record_file_posix.h or app/record_file_windows.h.
#include "app/system_record_file.h"

// What the writer asks of a system's record file, with the steps of record_failure.h in the
// failures it returns:
//   RecordFile()    one at a time; holds back what would interrupt the save
//   ~RecordFile()   clears away an unfinished file, unless Commit went through
//   Create(name)    makes the new file that is to become `name` (a name in the current directory)
//   Write(bytes, n) writes all the bytes at the end: 0, or the failure's code (kDiskFullCode when full)
//   Commit()        puts the written file on disk under the record's name, replacing an old one whole
template <typename File>
concept SystemRecordFile =
    std::default_initializable<File> && std::destructible<File> && !std::copy_constructible<File> &&
    !std::is_copy_assignable_v<File> &&
    requires(File file, const char* record_name, const char* bytes, std::size_t count) {
    { file.Create(record_name) } -> std::same_as<RecordFailure>;
    { file.Write(bytes, count) } -> std::same_as<int>;
    { file.Commit() } -> std::same_as<RecordFailure>;
};
static_assert(SystemRecordFile<RecordFile>);

// A letter code holding one of kPlaceCharacters names another place: refused with the code
// kPlaceRefusedCode (step 0001).
static_assert(std::same_as<decltype(kPlaceCharacters), const std::string_view>);
static_assert(std::same_as<decltype(kPlaceRefusedCode), const int>);
