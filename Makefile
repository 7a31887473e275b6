# Thin front over scripts/ and CMake. `make run` builds and starts Tovu on the
# demo settings, `make toolkit` the Toolkit and `make update` the update tool;
# each builds only the program it starts, tovu-regedit and the demo.
# `make test` and `make bench` build everything and run the tests or the
# benchmarks.
BUILD ?= build

.PHONY: all setup build run toolkit update test bench clean

all: build

setup:
	@scripts/setup

build: setup
	@scripts/build $(BUILD)

run: setup
	@scripts/build $(BUILD) Tovu tovu-regedit demo
	@scripts/run $(BUILD)

toolkit: setup
	@scripts/build $(BUILD) Toolkit tovu-regedit demo
	@scripts/run $(BUILD) Toolkit

update: setup
	@scripts/build $(BUILD) Update tovu-regedit demo
	@scripts/run $(BUILD) Update

test: build
	@scripts/test $(BUILD)

bench: build
	@scripts/bench $(BUILD)

clean:
	rm -rf $(BUILD)
