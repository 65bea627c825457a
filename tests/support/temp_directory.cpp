/*
 * Gives tests a directory of their own and a way to work inside it, and reads back the files and
 * names left there. Both classes undo their work in the destructor, so a ScopedChdir into a
 * TempDirectory belongs after it: it then leaves the directory before the removal.
 */
#include "tests/support/temp_directory.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

TempDirectory::TempDirectory() {
#ifdef _WIN32
    // No mkdtemp here: a random name, made only if no other has it.
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        const auto candidate = std::filesystem::temp_directory_path() / ("zarn-test-" + std::to_string(random()));
        // False when the name is already taken, so another is tried.
        if (std::filesystem::create_directory(candidate)) path_ = candidate.generic_string();
    }
    if (path_.empty()) throw std::runtime_error("no temporary directory could be made");
#else
    // mkdtemp replaces the X's in this string itself, so it must be writable.
    std::string pattern = (std::filesystem::temp_directory_path() / "zarn-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
#endif
}

TempDirectory::~TempDirectory() {
    // With an error code the removal reports failure without throwing, which a destructor must not
    // do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

ScopedChdir::ScopedChdir(const std::string& path) {
    previous_ = std::filesystem::current_path().string();
    std::error_code error;
    std::filesystem::current_path(path, error);
    if (error) throw std::runtime_error("chdir failed: " + path);
}

ScopedChdir::~ScopedChdir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return "<missing>";
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

std::vector<std::string> DirectoryEntries(const std::string& directory) {
    std::vector<std::string> names;
    std::error_code error;
    // An error part way ends the loop and keeps the names read so far.
    for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error)) {
        names.push_back(entry->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}
