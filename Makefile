# Set-up, build and test in one step each: `make run` starts the game (and a ranking server for it),
# `make server` runs the ranking server alone, `make test` runs every test,
# `make package` builds the Debian packages build/sorakey_<version>_<arch>.deb (the game) and
# build/sorakey-server_<version>_<arch>.deb (the ranking server as a system service),
# `make fuzz` runs the fuzz targets at length, `make check-asan` every test under AddressSanitizer and UBSan.
# Each installs the Debian packages that are missing first, so a fresh Debian 12 machine needs nothing else.

BUILD_DIR := build
PROGRAM   := $(BUILD_DIR)/sorakey/sorakey
SERVER    := $(BUILD_DIR)/server/sorakey-server
# The port the game reports to unless its settings name another server.
SERVER_PORT := 8765

# Debian 12 packages the build, the program, the tests and the Debian package need
# (dpkg-dev and file for CPack's dependency search; iproute2's ss for `make run`'s look at the port;
# python3 and wrk for the server's load benchmark and crash test; chromium, chromium-driver and
# python3-selenium drive the ranking pages in the browser test; mecab and mecab-ipadic-utf8 read
# the built-in courses' sentences for the check of their romaji; clang and its runtime
# libraries build the fuzz targets).
PACKAGES := cmake ninja-build g++ make pkg-config \
            qt6-base-dev qt6-base-private-dev qt6-svg-dev qt6-translations-l10n fonts-ipafont-gothic \
            libfluidsynth-dev timgm6mb-soundfont libsdl2-mixer-dev \
            libgtest-dev libgmock-dev libbenchmark-dev \
            xvfb xauth xdotool dpkg-dev file \
            libcpp-httplib-dev libboost-dev iproute2 libsqlite3-dev libpq-dev postgresql zlib1g-dev \
            python3 wrk chromium chromium-driver python3-selenium \
            mecab mecab-ipadic-utf8 clang libclang-rt-14-dev

# The fuzz build (clang, libFuzzer, AddressSanitizer and UBSan) and the build of everything
# with AddressSanitizer and UBSan, each in a folder of its own.
FUZZ_DIR := build-fuzz
ASAN_DIR := build-asan
# Seconds of each fuzz target: a short run in `make test`, long runs in `make fuzz`.
FUZZ_SMOKE_TIME := 10
FUZZ_TIME ?= 600
# A sanitizer report ends the program with an error; leaks in the system libraries
# (not in our code) are listed in the suppressions file.
SANITIZER_ENV := ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=0 \
                 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
                 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0

# Where `make install` puts the game.
PREFIX ?= /usr/local

# Release with assertions kept: -O2 without -DNDEBUG.
CMAKE_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -g"

# What `make package` needs besides the build, and the packaging tests of `make test` too:
# lintian, which checks the packages.
PACKAGE_PACKAGES := lintian

# What `make bench-startup` needs besides the build: TIPP10 to compare with, xev (x11-utils)
# to see windows being mapped, the virtual display and strace for looking at the key path.
BENCH_STARTUP_PACKAGES := tipp10 x11-utils xvfb xauth xdotool strace python3

# What `make bench-clock` needs besides the build: stress-ng to keep both cores busy.
BENCH_CLOCK_PACKAGES := stress-ng

.PHONY: run server test package install build deps configure bench bench-server bench-startup bench-idle measure-audio \
        bench-keys bench-statistics bench-clock bench-trainer fuzz fuzz-smoke fuzz-build check-asan clean

# The game. Unless a server already listens on the ranking port, a ranking server with its
# database and log in $(BUILD_DIR) runs beside it and stops when the game ends.
run: build
	@if ss -Hltn 'sport = :$(SERVER_PORT)' | grep -q .; then \
	  echo "A ranking server already listens on port $(SERVER_PORT); the game reports to it."; \
	else \
	  $(SERVER) --port $(SERVER_PORT) --db $(BUILD_DIR)/ranking.db 2>>$(BUILD_DIR)/server.log & server=$$!; \
	  trap 'kill $$server 2>/dev/null; wait $$server' EXIT; \
	  echo "Ranking server on http://127.0.0.1:$(SERVER_PORT)/ (log: $(BUILD_DIR)/server.log)"; \
	fi; \
	cd $(BUILD_DIR)/sorakey && ./sorakey

