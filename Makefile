# Thin wrapper over CMake so a fresh machine needs one command.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all build run test bench clean

all: build

build:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUN_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/zun-host --seconds 10 --no-lan --bind 127.0.0.1

test: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

bench:
	cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUN_BENCH=ON -DZUN_TESTS=OFF
	cmake --build $(BUILD)-bench -j $(JOBS)
	$(BUILD)-bench/zun_bench

clean:
	rm -rf $(BUILD) $(BUILD)-*
