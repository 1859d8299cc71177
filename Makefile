# Top-level entry points. `make test` is what CI runs (through .ci/run).
JOBS  ?= $(shell nproc)
BUILD ?= build
ASAN  ?= build-asan
GEN   ?= $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
WEB   ?= build-web
# Debian's emscripten finds its JavaScript optimiser's modules (acorn) here.
WEB_NODE_PATH ?= /usr/share/nodejs

PREFIX ?= /usr/local

.PHONY: setup configure build test test-fast asan play bench clean install web serve-web test-web

setup:
	@scripts/setup.sh

configure: setup
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Plain build and tests, then the same suites under address + undefined-behaviour sanitizers.
test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 600
	@$(MAKE) --no-print-directory test-web
	@$(MAKE) --no-print-directory asan

asan: build
	@test -f $(ASAN)/CMakeCache.txt || cmake -S . -B $(ASAN) $(GEN) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
	  -DMT_SANITIZE=ON -DMT_BENCH=OFF -DMT_ASSETS_DIR=$(abspath $(BUILD))/assets
	cmake --build $(ASAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN) --output-on-failure -j $(JOBS) --timeout 900

# Only the plain build's tests, for quick iterations.
test-fast: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The game as a web site in $(WEB)/site (docs/web.md); the pack comes from the native build.
web: build
	@test -f $(WEB)/wasm/CMakeCache.txt || NODE_PATH=$(WEB_NODE_PATH) emcmake cmake -S web -B $(WEB)/wasm $(GEN) \
	  -DCMAKE_BUILD_TYPE=Release
	NODE_PATH=$(WEB_NODE_PATH) cmake --build $(WEB)/wasm -j $(JOBS)
	node web/tools/site.mjs --assets $(abspath $(BUILD))/assets --wasm $(WEB)/wasm --out $(WEB)/site

serve-web: web
	node web/tools/serve.mjs --root $(WEB)/site --port 8080

# The browser tests: headless Chromium on the built site.
test-web: web
	@cd web && { test node_modules/.package-lock.json -nt package-lock.json || npm ci --no-audit --no-fund; }
	cd web && MT_WEB_SITE=$(abspath $(WEB))/site MT_NATIVE_EXE=$(abspath $(BUILD))/melodytrain npm test

# The game, its two asset packs, desktop entry, icons and metainfo under $(PREFIX).
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

play: build
	$(BUILD)/melodytrain

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b --benchmark_min_time=0.2; done

clean:
	rm -rf $(BUILD) $(ASAN) $(WEB)
