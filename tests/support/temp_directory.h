#pragma once

#include <string>
#include <vector>

// A fresh directory under the system's temporary folder, removed with everything in it at the end.
class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Makes `path` the current directory for the scope, going back to the previous one at the end.
class ScopedChdir {
public:
    explicit ScopedChdir(const std::string& path);
    ~ScopedChdir();
    ScopedChdir(const ScopedChdir&) = delete;
    ScopedChdir& operator=(const ScopedChdir&) = delete;

private:
    std::string previous_;
};

// The whole content of a file, or "<missing>" when it can't be read.
std::string ReadFileBytes(const std::string& path);
// The names in `directory`, "." and ".." left out, sorted; empty when it can't be read.
std::vector<std::string> DirectoryEntries(const std::string& directory);
