# Entry points: `make run` builds and starts Marvokin, `make test` builds and runs every test.
BUILD ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run run-tank test test-sanitize clean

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

# The seeded battle and the whole game's run once more under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	@cmake -S . -B $(BUILD)-san -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMARVOKIN_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD)-san -j $(JOBS) --target tank_rules_simulation_test tank_game_run_test
	@ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
		ctest --test-dir $(BUILD)-san -L simulation --output-on-failure --timeout 120

clean:
	rm -rf $(BUILD) $(BUILD)-san
