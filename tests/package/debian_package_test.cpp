// The Debian package built from debian/ as a distribution builds it (the debian_package_builds
// test builds it first): its fields, its exact contents, lintian's verdict, the hardening of the
// program unpacked from it and of the one the build makes, and the program itself.

#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_directory.h"
#include "tests/support/tmux_session.h"

namespace {

const std::string kPackage = ZARN_TEST_PACKAGE;

std::string Field(const std::string& name) {
    const std::string value = RunCommand("dpkg-deb -f " + ShellQuote(kPackage) + " " + name);
    return value.empty() ? value : value.substr(0, value.size() - 1);
}

TEST(DebianPackage, IsNamedAndDescribedAsDebianWants) {
    ASSERT_NE(ReadFileBytes(kPackage), "<missing>") << kPackage;
    EXPECT_EQ(Field("Package"), "zarnapp");
    EXPECT_EQ(Field("Version"), ZARNAPP_VERSION);
    EXPECT_EQ(kPackage.substr(kPackage.rfind('/') + 1),
              "zarnapp_" + std::string(ZARNAPP_VERSION) + "_" + Field("Architecture") + ".deb");
    EXPECT_EQ(Field("Architecture"), RunCommand("dpkg --print-architecture").substr(0, Field("Architecture").size()));
    EXPECT_TRUE(std::regex_match(Field("Maintainer"), std::regex("[^<>]+ <[^<>@ ]+@[^<>@ ]+>"))) << Field("Maintainer");
    EXPECT_EQ(Field("Section"), "utils");
    // A synopsis line, then one paragraph, each line of it indented by a space.
    const std::string description = Field("Description");
    EXPECT_TRUE(std::regex_match(description, std::regex("[a-z][^\n]{1,79}(\n [^ .\n][^\n]{0,78}){2,}")))
        << description;
}

// Every shared library the unpacked program needs comes from a package that Depends names.
TEST(DebianPackage, DependsOnThePackagesOfTheLibrariesTheProgramNeeds) {
    TempDirectory root;
    ASSERT_EQ(RunCommand("dpkg-deb -x " + ShellQuote(kPackage) + " " + ShellQuote(root.Path()) + "; echo $?"), "0\n");
    const std::string depends = Field("Depends");
    const std::string libraries = RunCommand("ldd " + ShellQuote(root.File("usr/bin/zarnapp")));
    const std::regex resolved("\t(\\S+) => (\\S+) ");
    int count = 0;
    for (auto library = std::sregex_iterator(libraries.begin(), libraries.end(), resolved);
         library != std::sregex_iterator(); ++library) {
        const std::string path = (*library)[2];
        std::string owner = RunCommand("dpkg -S " + ShellQuote(path) + " 2>/dev/null");
        // With /lib a link to /usr/lib, a package owns the library by one name or the other.
        if (owner.empty()) {
            const std::string other = path.rfind("/usr/", 0) == 0 ? path.substr(4) : "/usr" + path;
            owner = RunCommand("dpkg -S " + ShellQuote(other) + " 2>/dev/null");
        }
        ASSERT_FALSE(owner.empty()) << "no package owns " << path;
        const std::string package = owner.substr(0, owner.find_first_of(":,"));
        // As a pattern: libstdc++6's "+" stands for itself.
        const std::string literal = std::regex_replace(package, std::regex("[.+]"), "\\$&");
        EXPECT_TRUE(std::regex_search(depends, std::regex("(^|, )" + literal + "( \\(>= [^)]+\\))?(,|$)")))
            << (*library)[1] << " comes from " << package << "; Depends: " << depends;
        ++count;
    }
    EXPECT_GT(count, 0) << libraries;
    // The terminfo library is the distribution's, so that its security updates reach the program.
    EXPECT_NE(libraries.find("libtinfo.so."), std::string::npos) << libraries;
    EXPECT_TRUE(std::regex_search(depends, std::regex("(^|, )libtinfo6( |,|$)"))) << depends;
}

TEST(DebianPackage, HoldsTheProgramItsManualPageItsDocumentsAndExamplesOnly) {
    const std::string listing = RunCommand("dpkg-deb -c " + ShellQuote(kPackage));
    // "-rwxr-xr-x root/root     12345 2026-12-30 06:00 ./usr/bin/zarnapp"
    const std::regex entry("([-d][rwx-]{9}) root/root +[0-9]+ \\S+ \\S+ \\./(\\S*)");
    std::set<std::string> files;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, entry)) << line;
        const std::string mode = match[1];
        const std::string path = match[2];
        if (mode[0] == 'd') {
            EXPECT_EQ(mode, "drwxr-xr-x") << path;
            continue;
        }
        const bool program =
            path == "usr/bin/zarnapp" || path == "usr/bin/zarnapp-records" || path == "usr/sbin/zarnapp-session";
        EXPECT_EQ(mode, program ? "-rwxr-xr-x" : "-rw-r--r--") << path;
        files.insert(path);
    }
    EXPECT_EQ(files, (std::set<std::string>{
                         "usr/bin/zarnapp", "usr/bin/zarnapp-records", "usr/sbin/zarnapp-session",
                         "usr/share/doc/zarnapp/README.md", "usr/share/doc/zarnapp/changelog.gz",
                         "usr/share/doc/zarnapp/copyright", "usr/share/doc/zarnapp/examples/sshd_config",
                         "usr/share/doc/zarnapp/docs/form.svg", "usr/share/doc/zarnapp/docs/hacking.md",
                         "usr/share/doc/zarnapp/docs/performance.md", "usr/share/doc/zarnapp/docs/record.md",
                         "usr/share/doc/zarnapp/docs/ssh-board.md", "usr/share/doc/zarnapp/docs/terminal.md",
                         "usr/share/doc/zarnapp/docs/windows.md", "usr/share/man/man1/zarnapp.1.gz",
                         "usr/share/man/man1/zarnapp-records.1.gz", "usr/share/man/man8/zarnapp-session.8.gz"}))
        << listing;
    // Every program has its manual page, in section 1 for bin/, 8 for sbin/.
    for (const std::string& path : files) {
        for (const auto& [folder, section] :
             {std::pair<std::string, std::string>{"usr/bin/", "1"}, {"usr/sbin/", "8"}}) {
            if (path.rfind(folder, 0) != 0) continue;
            const std::string name = path.substr(folder.size());
            EXPECT_EQ(files.count("usr/share/man/man" + section + "/" + name + "." + section + ".gz"), 1u) << path;
        }
    }
}

