# make run   — set up what is missing, build the web UI and the native programs, start Korvane
# make test  — the same set-up and build, then every test
SHELL := /bin/bash
BUILD ?= build
JOBS ?= $(shell nproc)
ENV := source scripts/env.sh &&

.PHONY: all setup web native build run test bench clean

all: build

setup:
	@scripts/setup

web: setup
	@$(ENV) npm run build

native: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The web UI first: its dist/ is compiled into Korvane.
build: web
	@$(MAKE) --no-print-directory native

run: build
	@$(BUILD)/bin/Korvane

test: build
	@$(ENV) BUILD_DIR=$(BUILD) scripts/test

bench: build
	@$(ENV) BUILD_DIR=$(BUILD) bench/run

clean:
	rm -rf $(BUILD) dist
