BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test bench run demo clean

all: build

deps:
	@sh scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@sh scripts/run-benchmarks.sh $(BUILD)

demo: build
	@sh scripts/make-demo.sh $(BUILD)

run: demo
	@sh scripts/run-desk.sh $(BUILD)

clean:
	rm -rf $(BUILD)