# The ranking server in the foreground, its database in $(BUILD_DIR); Ctrl-C stops it.
server: build
	$(SERVER) --port $(SERVER_PORT) --db $(BUILD_DIR)/ranking.db

# Every test, then a short run of each fuzz target.
test: build
	@$(MAKE) --no-print-directory deps PACKAGES="$(PACKAGE_PACKAGES)"
	cd $(BUILD_DIR) && ctest --output-on-failure -j2
	$(MAKE) fuzz-smoke

# The fuzz targets of tests/fuzz, built with clang in $(FUZZ_DIR).
fuzz-build: deps
	@if [ ! -f $(FUZZ_DIR)/build.ninja ]; then \
	  cmake -S . -B $(FUZZ_DIR) $(CMAKE_FLAGS) -DCMAKE_CXX_COMPILER=clang++ -DSORAKEY_FUZZ=ON; fi
	cmake --build $(FUZZ_DIR)

# $(FUZZ_SMOKE_TIME) s of each fuzz target from its seed corpus; what they find is thrown away.
fuzz-smoke: fuzz-build
	rm -rf $(FUZZ_DIR)/smoke
	tests/fuzz/run_fuzzers.sh $(FUZZ_DIR)/fuzzers $(FUZZ_DIR)/smoke $(FUZZ_SMOKE_TIME)

# Long runs, FUZZ_TIME seconds each (make fuzz FUZZ_TIME=3600); the corpus they grow is
# kept in $(FUZZ_DIR)/long and taken up again by the next run.
fuzz: fuzz-build
	tests/fuzz/run_fuzzers.sh $(FUZZ_DIR)/fuzzers $(FUZZ_DIR)/long $(FUZZ_TIME)

# The whole suite built with AddressSanitizer and UBSan in $(ASAN_DIR), and run there,
# the tests that start the game and the server included.
check-asan: deps
	@if [ ! -f $(ASAN_DIR)/build.ninja ]; then \
	  cmake -S . -B $(ASAN_DIR) $(CMAKE_FLAGS) -DSORAKEY_SANITIZE=ON; fi
	cmake --build $(ASAN_DIR)
	cd $(ASAN_DIR) && $(SANITIZER_ENV) ctest --output-on-failure -j2

# The Debian packages of the game and the ranking server, written into $(BUILD_DIR) and
# checked by lintian; install them with apt install ./$(BUILD_DIR)/sorakey_*.deb (the game)
# and ./$(BUILD_DIR)/sorakey-server_*.deb (the server).
package: build
	@$(MAKE) --no-print-directory deps PACKAGES="$(PACKAGE_PACKAGES)"
	rm -f $(BUILD_DIR)/sorakey_*.deb $(BUILD_DIR)/sorakey-server_*.deb
	cd $(BUILD_DIR) && cpack -G DEB
	lintian --fail-on error,warning $(BUILD_DIR)/sorakey_*.deb $(BUILD_DIR)/sorakey-server_*.deb

# Installs the game under $(PREFIX) without a package: the program in lib/sorakey, the
# command games/sorakey, the desktop entry, the icons and the manual page in share. The
# server's service is installed by its package only.
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX) --component game

# The benchmarks with enough repetitions for stable medians.
bench: build
	$(BUILD_DIR)/benchmarks/sorakey_benchmarks --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
	$(BUILD_DIR)/benchmarks/platform/sorakey_audio_benchmarks --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
	$(BUILD_DIR)/benchmarks/server/sorakey_store_benchmarks
	$(BUILD_DIR)/benchmarks/history/sorakey_history_benchmarks --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

build: configure
	cmake --build $(BUILD_DIR)

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS); fi

# Asks dpkg-query first so that nothing is installed (and no root is needed) when all is there.
deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed$$' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing missing packages:$$missing"; \
	  if [ "$$(id -u)" -eq 0 ]; then sudo=; \
	  elif command -v sudo >/dev/null 2>&1; then sudo=sudo; \
	  else \
	    echo "These Debian packages are missing, and installing them needs root. As root, run:"; \
	    echo "  apt-get install --no-install-recommends$$missing"; \
	    exit 1; \
	  fi; \
	  $$sudo apt-get update && \
	  DEBIAN_FRONTEND=noninteractive $$sudo apt-get install -y --no-install-recommends $$missing; \
	fi

