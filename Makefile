# Two commands for a fresh Debian machine: `make run [DIR=path] [ARGS=...]` and `make test`.
# `make bench` builds a release configuration of its own and prints every speed figure.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Our own builds stop at any warning; a plain cmake build (a packager's) only warns. The web
# page's and the fuzz targets' build scripts read it from the environment.
ZRS_WERROR ?= ON
export ZRS_WERROR

WINDOWS_BUILD ?= build-windows
BENCH_BUILD ?= build-bench
BENCH_PROGRAMS = $(basename $(notdir $(wildcard bench/*.cpp)))

.PHONY: deps build run test bench clean cp932-table web web-serve web-test windows \
	test-unit test-e2e test-x11 test-package test-web test-wine test-fuzz

deps:
	@tools/install-deps.sh

# The build prints one line; its output goes to $(BUILD)/build.log and its end is shown only
# when it fails.
build: deps
	@mkdir -p $(BUILD)
	@echo "building in $(BUILD) (output in $(BUILD)/build.log)"
	@{ cmake -S . -B $(BUILD) -DZRS_WERROR=$(ZRS_WERROR) $(CMAKE_FLAGS) && \
		cmake --build $(BUILD) -j $(JOBS); } \
		>$(BUILD)/build.log 2>&1 || { tail -n 40 $(BUILD)/build.log; echo "the build failed"; false; }

run: build
	@tools/run.sh $(BUILD) "$(DIR)" $(ARGS)

test: build
	@echo "running the tests in $(BUILD)"
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# One kind of test at a time, by its ctest label (unit, e2e, x11, package), or by its own
# runner (web, wine, fuzz).
test-unit test-e2e test-x11 test-package: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L '^$(patsubst test-%,%,$@)$$'

test-web: web-test

test-wine: windows build
	@tests/wine/run.sh $(WINDOWS_BUILD) $(BUILD)

test-fuzz:
	@tests/fuzz/run.sh build-fuzzers

bench: deps
	@tools/install-deps.sh web
	@cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZRS_BENCH=ON \
		-DZRS_WERROR=$(ZRS_WERROR) >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS) --target zrsedit zrsedit_linked make_demo_saves $(BENCH_PROGRAMS) \
		>$(BENCH_BUILD)/build.log 2>&1 || (tail -30 $(BENCH_BUILD)/build.log; false)
	@bench/run.sh $(BENCH_BUILD)

# The Windows zip, cross-built with mingw-w64: $(WINDOWS_BUILD)/zrsedit-windows-x64.zip. The
# libraries it links are built from Debian source packages once per build tree; the exe's icon
# is cut from the editor's screen by the Linux build's tools. One line per step, each step's
# output in a log whose end is shown when it fails.
windows:
	@tools/install-deps.sh windows
	@tools/windows-deps.sh $(WINDOWS_BUILD)
	@mkdir -p $(BUILD)
	@echo "building the icon's tools in $(BUILD) (output in $(BUILD)/icon-tools.log)"
	@{ cmake -S . -B $(BUILD) -DZRS_WERROR=$(ZRS_WERROR) $(CMAKE_FLAGS) && \
	   cmake --build $(BUILD) -j $(JOBS) --target zrsedit make_demo_saves make_icon; } \
		>$(BUILD)/icon-tools.log 2>&1 || { tail -n 40 $(BUILD)/icon-tools.log; echo "the build failed"; false; }
	@echo "building the zip in $(WINDOWS_BUILD) (output in $(WINDOWS_BUILD)/build.log)"
	@{ cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
		-DZRS_WINDOWS_PREFIX=$(abspath $(WINDOWS_BUILD))/deps -DZRS_HOST_BUILD=$(abspath $(BUILD)) \
		-DZRS_BENCH=OFF -DZRS_WERROR=$(ZRS_WERROR) -DCMAKE_BUILD_TYPE=RelWithDebInfo && \
	   cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target windows_zip; } \
		>$(WINDOWS_BUILD)/build.log 2>&1 || { tail -n 40 $(WINDOWS_BUILD)/build.log; echo "the build failed"; false; }
	@echo "$(WINDOWS_BUILD)/zrsedit-windows-x64.zip"

# The editor as a static web page in build-web/site/, and a local server for it.
web:
	@tools/install-deps.sh web
	@JOBS=$(JOBS) tools/web-build.sh build-web

web-serve: web
	@node tools/web-serve.js build-web/site $(or $(PORT),8098)

# The page in Debian's Chromium and the page's input rules in node.
web-test: web build
	@tests/web/run.sh build-web $(BUILD)

# The Shift-JIS table kept in machine/, written again from this host's glibc iconv.
cp932-table: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) --target cp932_gen
	@$(BUILD)/cp932_gen >machine/cp932_table.cpp.new && mv machine/cp932_table.cpp.new machine/cp932_table.cpp

clean:
	rm -rf $(BUILD)

# `make deb`: the Debian package of the build, written into $(BUILD) (zrsedit_VERSION_ARCH.deb).
.PHONY: deb
deb: build
	@cd $(BUILD) && cpack -G DEB
