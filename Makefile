# make run   — set up what is missing, build the web UI and the native programs, start Korvane
# make test  — the same set-up and build, the simulator build (below), then every test
SHELL := /bin/bash
BUILD ?= build
JOBS ?= $(shell nproc)
ENV := source scripts/env.sh &&

# The simulator build of the end-to-end tests (tests/e2e/README.md): the same Korvane with its
# outside services at the loopback simulators over HTTPS, trusting a test CA. Ports outside the
# range the system hands out for port 0, which every other test listens on.
E2E_BUILD := $(abspath $(BUILD))/e2e
E2E_PORTAL_ORIGIN := https://127.0.0.1:28443
E2E_TCMB_ORIGIN := https://127.0.0.1:28444

.PHONY: all setup web native build run test e2e bench clean

all: build

setup:
	@scripts/setup

web: setup
	@$(ENV) npm run build

# TARGETS empty: everything, the tests among them.
native: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) $(if $(TARGETS),--target $(TARGETS))

# The web UI first: its dist/ is compiled into Korvane.
build: web
	@$(MAKE) --no-print-directory native

# Running needs only the two programs, not the test suite.
run: web
	@$(MAKE) --no-print-directory native TARGETS="Korvane korvane-mcp"
	@$(BUILD)/bin/Korvane

# Only what running needs: its own web UI and build tree, Korvane and korvane-mcp.
e2e: setup
	@tests/e2e/tls.sh $(E2E_BUILD)/tls
	@$(ENV) VITE_KORVANE_PORTAL_ORIGIN=$(E2E_PORTAL_ORIGIN) VITE_KORVANE_TCMB_ORIGIN=$(E2E_TCMB_ORIGIN) \
	  npm run build -w web -- --outDir $(E2E_BUILD)/dist --logLevel warn
	@cmake -S . -B $(E2E_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_DIST_DIR=$(E2E_BUILD)/dist \
	  -DKORVANE_PORTAL_ORIGIN=$(E2E_PORTAL_ORIGIN) -DKORVANE_TCMB_ORIGIN=$(E2E_TCMB_ORIGIN) \
	  -DKORVANE_HTTP_CA_FILE=$(E2E_BUILD)/tls/ca.pem >/dev/null
	@cmake --build $(E2E_BUILD) -j $(JOBS) --target Korvane korvane-mcp

test: build
	@$(MAKE) --no-print-directory e2e
	@$(ENV) BUILD_DIR=$(BUILD) scripts/test

bench: build
	@$(ENV) BUILD_DIR=$(BUILD) bench/run

clean:
	rm -rf $(BUILD) dist
