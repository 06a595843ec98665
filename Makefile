# The two commands of the README:
#   make run    builds the program and starts it
#   make test   builds and runs every test, once normally and once with sanitizers and only the
#               scalar image kernels (MORVANE_SIMD=OFF), so both kinds of kernel run every time
#   make deb    builds the Debian package morvane_<version>_<arch>.deb in this folder
# Both install the Debian packages they need when they are missing.

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_MAX_LEN ?= 262144
JOBS       ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: run test deps build build-asan test-normal test-asan deb bench fuzz clean

run: build
	@scripts/run-program.sh $(BUILD)/app/morvane

test: deps
	$(MAKE) test-normal
	$(MAKE) test-asan

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$(JOBS)

build-asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMORVANE_SANITIZE=ON -DMORVANE_SIMD=OFF -DMORVANE_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j$(JOBS)

test-normal: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

test-asan: build-asan
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(JOBS) -LE no-sanitizer

# CPack's DEB generator (cmake/Packaging.cmake) in the build folder; the package is copied here.
deb: build
	rm -rf $(BUILD)/deb
	cpack --config $(BUILD)/CPackConfig.cmake -B $(BUILD)/deb
	rm -f morvane_*.deb
	cp $(BUILD)/deb/morvane_*.deb .

bench: build
	scripts/run-benchmarks.sh $(BUILD)

fuzz: deps
	CXX=clang++ CC=clang cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_FUZZ=ON -DMORVANE_WITH_QT=OFF -DMORVANE_TESTS=OFF -DMORVANE_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j$(JOBS)
	scripts/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_MAX_LEN)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
