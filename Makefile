# Thin front over scripts/ and CMake. `make run` builds and starts Tovu on the
# demo settings, `make toolkit` the Toolkit and `make update` the update tool;
# `make test` builds everything and runs every test.
BUILD ?= build

.PHONY: all setup build run toolkit update test bench clean

all: build

setup:
	@scripts/setup

build: setup
	@scripts/build $(BUILD)

run: build
	@scripts/run $(BUILD)

toolkit: build
	@scripts/run $(BUILD) Toolkit

update: build
	@scripts/run $(BUILD) Update

test: build
	@scripts/test $(BUILD)

bench: build
	@scripts/bench $(BUILD)

clean:
	rm -rf $(BUILD)
