# The two entry points: `make play` and `make test`. Both install what is missing first.
BUILD ?= build
TYPE ?= RelWithDebInfo
SANITIZE ?= OFF
JOBS ?= $(shell nproc)
DEPS := cmake ninja-build g++ pkg-config \
  libgtest-dev libgmock-dev libbenchmark-dev \
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev \
  libcurl4-openssl-dev libthai-dev libfontconfig-dev nlohmann-json3-dev fonts-noto-core fonts-thai-tlwg fonts-noto-color-emoji \
  libboost1.81-dev zlib1g-dev libssl-dev xvfb xauth \
  hunspell-th libhunspell-dev \
  clang-14 libclang-rt-14-dev
# The browser front end and its tests: emscripten, a headless Chromium driven by Selenium.
DEPS += emscripten node-acorn binaryen chromium chromium-driver python3-selenium python3-pil
WEB_BUILD ?= build-web
# WEB=0: make test leaves the web build and its browser suite out (make sanitize does).
WEB ?= 1
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: deps configure build play test bench sanitize fuzz clean web play-web
deps:
	@sh tools/deps.sh $(DEPS)

# WERROR=1 turns every compiler warning into an error (CI builds so).
WERROR ?= OFF
configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(TYPE) -DQUILLARO_SANITIZE=$(SANITIZE) \
	  -DQUILLARO_WERROR=$(WERROR) -DQUILLARO_WEB_SITE=$(if $(filter 1,$(WEB)),$(CURDIR)/$(WEB_BUILD)/site,) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# `make play` builds what it runs, the game and its score server, and none of the tests, so the
# first window comes sooner. ARGS go to the game: make play ARGS="--save-dir DIR".
PLAY_TARGETS := quillaro quillaro-server
.PHONY: build-play
build-play: configure
	@cmake --build $(BUILD) -j $(JOBS) --target $(PLAY_TARGETS)

play: build-play
	@bash tools/play.sh $(BUILD) $(ARGS)

# build-web/site: the whole site, as `quillaro-server --web` serves it.
web: configure
	@bash tools/web.sh $(BUILD) $(WEB_BUILD) $(JOBS)

# The score server serving the browser build on a free loopback port; prints the address.
play-web: build-play web
	@bash tools/play_web.sh $(BUILD) $(WEB_BUILD)/site

.PHONY: server bench-server
# The score server: its two databases, libpng for avatars, PostgreSQL for its tests, and nginx
# and curl for the test of the balancer configuration.
DEPS += libsqlite3-dev libpq-dev libpng-dev postgresql nginx curl
# The score server alone, in the foreground; SERVER_ARGS adds options (e.g. --db ...).
server: configure
	@cmake --build $(BUILD) -j $(JOBS) --target quillaro-server
	./$(BUILD)/quillaro-server --listen 127.0.0.1:8080 $(SERVER_ARGS)

test: build $(if $(filter 1,$(WEB)),web)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: build $(if $(filter 1,$(WEB)),web)
	./$(BUILD)/quillaro_bench
ifeq ($(WEB),1)
	@$(MAKE) --no-print-directory bench-web-run
endif

# The browser build's figures beside a minimal page's, in headless Chromium (WEB=0 skips them).
.PHONY: bench-web bench-web-run
bench-web: build web
	@$(MAKE) --no-print-directory bench-web-run
bench-web-run:
	/usr/bin/python3 bench/web/run.py --server $(BUILD)/quillaro-server --site $(WEB_BUILD)/site

bench-server: build
	@sh tools/deps.sh wrk nginx sqlite3
	@bash bench/server/run.sh $(BUILD)

sanitize:
	@$(MAKE) test BUILD=build-asan TYPE=Debug SANITIZE=ON WEB=0

# Every fuzz target for FUZZ_SECONDS each, in a clang build of its own; fails on any finding.
fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLARO_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 > /dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target quillaro_fuzzers
	@sh fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf build build-asan $(FUZZ_BUILD) $(WEB_BUILD)
