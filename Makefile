# The two commands of the README:
#   make run    builds the program and starts it
#   make test   builds and runs every test, once normally and once with sanitizers and only the
#               scalar image kernels (MORVANE_SIMD=OFF), so both kinds of kernel run every time
#   make deb    builds the Debian package morvane_<version>_<arch>.deb in this folder (and
#               morvane-kde_<version>_<arch>.deb, the KDE thumbnail plugin, where KF5 KIO is found)
# Each installs the Debian packages it needs when they are missing (`make run` only the program's).

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_MAX_LEN ?= 262144
JOBS       ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: run test deps build build-program build-asan test-normal test-asan deb bench fuzz clean

run: build-program
	@scripts/run-program.sh $(BUILD)/app/morvane

test: deps
	$(MAKE) test-normal
	$(MAKE) test-asan

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_TESTS=ON -DMORVANE_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$(JOBS)

# The program alone, with only the packages it needs. A fresh build folder is configured without
# the tests and benchmarks, whose GoogleTest and Google Benchmark CMake would otherwise look for;
# a folder configured before (by `make test`, say) keeps its options, and only the program is built.
build-program:
	@scripts/install-deps.sh run
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DMORVANE_TESTS=OFF -DMORVANE_BENCH=OFF) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$(JOBS) --target morvane

build-asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMORVANE_SANITIZE=ON -DMORVANE_SIMD=OFF -DMORVANE_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j$(JOBS)

# Each run ends with the list of every skipped test and its reason (ctest's own summary leaves
# out the GoogleTest cases that skip inside a passing program).
test-normal: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS); status=$$?; scripts/list-skips.py $(BUILD); exit $$status

test-asan: build-asan
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(JOBS) -LE no-sanitizer; status=$$?; scripts/list-skips.py $(ASAN_BUILD); exit $$status

# CPack's DEB generator (cmake/Packaging.cmake) in the build folder; the package is copied here.
deb: build
	rm -rf $(BUILD)/deb
	cpack --config $(BUILD)/CPackConfig.cmake -B $(BUILD)/deb
	rm -f morvane_*.deb morvane-kde_*.deb
	cp $(BUILD)/deb/morvane*_*.deb .

bench: build
	scripts/run-benchmarks.sh $(BUILD)

fuzz: deps
	CXX=clang++ CC=clang cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_FUZZ=ON -DMORVANE_WITH_QT=OFF -DMORVANE_TESTS=OFF -DMORVANE_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j$(JOBS)
	scripts/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_MAX_LEN)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
