# Entry points for daily work: `make test` and `make demo`; `make test-crash`
# runs only the tests that kill runs of the main road in the middle; `make test-asan` runs the whole suite under
# AddressSanitizer and UndefinedBehaviorSanitizer; `make fuzz` runs each fuzz
# target for FUZZ_SECONDS (see fuzz/); `make bench` runs each benchmark program
# once and fails when one fails.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc)
ENTRY      ?= ShowPresenzeControlFormX
CMAKE_ARGS ?=

.PHONY: all deps configure build test test-crash test-asan fuzz demo bench clean

all: build

deps:
	@./scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)

configure: $(BUILD)/build.ninja

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest -j $(JOBS) --output-on-failure --timeout 600

# MELVORN_CRASH_SEED=<n> repeats the random moments of a logged run.
test-crash: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest -j $(JOBS) --output-on-failure --timeout 600 -L crash

# Sanitizer run: any report fails the test that caused it. Leaks that outside
# libraries keep for the whole process are listed in the suppression file.
# intercept_tls_get_addr=0: GCC 12's leak checker reads a wrong range for the
# thread-local data of the Firebird engine (a library loaded at run time) and
# crashes at exit; without it, a plain fbclient program that creates a
# database is enough to show the crash.
SANITIZER_ENV = \
	ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:halt_on_error=1:intercept_tls_get_addr=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0

$(ASAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMELVORN_SANITIZE=ON $(CMAKE_ARGS)

# The build runs the test programs too (test discovery), so it gets the same settings.
test-asan: deps $(ASAN_BUILD)/build.ninja
	$(SANITIZER_ENV) cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) QT_QPA_PLATFORM=offscreen ctest -j $(JOBS) --output-on-failure --timeout 600

# libFuzzer needs clang; its own build folder, every library instrumented.
$(FUZZ_BUILD)/build.ninja: | deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DMELVORN_FUZZ=ON $(CMAKE_ARGS)

fuzz: deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target melvorn_fuzzers
	./scripts/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(JOBS)

demo: build
	@./scripts/demo.sh $(BUILD) $(ENTRY)

bench: build
	@./scripts/run-benchmarks.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
