# The two entry points: `make play` and `make test`. Both install what is missing first.
BUILD ?= build
TYPE ?= RelWithDebInfo
SANITIZE ?= OFF
JOBS ?= $(shell nproc)
DEPS := cmake ninja-build g++ pkg-config \
  libgtest-dev libgmock-dev libbenchmark-dev \
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev \
  libcurl4-openssl-dev libthai-dev libfontconfig-dev nlohmann-json3-dev fonts-noto-core fonts-thai-tlwg \
  xvfb xauth \
  hunspell-th libhunspell-dev

.PHONY: deps configure build play test bench sanitize clean
deps:
	@sh tools/deps.sh $(DEPS)

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(TYPE) -DQUILLARO_SANITIZE=$(SANITIZE) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

play: build
	./$(BUILD)/quillaro

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: build
	./$(BUILD)/quillaro_bench

sanitize:
	@$(MAKE) test BUILD=build-asan TYPE=Debug SANITIZE=ON

clean:
	rm -rf build build-asan
