#!/usr/bin/env bash
# Builds Quillmate and runs every test (headless) with CTest.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
bash "$here/scripts/build.sh"
cd "$build"
ctest --output-on-failure -j"${TEST_JOBS:-4}" "$@"
