# The two commands users rely on: `make run` and `make test`.
BUILD_DIR ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# The builds' own output, without make's "Entering directory" lines.
MAKEFLAGS += --no-print-directory

# Debian packages the build needs, and those only the tests, fuzzers and measurements need. A
# missing one is installed when run as root; anyone else is told the one command to run.
# nlohmann-json3-dev: the JSON of zarnapp-records' export.
BUILD_PACKAGES = cmake make g++ libncurses-dev nlohmann-json3-dev
# `make check`: the unit tests alone, which need GoogleTest and libvterm and nothing else.
UNIT_TEST_PACKAGES = libgtest-dev libvterm-dev pkg-config
TEST_PACKAGES = $(UNIT_TEST_PACKAGES) tmux strace unicode-data unicode-cldr-core python3 clang
TEST_PACKAGES += libclang-rt-14-dev libbenchmark-dev gdb git
# `make lint`: the formatter and the static checks.
TEST_PACKAGES += clang-format clang-tidy
# The ssh login test runs OpenSSH's server on a loopback port and signs in with its client.
TEST_PACKAGES += openssh-server openssh-client
# The line mode is heard through a real terminal screen reader, fenrir in its PTY mode, in tmux.
TEST_PACKAGES += fenrir
# The key decoder's and the terminal's locales are built from the locales package's sources; the
# Windows program's own console window is opened on an X display of Xvfb's and pressed with xdotool.
TEST_PACKAGES += locales xvfb xdotool

# The Debian package is made from debian/ with dpkg-buildpackage and debhelper (what
# debian/control's Build-Depends names beyond the build's own packages); the manual pages are
# checked with man-db and groff, the package with lintian and devscripts' hardening-check.
DEB_PACKAGES = dpkg-dev debhelper file
TEST_PACKAGES += man-db groff-base $(DEB_PACKAGES) lintian devscripts

# The Windows build is made with MinGW-w64 and packed with zip; its tests run it under wine (in a
# console window of its own on an X display of their own, Xvfb, typed into with xdotool) and read
# its version information with icoutils' wrestool.
WINDOWS_PACKAGES = g++-mingw-w64-x86-64-posix zip groff-base
TEST_PACKAGES += $(WINDOWS_PACKAGES) wine wine64 xvfb xdotool icoutils

.PHONY: all build run test check install clean build-packages unit-test-packages test-packages

all: build

build-packages:
	@./install-packages $(BUILD_PACKAGES)

unit-test-packages:
	@./install-packages $(BUILD_PACKAGES) $(UNIT_TEST_PACKAGES)

test-packages:
	@./install-packages $(BUILD_PACKAGES) $(TEST_PACKAGES)

# The build directory starts with the program alone; `make test` adds the tests to it.
$(BUILD_DIR)/CMakeCache.txt: | build-packages
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX)

# The programs and the documents `make install` installs with them.
build: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS) --target zarnapp zarnapp-records zarn_documents

# In a directory of its own, so the records it saves stay out of the work tree.
run: build
	@mkdir -p $(BUILD_DIR)/run
	cd $(BUILD_DIR)/run && ../zarnapp

# Where the system lets unshare make one (as root), the tests run in a PID namespace of their own,
# ended with them: no test can signal a process outside the run, whatever pid it got wrong.
OWN_PID_NAMESPACE = $(shell unshare --pid --fork --mount-proc true 2>/dev/null && echo unshare --pid --fork --kill-child --mount-proc)
SAY_PID_NAMESPACE = echo "$(if $(OWN_PID_NAMESPACE),The tests run in a PID namespace of their own.,The tests run among the machine's processes: unshare cannot give them a PID namespace here.)"

# Each test's result on a line of its own that fits 80 columns; a failing test's output in full.
test: test-packages $(BUILD_DIR)/CMakeCache.txt
	@cmake -S . -B $(BUILD_DIR) -DZARN_TESTS=ON >/dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS)
	@./run-tests --progress-of windows --test-dir $(BUILD_DIR) -R '^windows_cross_build$$'
	@$(SAY_PID_NAMESPACE)
	$(OWN_PID_NAMESPACE) ./run-tests --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# The unit tests alone (ctest's label "unit"), in seconds: no built program, tmux, wine or sshd.
check: unit-test-packages $(BUILD_DIR)/CMakeCache.txt
	@cmake -S . -B $(BUILD_DIR) -DZARN_TESTS=ON >/dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS) --target zarn_unit_tests
	./run-tests --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) -L unit

# Every tracked source as .clang-format lays it out, then clang-tidy (.clang-tidy) over the program's
# code and the test support with build/compile_commands.json; silent on a clean tree.
# console/windows/ is cross-built, so this build has no commands for it.
LINT_TIDY_FILES = '$(CURDIR)/(system/|app/|records/|console/(?!windows/)|screen/|tools/|tests/support/)'
.PHONY: lint
lint: test-packages $(BUILD_DIR)/CMakeCache.txt
	@cmake -S . -B $(BUILD_DIR) -DZARN_TESTS=ON >/dev/null
	@git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
	@tools/quiet-tidy -p $(BUILD_DIR) -j $(JOBS) $(LINT_TIDY_FILES)
	@$(MAKE) lint-signals

