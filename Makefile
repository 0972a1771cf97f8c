# The two commands a new user needs: `make run` and `make test`.
PRESET ?= default
# Where the preset builds (CMakePresets.json): build/ for the default, build-<preset>/ for any other.
BUILD_DIR := $(if $(filter default,$(PRESET)),build,build-$(PRESET))
JOBS ?= $(shell nproc)

.PHONY: all deps configure build check test run bench clean

all: build

deps:
	@scripts/install-deps

configure: deps
	cmake --preset $(PRESET)

build: configure
	cmake --build --preset $(PRESET) -j $(JOBS)

# clang-format and clang-tidy over the C++ code; `make test` runs it too.
check: configure
	scripts/check-cpp $(BUILD_DIR) $(JOBS)

test: build
	scripts/run-tests $(BUILD_DIR)

run: build
	scripts/run-program $(BUILD_DIR)

bench: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	scripts/run-benchmarks build-release

clean:
	rm -rf build build-release