// lintian, as strict as it goes, names nothing worse than information.
TEST(DebianPackage, LintianGivesNoErrorOrWarning) {
    if (RunCommand("command -v lintian") == "") GTEST_SKIP() << "needs lintian (Debian: lintian)";
    const std::string changes = kPackage.substr(0, kPackage.size() - 4) + ".changes";
    ASSERT_NE(ReadFileBytes(changes), "<missing>") << changes;
    // In a directory of the test's own: lintian leaves its index files (mldbm-*) in TMPDIR.
    const TempDirectory scratch;
    const std::string tags = RunCommand("TMPDIR=" + ShellQuote(scratch.Path()) + " lintian -EviIL +pedantic " +
                                        "--tag-display-limit 0 " + ShellQuote(changes) + " 2>&1; echo status $?");
    EXPECT_FALSE(std::regex_search(tags, std::regex("(^|\n)[EW]: "))) << tags;
    EXPECT_NE(tags.find("status 0\n"), std::string::npos) << tags;
}

// Debian's hardening in the packaged program and in the one `make` builds (and `make install`
// installs): PIE, stack protector, FORTIFY, read-only relocations and immediate binding.
TEST(DebianPackage, TheProgramIsHardenedAsDebiansAreWhicheverWayItIsBuilt) {
    if (RunCommand("command -v hardening-check") == "") GTEST_SKIP() << "needs hardening-check (Debian: devscripts)";
    TempDirectory root;
    ASSERT_EQ(RunCommand("dpkg-deb -x " + ShellQuote(kPackage) + " " + ShellQuote(root.Path()) + "; echo $?"), "0\n");
#ifdef ZARN_SANITIZED
    // AddressSanitizer checks what FORTIFY would, and the two do not build together: a sanitized
    // build's program is held to the rest.
    constexpr bool kBuiltWithFortify = false;
#else
    constexpr bool kBuiltWithFortify = true;
#endif
    const struct {
        std::string path;
        bool fortified;
    } programs[] = {
        {root.File("usr/bin/zarnapp"), true},
        {root.File("usr/bin/zarnapp-records"), true},
        {ZARNAPP_BINARY, kBuiltWithFortify},
    };
    for (const auto& program : programs) {
        SCOPED_TRACE(program.path);
        // Control-flow protection is not among Debian's flags on every architecture.
        const std::string report = RunCommand("hardening-check --nocfprotection " +
                                              (program.fortified ? std::string() : std::string("--nofortify ")) +
                                              ShellQuote(program.path) + " 2>&1; echo status $?");
        std::vector<const char*> passed = {"Position Independent Executable: yes", "Stack protected: yes",
                                           "Read-only relocations: yes", "Immediate binding: yes", "status 0"};
        if (program.fortified) passed.push_back("Fortify Source functions: yes");
        for (const char* check : passed) EXPECT_NE(report.find(check), std::string::npos) << check << "\n" << report;
    }
}

