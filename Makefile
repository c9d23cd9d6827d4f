# Thin wrapper over CMake. Every target first makes sure the Debian packages
# it needs are there: as root it installs them, otherwise it prints the
# apt-get line and stops.

BUILD      ?= build
SAN_BUILD  ?= build-sanitize
JOBS       ?= $(shell nproc)
PACKAGES   := g++ cmake make pkg-config libgtest-dev googletest libbenchmark-dev \
              libvterm-dev faketime libncurses-dev strace
FUZZ_PACKAGES := clang libclang-rt-14-dev
FUZZ_SECONDS ?= 60

.PHONY: all setup build run test test-sanitize bench fuzz fuzz-smoke install clean

all: build

setup:
	@./tools/ensure-packages $(PACKAGES)

$(BUILD)/CMakeCache.txt: | setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@mkdir -p data
	cd data && ../$(BUILD)/marlek

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: setup
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMARLEK_SANITIZE=ON
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ctest --output-on-failure -j $(JOBS) -LE e2e

bench: build
	$(BUILD)/marlek_bench

fuzz fuzz-smoke: setup
	@./tools/ensure-packages $(FUZZ_PACKAGES)
	./fuzz/run $(if $(filter fuzz-smoke,$@),30,$(FUZZ_SECONDS))

install: build
	install -m 755 $(BUILD)/marlek /usr/local/bin/marlek

clean:
	rm -rf $(BUILD) $(SAN_BUILD) build-fuzz
