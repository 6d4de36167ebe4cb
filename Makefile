BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test sanitize bench run demo demo-reset clean

all: build

deps:
	@sh scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole suite under AddressSanitizer (with stack-use-after-return and leak
# checks) and UndefinedBehaviorSanitizer, in a build folder of its own.
SANITIZE_BUILD ?= build-sanitize
sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDIALWAVE_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@cd $(SANITIZE_BUILD) && \
	  ASAN_OPTIONS=detect_stack_use_after_return=1:detect_leaks=1:abort_on_error=0 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

bench: build
	@sh scripts/run-benchmarks.sh $(BUILD)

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
