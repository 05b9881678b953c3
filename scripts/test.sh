#!/usr/bin/env bash
# Builds Quillmate and runs every test (headless) with CTest.
# Runs as many test programs at once as there are cores available to this
# process (nproc follows taskset and CPU limits); TEST_JOBS overrides it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
bash "$here/scripts/build.sh"
cd "$build"
ctest --output-on-failure -j"${TEST_JOBS:-$(nproc)}" "$@"
