# The two commands of the README. Both install what is missing, configure into build/,
# build in parallel and then run.
BUILD_DIR  ?= build
BUILD_TYPE ?= Release
JOBS       ?= $(shell nproc)

# Lets ccache share results between checkouts that sit side by side.
export CCACHE_BASEDIR ?= $(abspath $(CURDIR)/..)
# Lets ccache cache the compiles that read a precompiled header (without it every one of them is
# "could not use precompiled header" and runs the compiler). The price: the build dates the DSP
# libraries report (__DATE__) are those of the compile ccache kept, not of the day of the build.
export CCACHE_SLOPPINESS ?= pch_defines,time_macros,include_file_mtime,include_file_ctime

.PHONY: all setup configure build test end-to-end run bench fuzz sanitize tsan check-all assets gallery install-vst3 clean

all: build

setup:
	@scripts/setup

configure: setup
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_EXTRA) > $(BUILD_DIR).configure.log 2>&1 \
	    || (cat $(BUILD_DIR).configure.log; exit 1)

build: configure
	@cmake --build $(BUILD_DIR) --parallel $(JOBS)

test: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure --parallel $(JOBS) --label-exclude end-to-end

# The standalone player driven end to end on a private dummy JACK server under Xvfb (alone on the
# machine: it counts xruns and times clicks, so a loaded machine makes it fail).
end-to-end: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure --label-regex end-to-end

run: build
	@scripts/run $(BUILD_DIR)

bench: build
	@for b in $(BUILD_DIR)/bench/velorin_bench*; do [ -x "$$b" ] && "$$b"; done; true

# The tests under the address and undefined-behaviour sanitizers, and under the thread sanitizer.
# Every report stops the test; tests/ubsan.supp, tests/lsan.supp and tests/tsan.supp name the
# third-party code that is not built with the sanitizer, each entry with its reason and none able
# to match a report of our own code. Under the thread sanitizer, the programs that run the REST
# library's threads also ignore what libraries not built with it do through its interceptors
# (REST_LIBRARY in cmake/VelorinTargets.cmake); the thread-sanitizer build's ctest proves with a
# deliberate race that ours are still reported.
sanitize: setup
	@UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$(CURDIR)/tests/ubsan.supp $$UBSAN_OPTIONS" \
	    LSAN_OPTIONS="suppressions=$(CURDIR)/tests/lsan.supp $$LSAN_OPTIONS" \
	    $(MAKE) --no-print-directory test BUILD_DIR=build-asan BUILD_TYPE=RelWithDebInfo \
	    CMAKE_EXTRA=-DVELORIN_SANITIZE=address,undefined
tsan: setup
	@TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp $$TSAN_OPTIONS" \
	    $(MAKE) --no-print-directory test BUILD_DIR=build-tsan BUILD_TYPE=RelWithDebInfo \
	    CMAKE_EXTRA=-DVELORIN_SANITIZE=thread

# Real libFuzzer sessions (clang, address and undefined-behaviour sanitizers) on the sound-bank
# archive reader with the metadata parser, the saved-state and program-line readers, the layout
# markup, the service's JSON answers, the render cache's file reader and the preferences file
# reader;
# FUZZ_SECONDS each.
FUZZ_SECONDS ?= 60
fuzz: setup
	@JOBS=$(JOBS) tests/common/fuzz/run-libfuzzer $(FUZZ_SECONDS)

# The whole sweep, one after the other: the tests under the address and undefined-behaviour
# sanitizers, under the thread sanitizer, then every fuzz target for FUZZ_SECONDS.
check-all:
	@$(MAKE) --no-print-directory sanitize
	@$(MAKE) --no-print-directory tsan
	@$(MAKE) --no-print-directory fuzz

# Draws the player's artwork into assets/images and typesets the licence agreement's PDF into
# assets/documents (both committed; tests check they still match). The tutorial pages picture the
# real player, which embeds the artwork: the second round draws them with the artwork of the first.
assets: configure
	@for round in 1 2; do \
	    cmake --build $(BUILD_DIR) --target velorin_asset_generator --parallel $(JOBS) \
	    && scripts/with-display $(BUILD_DIR)/tools/asset-generator/velorin_asset_generator assets/fonts assets/images \
	    || exit 1; \
	done
	@$(BUILD_DIR)/tools/asset-generator/velorin_asset_generator --agreement assets/documents/license_agreement.txt assets/documents/license_agreement.pdf

# Paints every screen, overlay and toolkit page (screens at 1x and 2x) into $(BUILD_DIR)/gallery,
# with an index.html to look at them. Always on a private X server: the pages move its pointer.
gallery: configure
	@cmake --build $(BUILD_DIR) --target velorin_toolkit_gallery --parallel $(JOBS)
	@env -u DISPLAY scripts/with-display $(BUILD_DIR)/tools/toolkit-gallery/velorin_toolkit_gallery $(BUILD_DIR)/gallery > /dev/null
	@echo "gallery: $(abspath $(BUILD_DIR))/gallery/index.html"

# Builds the VST3 plug-in and copies its bundle to ~/.vst3, where hosts on this system look.
VST3_DIR ?= $(HOME)/.vst3
install-vst3: configure
	@cmake --build $(BUILD_DIR) --target velorin_plugin_VST3 --parallel $(JOBS)
	@mkdir -p "$(VST3_DIR)"
	@rm -rf "$(VST3_DIR)/Velorin 3.vst3"
	@cp -R "$$(find $(BUILD_DIR)/app/plugin/velorin_plugin_artefacts -maxdepth 3 -name 'Velorin 3.vst3' -type d | head -n 1)" "$(VST3_DIR)/"
	@echo "installed: $(VST3_DIR)/Velorin 3.vst3"

clean:
	@rm -rf $(BUILD_DIR) $(BUILD_DIR).configure.log
