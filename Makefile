# Thin wrapper over CMake. Every target first makes sure the Debian packages
# it needs are there: as root it installs them, otherwise it prints the
# apt-get line and stops.

BUILD      ?= build
SAN_BUILD  ?= build-sanitize
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local
DESTDIR    ?=
# Building, the unit and end-to-end tests (libvterm, faketime, strace; hledger,
# ledger and python3 read what Marlek exports; bash with bash-completion, zsh
# and fish complete its command lines; git merges logs through merge-file;
# timewarrior's export is imported, and jq reads the same file in the
# import's benchmark and the status's JSON, sqlite3 the report's CSV; pppd's own ip-up and ip-down run
# the hooks, and tmux shows the status in its status line; two Syncthing
# instances carry a synced folder), the JSON reader (simdjson), the manual
# page (scdoc) and the terminal capabilities (tinfo, from libncurses-dev).
PACKAGES   := g++ cmake make pkg-config libgtest-dev googletest libbenchmark-dev \
              libvterm-dev faketime libncurses-dev strace hledger ledger python3 scdoc \
              bash-completion zsh fish git libsimdjson-dev timewarrior jq tzdata ppp tmux sqlite3 syncthing
FUZZ_PACKAGES := clang libclang-rt-14-dev
# What `make deb` needs on top of PACKAGES.
DEB_PACKAGES  := debhelper lintian dpkg-dev fakeroot
FUZZ_SECONDS ?= 60
# Our own builds stop at the first warning.
CMAKE_FLAGS ?= -DMARLEK_WERROR=ON

.PHONY: all setup build run test test-sanitize bench fuzz fuzz-smoke install deb clean

all: build

setup:
	@./tools/ensure-packages $(PACKAGES)

# Configuring again each time is cheap and keeps an older build tree's
# options in step with this file.
build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@mkdir -p data
	cd data && ../$(BUILD)/marlek

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The unit tests and the end-to-end tests, against the sanitized program.
test-sanitize: setup
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMARLEK_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/marlek_bench
	python3 bench/process_bench.py --after $(BUILD)/marlek $(if $(BEFORE),--before $(BEFORE)) $(BENCH_FLAGS)
	python3 bench/import_bench.py --after $(BUILD)/marlek $(if $(BEFORE),--before $(BEFORE))

fuzz fuzz-smoke: setup
	@./tools/ensure-packages $(FUZZ_PACKAGES)
	./fuzz/run $(if $(filter fuzz-smoke,$@),30,$(FUZZ_SECONDS))

# make install [PREFIX=/usr] [DESTDIR=/tmp/stage]
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package, built by tools/build-deb from a copy of the tree in
# $(BUILD)/deb/src (dpkg-buildpackage writes beside its source) and checked
# by tools/check-deb; the .deb is left in $(BUILD)/deb.
deb: setup
	@./tools/ensure-packages $(DEB_PACKAGES)
	./tools/build-deb $(BUILD)/deb

clean:
	rm -rf $(BUILD) $(SAN_BUILD) build-fuzz