// The C++ and GCC runtime libraries are the distribution's shared ones, so their security
// updates reach the program.
TEST(DebianPackage, TheProgramNeedsTheSharedCxxRuntime) {
    TempDirectory root;
    ASSERT_EQ(RunCommand("dpkg-deb -x " + ShellQuote(kPackage) + " " + ShellQuote(root.Path()) + "; echo $?"), "0\n");
    for (const char* program : {"usr/bin/zarnapp", "usr/bin/zarnapp-records"}) {
        const std::string needed = RunCommand("readelf -d " + ShellQuote(root.File(program)) + " | grep NEEDED");
        for (const char* library : {"[libstdc++.so.6]", "[libgcc_s.so.1]"}) {
            EXPECT_NE(needed.find(library), std::string::npos) << program << " " << library << "\n" << needed;
        }
    }
    EXPECT_NE(
        RunCommand("readelf -d " + ShellQuote(root.File("usr/bin/zarnapp")) + " | grep NEEDED").find("[libtinfo.so.6]"),
        std::string::npos);
    EXPECT_TRUE(std::regex_search(Field("Depends"), std::regex("(^|, )libstdc\\+\\+6( |,|$)"))) << Field("Depends");
}

TEST(DebianPackage, TheUnpackedProgramRunsAndItsDocumentsAreTheProjects) {
    TempDirectory root;
    ASSERT_EQ(RunCommand("dpkg-deb -x " + ShellQuote(kPackage) + " " + ShellQuote(root.Path()) + "; echo $?"), "0\n");
    for (const char* program : {"zarnapp", "zarnapp-records"}) {
        EXPECT_EQ(RunCommand(ShellQuote(root.File(std::string("usr/bin/") + program)) + " --version"),
                  program + (" " + std::string(ZARNAPP_VERSION)) + "\n");
    }
    // Stripped, as Debian ships programs.
    EXPECT_EQ(RunCommand("readelf -S " + ShellQuote(root.File("usr/bin/zarnapp")) + " | grep -c '\\.symtab'"), "0\n");
    const std::string source = ZARN_SOURCE_DIR;
    // The manual page as the build dates it.
    for (const auto& [packed, original] :
         {std::pair<std::string, std::string>{"usr/share/man/man1/zarnapp.1.gz", ZARN_DATED_MANUAL_PAGE},
          std::pair<std::string, std::string>{"usr/share/man/man1/zarnapp-records.1.gz",
                                              std::string(ZARN_BINARY_DIR) + "/zarnapp-records.1"},
          std::pair<std::string, std::string>{"usr/share/man/man8/zarnapp-session.8.gz",
                                              std::string(ZARN_BINARY_DIR) + "/zarnapp-session.8"},
          std::pair<std::string, std::string>{"usr/share/doc/zarnapp/changelog.gz", source + "/debian/changelog"}}) {
        EXPECT_EQ(RunCommand("gzip -dc " + ShellQuote(root.File(packed))), ReadFileBytes(original));
        // No name or time in the gzip header, so the same text always packs the same.
        const std::string compressed = ReadFileBytes(root.File(packed));
        ASSERT_GT(compressed.size(), 10u);
        EXPECT_EQ(compressed[3] & 0x08, 0) << packed << " stores a file name";
        EXPECT_EQ(compressed.substr(4, 4), std::string(4, '\0')) << packed << " stores a time";
    }
    EXPECT_EQ(ReadFileBytes(source + "/debian/changelog").rfind("zarnapp (" + std::string(ZARNAPP_VERSION) + ") ", 0),
              0u)
        << "the changelog's newest entry is not this version";
    EXPECT_EQ(ReadFileBytes(root.File("usr/share/doc/zarnapp/README.md")), ReadFileBytes(source + "/README.md"));
    EXPECT_EQ(ReadFileBytes(root.File("usr/share/doc/zarnapp/copyright")), ReadFileBytes(source + "/debian/copyright"));
    EXPECT_EQ(ReadFileBytes(root.File("usr/share/doc/zarnapp/docs/ssh-board.md")),
              ReadFileBytes(source + "/docs/ssh-board.md"));
    // The README's links to the pages and the picture find them beside it (the manual page is
    // installed as such, in man1).
    const std::string readme = ReadFileBytes(source + "/README.md");
    const std::regex link("\\]\\((docs/[^)]+\\.(md|svg))\\)");
    int links = 0;
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), link); it != std::sregex_iterator(); ++it) {
        const std::string page = (*it)[1];
        EXPECT_EQ(ReadFileBytes(root.File("usr/share/doc/zarnapp/" + page)), ReadFileBytes(source + "/" + page))
            << page;
        ++links;
    }
    EXPECT_GT(links, 5);
}

