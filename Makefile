# make run | make test | make bench | make fuzz | make deps
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_JOBS  ?= 1
FUZZ       ?=
JOBS       ?= $(shell nproc)
# Jobs of each tree when `make test` builds and tests both at once: three quarters of the cores each.
# Sixteen jobs on eight cores took a fifth more processor time than twelve for the same work (their
# page faults and caches contend), and ended later.
TEST_JOBS  ?= $(shell n=$$(nproc); echo $$(( n > 2 ? (n * 3 + 3) / 4 : n )))
ARGS       ?=
NICE       ?=
CMAKE_FLAGS ?=

# One compiler cache for every clone on this machine: paths below the clone are hashed relative.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
export CCACHE_MAXSIZE ?= 8G

.PHONY: deps fuzz-deps build build-asan asan-tree run test test-normal test-asan test-match-hash bench fuzz clean

deps:
	@scripts/install-deps

# CI starts from an empty compiler cache: its test programs precompile their common headers
# (GAME_TEST_PCH, see cmake/Game.cmake).
ifneq ($(CI),)
PCH_FLAGS := -DGAME_TEST_PCH=ON
endif

# Line tables only (-g1): a backtrace or a profile needs no more, and full debug information made a
# test file's compile half as long again.
$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_CXX_FLAGS_RELWITHDEBINFO='-O2 -g1 -DNDEBUG' -DCMAKE_C_FLAGS_RELWITHDEBINFO='-O2 -g1 -DNDEBUG' $(PCH_FLAGS) $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	$(NICE) cmake --build $(BUILD) -j $(JOBS)

# The sanitizer build uses the normal build's sample disc, and links the normal build's test objects
# (the game, platform and tools it tests are its own, checked).
$(ASAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DGAME_DISC_FROM=$(abspath $(BUILD)) -DGAME_TEST_OBJECTS_FROM=$(abspath $(BUILD)) -DGAME_SANITIZE=ON -DGAME_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG='-g1 -O1' -DCMAKE_C_FLAGS_DEBUG='-g1 -O1' $(PCH_FLAGS) $(CMAKE_FLAGS)

# Its test programs once the normal tree (their objects) is built.
build-asan: build asan-tree
	$(NICE) cmake --build $(ASAN_BUILD) -j $(JOBS)

# The sanitizer tree but its test programs, which need nothing of the normal tree: built beside it.
asan-tree: $(ASAN_BUILD)/build.ninja
	$(NICE) cmake --build $(ASAN_BUILD) -j $(JOBS) --target no_test_programs

# Only what the game needs (the game, the tools, the disc): the test programs are `make test`'s.
run: deps $(BUILD)/build.ninja
	$(NICE) cmake --build $(BUILD) -j $(JOBS) --target run_programs
	./$(BUILD)/game $(ARGS)

# A tree without timings of its own (a fresh clone) starts from cmake/test_costs.txt, the longest
# tests of each build, so that those start first.
COSTS = c=Testing/Temporary/CTestCostData.txt; if [ ! -f $(1)/$$c ]; then \
	  mkdir -p $(1)/Testing/Temporary && sed -n '/^$(2) /s///p' cmake/test_costs.txt > $(1)/$$c; fi

test-normal: build
	@$(call COSTS,$(BUILD),normal)
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

test-asan: build-asan
	@$(call COSTS,$(ASAN_BUILD),asan)
	ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) -j $(JOBS) --output-on-failure

# The normal and the sanitizer build play the same match frames.
test-match-hash: build build-asan
	scripts/match-hash $(BUILD) $(ASAN_BUILD)

# The two trees build at the same time, and each runs its tests once built (the sanitizer tests once
# the normal tree's disc is there too), so that the cores stay busy through either tree's long
# compiles, links and tests. The compiles give way to the tests running beside them (nice), whose
# time-outs are not meant for a machine three times over-committed. Each step's output shows whole
# once it is done.
# JOBS given on the command line limits each tree to that many jobs here too.
test:
	@$(MAKE) --no-print-directory -j 5 --output-sync=target NICE='nice -n 10' JOBS=$(if $(filter command line,$(origin JOBS)),$(JOBS),$(TEST_JOBS)) test-normal test-asan test-match-hash

bench: build
	cmake --build $(BUILD) --target benches -j $(JOBS)
	@set -e; for b in $(BUILD)/bench_*; do echo "== $$b"; $$b; done

# The libFuzzer harnesses (clang): each runs FUZZ_SECONDS (FUZZ_JOBS at a time; FUZZ=pattern picks
# some), starting from its seeds and crashers; new findings go to $(FUZZ_BUILD)/crashes/.
$(FUZZ_BUILD)/build.ninja: | deps fuzz-deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DGAME_FUZZ=ON -DGAME_TESTS=OFF -DGAME_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG='-g1 -O1' -DCMAKE_C_FLAGS_DEBUG='-g1 -O1' -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ $(CMAKE_FLAGS)

fuzz-deps:
	@scripts/install-deps fuzz

fuzz: deps fuzz-deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) --target fuzzers -j $(JOBS)
	scripts/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_JOBS) '$(FUZZ)'

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
