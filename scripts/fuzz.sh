#!/usr/bin/env bash
# usage: scripts/fuzz.sh [SECONDS] [TARGET...]
#
# Builds the fuzz targets with clang, AddressSanitizer and UndefinedBehavior-
# Sanitizer (in build-fuzz/, or $ZORV_FUZZ_BUILD) and runs each TARGET for
# SECONDS (default 60), one after another, on one core. Targets: checkframe,
# captureread, adapternames, netinfo (default: all). Each starts from its seed
# corpus fuzz/corpus/<target>/ and keeps what it finds new in
# fuzz/corpus-run/<target>/ (not committed); a crash leaves its input in the
# current directory and ends the script with the target's status.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(checkframe captureread adapternames netinfo)
build=${ZORV_FUZZ_BUILD:-build-fuzz}

command -v clang++ >/dev/null || { echo "fuzz.sh: needs clang (apt-get install clang)" >&2; exit 1; }
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZORV_BUILD_FUZZ=ON -DZORV_ASAN=ON -DZORV_BUILD_TESTS=ON -DZORV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j2 --target "${targets[@]/#/fuzz_}"

for target in "${targets[@]}"; do
    mkdir -p "fuzz/corpus-run/$target"
    echo "== fuzz_$target for $seconds s"
    "$build/bin/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
        "fuzz/corpus-run/$target" "fuzz/corpus/$target"
done