# A test signals only what it started, through tests/support/process_signal.cpp, which refuses
# anything else: a direct call elsewhere in tests/ (as a function, a raw system call, or a shell's
# kill, pkill or killall in a command line, but for a job's kill %N) is named with its file and line.
SIGNAL_FUNCTIONS = (^|[^[:alnum:]_.>:])(::)?(kill|killpg|sigqueue|tgkill|tkill|pidfd_send_signal)[[:space:]]*\(
SIGNAL_SYSTEM_CALLS = SYS_(kill|tkill|tgkill|pidfd_send_signal|rt_sigqueueinfo)\b
SIGNAL_COMMANDS = "[^"]*\bkill +(-[[:alnum:]]+ +)*[^%[:space:]-]|\b(pkill|killall)\b
SIGNAL_CALLS = $(SIGNAL_FUNCTIONS)|$(SIGNAL_SYSTEM_CALLS)|$(SIGNAL_COMMANDS)
.PHONY: lint-signals
lint-signals:
	@! git grep --untracked -nE '$(SIGNAL_CALLS)' -- tests ':!tests/support/process_signal.cpp' || \
	    { echo "make lint: signal the tests' processes with SignalOwnProcess (tests/support/process_signal.h)"; exit 1; }

install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD_DIR)

# Measurements and fuzzing, each in a build directory of its own.
BENCH_DIR ?= build-bench
BENCH_ROUNDS ?= 5
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_RUNS ?= 100000
FUZZ_SEED ?= 1

SANITIZE_DIR ?= build-sanitize

.PHONY: bench fuzz fuzz-smoke fuzz-build sanitize

# The microbenchmarks, then the program on a pseudo-terminal against its targets: last, as a
# missed target fails it. Its table goes to $(BENCH_DIR)/performance.md too, for docs/performance.md.
bench: test-packages
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DZARN_BENCH=ON -DZARN_TESTS=OFF
	cmake --build $(BENCH_DIR) -j $(JOBS)
	./$(BENCH_DIR)/bench/zarn_micro_bench
	./$(BENCH_DIR)/bench/zarn_terminal_bench --rounds $(BENCH_ROUNDS) --page $(BENCH_DIR)/performance.md

# Every test again with the program and the tests built under ASan and UBSan.
sanitize: test-packages
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARN_SANITIZE=ON -DZARN_TESTS=ON
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@$(SAY_PID_NAMESPACE)
	$(OWN_PID_NAMESPACE) ./run-tests --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

fuzz-build: test-packages
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARN_FUZZ=ON -DZARN_TESTS=OFF
	cmake --build $(FUZZ_DIR) --target zarn_fuzzers -j $(JOBS)

# Every fuzz target for FUZZ_SECONDS.
fuzz: fuzz-build
	fuzz/run_fuzz_targets $(FUZZ_DIR) timed $(FUZZ_SECONDS)

# The short pass CI runs: FUZZ_RUNS inputs per target from a fixed seed.
fuzz-smoke: fuzz-build
	fuzz/run_fuzz_targets $(FUZZ_DIR) fixed $(FUZZ_RUNS) $(FUZZ_SEED)

# The Debian package, build/zarnapp_<version>_<architecture>.deb, built from debian/ as
# `dpkg-buildpackage -us -uc -b` builds it, in a copy of the tree in $(BUILD_DIR)
# (cmake/debian_package.sh), so that nothing lands beside the tree; and the picture of the form
# in the README, docs/form.svg.
.PHONY: deb screenshot

deb: build-packages
	@./install-packages $(DEB_PACKAGES)
	DEB_BUILD_OPTIONS="parallel=$(JOBS) $(DEB_BUILD_OPTIONS)" sh cmake/debian_package.sh . $(BUILD_DIR)

screenshot: build
	cmake --build $(BUILD_DIR) --target screenshot

# The Windows console build, cross-built with MinGW-w64 by the toolchain file alone:
# build-windows/zarnapp.exe and its zip. A build directory configured from another source folder
# (the Windows build once had one of its own) is made afresh.
WINDOWS_DIR ?= build-windows
.PHONY: windows
windows:
	@./install-packages cmake make $(WINDOWS_PACKAGES)
	@test ! -f $(WINDOWS_DIR)/CMakeCache.txt || grep -qxF 'CMAKE_HOME_DIRECTORY:INTERNAL=$(CURDIR)' $(WINDOWS_DIR)/CMakeCache.txt || rm -rf $(WINDOWS_DIR)
	cmake -S . -B $(WINDOWS_DIR) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release
	cmake --build $(WINDOWS_DIR) -j $(JOBS)
