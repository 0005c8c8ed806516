#!/usr/bin/env bash
# Configures, builds and runs every test. The end-to-end tests make network
# namespaces and need root (or CAP_NET_ADMIN and CAP_NET_RAW); without it they
# say so and are skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure "$@"
