# Entry points: `make run` builds and starts Marvokin, `make test` builds and runs every test.
BUILD ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run run-tank test test-sanitize fuzz clean

all: build

deps:
	@bash tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash tools/run-marvokin.sh $(BUILD)

run-tank: build
	@cd $(BUILD)/tank && ./tank

test: build
	@bash tools/with-x.sh ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 120

# Every test once more under AddressSanitizer and UndefinedBehaviorSanitizer, leaks included.
# Leaks inside system libraries are listed in tools/sanitizer/lsan.supp; any other finding fails.
# The sanitizer's guess at where a dynamic TLS block starts misreads this C library now and then
# and crashes the leak check after the test passed ("Tracer caught signal 11"); intercepting
# __tls_get_addr is off, and the leak check still scans those blocks, which glibc allocates
# with malloc.
test-sanitize: deps
	@cmake -S . -B $(BUILD)-san -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMARVOKIN_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD)-san -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 \
		UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tools/sanitizer/lsan.supp:print_suppressions=0 \
		bash tools/with-x.sh ctest --test-dir $(BUILD)-san --output-on-failure -j $(JOBS) --timeout 120

# Every libFuzzer target built with clang (sanitizers included) and run for FUZZ_SECONDS each, and
# on until it has run FUZZ_RUNS inputs (a loaded machine runs the slow readers a few inputs a
# second), starting from its committed seeds (tests/fuzz/NAME/seeds) and those its build
# generates. Leaks are not looked for here (the sanitizer run does), so libFuzzer need not run an
# input a second time whenever it allocated more than it freed.
FUZZ_SECONDS ?= 5
FUZZ_RUNS ?= 500
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DMARVOKIN_FUZZ=ON >/dev/null
	@targets=$$(cmake --build $(BUILD)-fuzz --target help | sed -n 's/^\(fuzz_[a-z_]*\):.*/\1/p'); \
	cmake --build $(BUILD)-fuzz -j $(JOBS) --target $$targets && \
	bash tools/fuzz.sh $(BUILD)-fuzz $(FUZZ_SECONDS) $(FUZZ_RUNS) $$targets

clean:
	rm -rf $(BUILD) $(BUILD)-san $(BUILD)-fuzz
