# The two commands a new user runs: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all deps deps-web configure build run test bench bench-web fuzz test-sanitize test-clang format clean package web

all: build

# What scripts/install-deps installs: the build group for `make` and `make
# run`; the targets below add theirs (a target's value holds for what it
# depends on). A build configured for the tests insists on GoogleTest; any
# other leaves the tests out when it is missing.
DEPS = build
REQUIRE_TESTS = OFF
test test-sanitize test-clang: DEPS = test
test test-sanitize: REQUIRE_TESTS = ON
# Warnings fail the developers' builds (make test and its parts), never a
# user's make: a newer compiler's new warning must not stop it.
WERROR = OFF
test test-sanitize test-clang: WERROR = ON
package: DEPS = package
bench bench-web: DEPS = bench
fuzz: DEPS = fuzz

deps:
	@./scripts/install-deps $(DEPS)

# The web group has a target of its own: `make test` needs it beside its own.
deps-web:
	@./scripts/install-deps web

configure: deps
	@cmake -S . -B $(BUILD) -DVIMBLO_REQUIRE_TESTS=$(REQUIRE_TESTS) -DVIMBLO_WERROR=$(WERROR) \
		$(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ ! -x $(BUILD)/bin/VimbloSDK ]; then echo "VimbloSDK is not built yet"; exit 1; fi
	cd $(BUILD)/bin && ./VimbloSDK

# The game and the replay for the web, built with Debian's emscripten in a
# folder of their own and written to $(BUILD)/bin/web (vimblo-game.js and
# .wasm for the browser, vimblo-replay.js for node). Debian's emscripten
# ships its system libraries built (a frozen cache): nothing is built twice.
# Its compiler runs on node and needs Debian's node modules. The folder is
# configured once (again when this file changes): after that the build
# re-runs CMake itself when a CMakeLists.txt changes, and a second `make web`
# only checks the targets.
EMCC_ENV = NODE_PATH=/usr/share/nodejs
$(BUILD)-web/Makefile: Makefile | deps-web
	@$(EMCC_ENV) emcmake cmake -S . -B $(BUILD)-web -DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
		-DVIMBLO_WEB_OUTPUT_DIR=$(CURDIR)/$(BUILD)/bin/web \
		-DVIMBLO_WEB_TEST_DIR=$(CURDIR)/$(BUILD)/tests >/dev/null
	@touch $@

web: deps-web $(BUILD)-web/Makefile
	@$(EMCC_ENV) cmake --build $(BUILD)-web -j $(JOBS)

# The web build comes first, for the web tests (label web; the site's test
# plays it in Debian's chromium through puppeteer-core). Then the include
# arrows and the formatting are checked. Window tests start
# their own Xvfb (scripts/with-xvfb); render tests use SDL's offscreen driver.
# Then the same tests, less the window ones, under the sanitizers; last, the
# kit built with clang, whose warnings differ from GCC's.
test: build web
	@./scripts/check-layers
	@./scripts/check-format
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-sanitize
	@$(MAKE) --no-print-directory test-clang

# Unit and replay tests under AddressSanitizer and UndefinedBehaviorSanitizer:
# only the test programs and what they run are built; tests labelled window
# (they need a display) are left out.
SANITIZE_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/fuzz/lsan.supp \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
test-sanitize: deps
	@cmake -S . -B $(BUILD)-sanitize -DVIMBLO_REQUIRE_TESTS=ON -DVIMBLO_SANITIZE=ON -DVIMBLO_WINDOW_TESTS=OFF \
		-DVIMBLO_WERROR=ON >/dev/null
	@cmake --build $(BUILD)-sanitize --target test_programs -j $(JOBS)
	cd $(BUILD)-sanitize && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS) -LE window

# The programs and the tool built with clang, warnings as errors; the tests
# are GCC's (their programs are the same code).
test-clang: deps
	@CC=clang CXX=clang++ cmake -S . -B $(BUILD)-clang -DVIMBLO_TESTS=OFF -DVIMBLO_WERROR=ON >/dev/null
	@cmake --build $(BUILD)-clang -j $(JOBS)

# Every fuzz target for FUZZ_SECONDS each, in a clang build of its own; seeds
# come from the records writers and from $(BUILD)/bin when it has been built.
FUZZ_SECONDS ?= 60
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -DVIMBLO_FUZZ=ON -DVIMBLO_TESTS=OFF >/dev/null
	@cmake --build $(BUILD)-fuzz --target fuzz_all -j $(JOBS)
	@./fuzz/run-fuzz $(BUILD)-fuzz $(FUZZ_SECONDS) $(BUILD)/bin

# The benchmarks measure the optimised build that `make` ships (-O2; GCC 12's
# -O3 reports false -Wrestrict warnings inside std::string), beside the same
# benchmarks of the commit BENCH_BASELINE (empty: none).
BENCH_BASELINE ?= 4f66cf8
bench: deps
	@cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIMBLO_BENCH=ON -DVIMBLO_TESTS=OFF >/dev/null
	@cmake --build $(BUILD)-bench -j $(JOBS)
	@./scripts/run-bench $(BUILD)-bench $(if $(BENCH_BASELINE),--baseline $(BENCH_BASELINE))

# The web game beside the native one on the demo map and Stress-4000: the
# site's size, start-up to the first frame, and the frame cost in headless
# Chromium and under Xvfb (bench/run-web-bench; figures in $(BUILD)/bench-web).
bench-web: build web
	@./bench/run-web-bench $(BUILD)

# The relocatable archive of the program folder and the .deb (/opt/vimblo).
package: build
	@cd $(BUILD) && cpack

format:
	@find records engine platform game editor tools tests bench fuzz web \( -name '*.cpp' -o -name '*.h' \) -print | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-sanitize $(BUILD)-fuzz $(BUILD)-web $(BUILD)-clang
