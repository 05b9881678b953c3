#!/usr/bin/env bash
# Builds Quillmate and starts it on the program folder inside the build tree.
# Like an installer, it writes "main dir" into quillcfg.ini only when missing.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
bash "$here/scripts/build.sh"
progdir="$build/progdir/"
. "$here/scripts/maindir.sh"
qm_write_main_dir "$progdir"
# The browser engine refuses to start sandboxed as root; a normal user keeps the sandbox.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
exec "$build/progdir/quillmain" "$@"