// The session script runs the package's program, and the drop-in forces the package's script:
// each is its template with the path filled in, and the path is one the package installs.
TEST(DebianPackage, TheSessionScriptAndTheDropInNameThePackagesOwnPaths) {
    TempDirectory root;
    ASSERT_EQ(RunCommand("dpkg-deb -x " + ShellQuote(kPackage) + " " + ShellQuote(root.Path()) + "; echo $?"), "0\n");
    const std::string source = ZARN_SOURCE_DIR;
    struct Filled {
        std::string installed;
        std::string tmpl;
        std::string placeholder;
        std::string path;
    };
    for (const Filled& file :
         {Filled{"usr/sbin/zarnapp-session", "zarnapp-session.in", "@ZARNAPP_PROGRAM@", "/usr/bin/zarnapp"},
          Filled{"usr/share/doc/zarnapp/examples/sshd_config", "sshd_config.in", "@ZARNAPP_SESSION@",
                 "/usr/sbin/zarnapp-session"}}) {
        std::string expected = ReadFileBytes(source + "/docs/examples/" + file.tmpl);
        const std::size_t at = expected.find(file.placeholder);
        ASSERT_NE(at, std::string::npos) << file.tmpl;
        expected.replace(at, file.placeholder.size(), file.path);
        EXPECT_EQ(expected.find('@'), std::string::npos) << file.tmpl << " has another placeholder";
        EXPECT_EQ(ReadFileBytes(root.File(file.installed)), expected) << file.installed;
        EXPECT_EQ(access(root.File(file.path.substr(1)).c_str(), X_OK), 0) << file.path;
    }
}

// The copyright file, in Debian's machine-readable format, grants what LICENSE grants: the MIT
// licence (Expat, as the format names it), word for word, from the same holders.
TEST(DebianPackage, TheCopyrightFileGrantsTheLicenceOfTheProject) {
    const std::string source = ZARN_SOURCE_DIR;
    const std::string copyright = ReadFileBytes(source + "/debian/copyright");
    const std::string licence = ReadFileBytes(source + "/LICENSE");
    EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
    EXPECT_NE(copyright.find("\n\nFiles: *\nCopyright: 2026 The zarnapp developers\nLicense: Expat\n"),
              std::string::npos)
        << copyright;
    EXPECT_NE(licence.find("\nCopyright (c) 2026 The zarnapp developers\n"), std::string::npos) << licence;

    // The stand-alone licence paragraph, its lines unindented and " ." made empty.
    const std::size_t paragraph = copyright.find("\n\nLicense: Expat\n");
    ASSERT_NE(paragraph, std::string::npos) << copyright;
    std::string granted;
    std::istringstream lines(copyright.substr(paragraph + 17));
    for (std::string line; std::getline(lines, line) && !line.empty();) {
        ASSERT_EQ(line[0], ' ') << line;
        granted += (line == " ." ? "" : line.substr(1)) + "\n";
    }
    const std::size_t grant = licence.find("Permission is hereby granted");
    ASSERT_NE(grant, std::string::npos) << licence;
    EXPECT_EQ(granted, licence.substr(grant));
}

}  // namespace
