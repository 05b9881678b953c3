#!/usr/bin/env bash
# Installs Quillmate for the current user: builds (as run.sh does), installs
# into ~/.local with "cmake --install", makes quillstart the handler of mailto
# links and writes "main dir" into quillcfg.ini when that key is missing.
#
#   scripts/install.sh [--build-dir DIR] [--prefix DIR]
#       --build-dir: install from this finished build, without building
#       --prefix:    install there instead of ~/.local
#   scripts/install.sh --uninstall [--prefix DIR]
#       removes what was installed; the address books, saved messages and
#       templates in the program folder stay, and so do the settings.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
prefix=$HOME/.local
build=
uninstall=0
while [ $# -gt 0 ]; do
  case $1 in
    --build-dir) build=${2:?--build-dir needs a folder}; shift 2 ;;
    --prefix) prefix=${2:?--prefix needs a folder}; shift 2 ;;
    --uninstall) uninstall=1; shift ;;
    -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "install.sh: unknown argument: $1" >&2; exit 2 ;;
  esac
done
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)
progdir="$prefix/share/quillmate/"
apps="$prefix/share/applications"
# The files the install put down, so that an uninstall removes those only.
record="${progdir}installed-files.txt"

# The user's own files in the program folder, never removed.
users_file() {
  case $1 in
    "${progdir}addrbooks/"*|"${progdir}savedmgs/"*|"${progdir}templates/"*|"${progdir}spamkeys.txt") return 0 ;;
  esac
  return 1
}

refresh_desktop_database() {
  if command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database "$apps" || true
  fi
}

mimeapps="${XDG_CONFIG_HOME:-$HOME/.config}/mimeapps.list"

if [ "$uninstall" -eq 1 ]; then
  if [ ! -f "$record" ]; then
    echo "install.sh: nothing installed in $prefix" >&2
    exit 1
  fi
  while IFS= read -r f || [ -n "$f" ]; do
    [ -n "$f" ] || continue
    users_file "$f" && continue
    rm -f -- "$f"
    # Folders the install made and nothing else uses any more.
    d=$(dirname -- "$f")
    while [ "$d" != "$prefix" ] && [ "$d" != "$prefix/share" ] && rmdir -- "$d" 2>/dev/null; do
      d=$(dirname -- "$d")
    done
  done < "$record"
  rm -f -- "$record"
  rmdir --ignore-fail-on-non-empty -- "$progdir" 2>/dev/null || true
  # The mailto link goes back to whatever the desktop picks without a default.
  if [ -f "$mimeapps" ]; then
    sed -i '/^x-scheme-handler\/mailto=quillstart\.desktop;\{0,1\}[[:space:]]*$/d' "$mimeapps"
  fi
  refresh_desktop_database
  echo "Quillmate removed from $prefix; books, saved messages and templates kept in $progdir"
  exit 0
fi

if [ -z "$build" ]; then
  build=${BUILD_DIR:-$here/build}
  bash "$here/scripts/build.sh"
fi
build=$(cd "$build" && pwd)
cmake --install "$build" --prefix "$prefix"
{
  [ -f "$record" ] && cat "$record"
  cat "$build/install_manifest.txt"
  echo
} | grep -v '^$' | sort -u > "$record.tmp"
mv "$record.tmp" "$record"

refresh_desktop_database
if command -v xdg-mime >/dev/null 2>&1; then
  xdg-mime default quillstart.desktop x-scheme-handler/mailto
else
  echo "install.sh: xdg-mime is missing; mailto links are not handed to Quillmate" >&2
fi
. "$here/scripts/maindir.sh"
qm_write_main_dir "$progdir"
ini="${XDG_CONFIG_HOME:-$HOME/.config}/quillcfg.ini"
current=$(grep -i -m1 '^[[:space:]]*main dir[[:space:]]*=' "$ini" | sed 's/^[^=]*=[[:space:]]*//; s/\r$//')
if [ "$current" != "$progdir" ]; then
  echo "install.sh: note: main dir in $ini stays $current (the launcher starts the main program there)" >&2
fi
echo "Quillmate installed in $progdir; start it from the desktop's menu or with $prefix/bin/quillmate"