# The ranking server under load from wrk, over HTTP into SQLite and into PostgreSQL:
# registrations answered per second, latency percentiles, and a check that every
# registration answered 200 is in the database. Then the HTTP layer beside its ceiling (the
# same layer answering a constant page), interleaved: registrations at 64 connections,
# /ranking at 100,000 rows, 1,000 dripping connections, a 256 MiB chunked body. Databases
# and logs go to $(BUILD_DIR)/bench-server.
bench-server: build
	/usr/bin/python3 benchmarks/server/bench_server.py --server $(SERVER) \
	  --make-registrations $(BUILD_DIR)/benchmarks/server/sorakey_make_registrations \
	  --work-dir $(BUILD_DIR)/bench-server
	/usr/bin/python3 benchmarks/server/bench_http.py --server $(SERVER) \
	  --ceiling $(BUILD_DIR)/benchmarks/server/sorakey_ceiling_server \
	  --make-registrations $(BUILD_DIR)/benchmarks/server/sorakey_make_registrations \
	  --work-dir $(BUILD_DIR)/bench-server

# Time to the first window and resident memory beside TIPP10, in interleaved rounds in a
# virtual display, with the game's sound on (SDL's disk driver) and with no sound device;
# and the game's time from Escape on the menu to the end of its process.
bench-startup: build
	@$(MAKE) --no-print-directory deps PACKAGES="$(BENCH_STARTUP_PACKAGES)"
	/usr/bin/python3 benchmarks/startup/startup_bench.py --program $(PROGRAM)

# Key to screen: 10,000 keys into the play screen (offscreen, the music playing), the time
# from each key entering the screen to the end of the repaint that shows it.
bench-keys: build
	$(BUILD_DIR)/benchmarks/play/sorakey_key_latency_bench --keys 10000

# The statistics window over a synthetic history of 1,000 runs and 500,000 keys
# (offscreen): building and showing it, and painting each of its pages once.
bench-statistics: build
	QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/benchmarks/history/sorakey_statistics_bench --runs 1000 --keys 500000

# The play clock against a reference clock over 60 s of play, without and then with both
# cores kept busy by stress-ng (about two and a half minutes).
bench-clock: build
	@$(MAKE) --no-print-directory deps PACKAGES="$(BENCH_CLOCK_PACKAGES)"
	$(BUILD_DIR)/benchmarks/play/sorakey_play_clock_bench --seconds 60
	$(BUILD_DIR)/benchmarks/play/sorakey_play_clock_bench --seconds 60 --stress

# The simulated typist over 20 seeds: the share of its five weak kana that the analysis
# ranks among its top seven after normal and special, and how much more often the practice
# course holds them than the built-in courses; weak kana drawn among the kana that the two
# courses hold 12 to 40 times, 12 times or more, and more than 40 times.
bench-trainer: build
	$(BUILD_DIR)/benchmarks/history/sorakey_trainer_bench --fewest 12 --most 40
	$(BUILD_DIR)/benchmarks/history/sorakey_trainer_bench --fewest 12
	$(BUILD_DIR)/benchmarks/history/sorakey_trainer_bench --fewest 41

# Loudness (also A-weighted) and peaks of the music and the key sounds as the player hears
# them, the accept sound's pitch and the share of the miss sound's energy in 1-3 kHz; then
# the music's targets (length, sections, key lift, the lead's rests, level, headroom under
# the key sounds, the ending and the restart), failing when one is missed.
measure-audio:
	@$(MAKE) --no-print-directory deps PACKAGES="fluidsynth timgm6mb-soundfont python3-numpy"
	/usr/bin/python3 tools/measure_audio.py

# CPU and wake-ups of the game at rest (menu, play screen before Start), from outside.
bench-idle: build
	@$(MAKE) --no-print-directory deps PACKAGES="$(BENCH_STARTUP_PACKAGES)"
	/usr/bin/python3 benchmarks/idle/idle_bench.py --program $(PROGRAM)

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR) $(ASAN_DIR)
