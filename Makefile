# make run   - install what is missing, build Polvane alone, start it
# make demo  - the same with the simulated logger on COM1, in a scratch directory
# make test  - install what is missing, build, run every test, then again
#              under AddressSanitizer and UndefinedBehaviorSanitizer
# make deb   - build the Debian package (build-deb/polvane_*.deb)
# make bench - install what is missing, build, measure Polvane beside picocom,
#              gtkterm and CuteCom in a private X server (about 13 minutes)
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
DEB_BUILD ?= build-deb

.PHONY: all deps configure build run demo test test-plain test-sanitize deb bench clean

all: build

deps:
	@bash scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# Only what is started is built, so the window does not wait for the tests.
run: configure
	cmake --build $(BUILD) -j$(JOBS) --target Polvane
	./$(BUILD)/src/app/Polvane

demo: configure
	cmake --build $(BUILD) -j$(JOBS) --target Polvane polvane-simlogger
	@bash scripts/demo $(BUILD)

test: test-plain test-sanitize

test-plain: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

test-sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPOLVANE_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(JOBS)

# Built with Debian's compiler and linker flags, hardening included, as a
# package of the archive would be.
DEB_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
deb: deps
	cmake -S . -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
	  -DCMAKE_CXX_FLAGS="$$($(DEB_FLAGS) CXXFLAGS) $$($(DEB_FLAGS) CPPFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)"
	cmake --build $(DEB_BUILD) -j$(JOBS)
	cd $(DEB_BUILD) && cpack -G DEB

bench: build
	@bash scripts/install-bench-deps
	python3 bench/polvane_bench.py --build $(BUILD) \
	  --label "commit $$(git rev-parse --short HEAD 2>/dev/null || echo unknown)"

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(DEB_BUILD)
