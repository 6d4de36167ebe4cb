BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test sanitize bench format format-check run demo demo-reset clean

all: build

deps:
	@sh scripts/install-deps.sh

# build and test print a few lines; the compiler's and ctest's whole output is
# kept in $(BUILD)/build.log and $(BUILD)/test.log, and shown where it failed.
configure: deps
	@mkdir -p $(BUILD) && cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >$(BUILD)/configure.log 2>&1 || \
	  { cat $(BUILD)/configure.log; exit 1; }

build: deps
	@sh scripts/quiet-build.sh $(BUILD) $(JOBS)

test: build
	@sh scripts/quiet-test.sh $(BUILD) $(JOBS)

# The whole suite under AddressSanitizer (with stack-use-after-return and leak
# checks) and UndefinedBehaviorSanitizer, in a build folder of its own; then
# HOST's screen fuzzed for 50 s with clang's libFuzzer under both (build-fuzz).
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
sanitize: deps
	@sh scripts/quiet-build.sh $(SANITIZE_BUILD) $(JOBS) -DDIALWAVE_SANITIZE=ON
	@ASAN_OPTIONS=detect_stack_use_after_return=1:detect_leaks=1:abort_on_error=0 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  sh scripts/quiet-test.sh $(SANITIZE_BUILD) $(JOBS)
	@sh scripts/fuzz-screen.sh $(FUZZ_BUILD) $(JOBS) 50

bench: build
	@sh scripts/run-benchmarks.sh $(BUILD)

# The C++ lines changed since the tree was formatted, in .clang-format's
# layout: format puts them right, format-check (run by .ci/run) fails on any.
format: deps
	@sh scripts/format.sh

format-check: deps
	@sh scripts/format.sh --check

# The demo folder's own files (AUTOEXEC.BAT, NUMBERS.TXT, phonebook.txt,
# config.dwv) are written where missing and kept once edited; demo-reset
# writes them afresh.
demo: build
	@sh scripts/make-demo.sh $(BUILD)

demo-reset: build
	@sh scripts/make-demo.sh $(BUILD) --reset

run: demo
	@sh scripts/run-desk.sh $(BUILD)

clean:
	rm -rf $(BUILD)
