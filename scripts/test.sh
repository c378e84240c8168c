#!/usr/bin/env bash
# Builds and runs every test: the Release suite with the real-time guard, the editor tests under
# Xvfb, then the same unit tests under AddressSanitizer and UndefinedBehaviorSanitizer, and the
# threaded ones under ThreadSanitizer.
set -euo pipefail
source "$(dirname "$0")/common.sh"

# Each stage reports its time, so a CI log shows where the run goes.
stage () { # name, then the command
    local name=$1 start=$SECONDS; shift
    "$@"
    echo "test.sh: $name took $((SECONDS - start)) s"
}

bash "$repo_root/scripts/setup.sh"

stage "Release build" configure_and_build build \
    -DCMAKE_BUILD_TYPE=Release -DOMBREX_BUILD_TESTS=ON -DOMBREX_BUILD_BENCHMARKS=ON
stage "Release tests" ctest --test-dir "$repo_root/build" -LE editor -j "$jobs" --output-on-failure --timeout 600
if ctest --test-dir "$repo_root/build" -N -L editor | grep -q "Total Tests: [1-9]"; then
    # One at a time: the tests share one X server, whose keyboard focus a test in another process
    # could take away in the middle of a focus check.
    stage "editor tests" xvfb-run -a -s "-screen 0 1920x1040x24" \
        ctest --test-dir "$repo_root/build" -L editor --output-on-failure --timeout 600
fi

targets="ombrex_tests" stage "ASan build" configure_and_build build-asan \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1" -DOMBREX_ASAN=ON -DOMBREX_RTSAN=OFF -DOMBREX_BUILD_BENCHMARKS=OFF
stage "ASan tests" env ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$repo_root/build-asan" -L unit -j "$jobs" --output-on-failure --timeout 900

# The threaded tests (suites named *Thread*) once more under ThreadSanitizer; only the test
# binary is built.
targets="ombrex_tests" stage "TSan build" configure_and_build build-tsan \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1" -DOMBREX_TSAN=ON -DOMBREX_ASAN=OFF -DOMBREX_RTSAN=OFF \
    -DOMBREX_BUILD_BENCHMARKS=OFF
stage "TSan tests" env TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir "$repo_root/build-tsan" -L unit -R Thread -j "$jobs" --output-on-failure --timeout 900
