# The two commands a new user needs: `make run` and `make test`.
PRESET ?= default
# Where the preset builds (CMakePresets.json): build/ for the default, build-<preset>/ for any other.
BUILD_DIR := $(if $(filter default,$(PRESET)),build,build-$(PRESET))
# The optimised product alone, without the test suites: what `make run`, `make install` and
# `make deb` build and use.
PRODUCT_DIR := build-product
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all deps configure build check product test run install deb bench clean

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

product: deps
	cmake --preset product
	cmake --build --preset product -j $(JOBS)

# The suites run in the debug tree; the package checks look at the product tree.
test: build product
	scripts/run-tests $(BUILD_DIR)

run: product
	scripts/run-program $(PRODUCT_DIR)

install: product
	DESTDIR="$(DESTDIR)" cmake --install $(PRODUCT_DIR) --prefix "$(PREFIX)" --strip

deb: product
	cd $(PRODUCT_DIR) && cpack -G DEB
	@ls $(PRODUCT_DIR)/*.deb

bench: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	scripts/run-benchmarks build-release

clean:
	rm -rf build build-release $(PRODUCT_DIR)
