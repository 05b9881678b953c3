#!/usr/bin/env bash
# Installs Quillmate for the current user: builds (as run.sh does), installs
# into ~/.local, makes quillstart the handler of mailto links and writes
# "main dir" into quillcfg.ini when that key is missing.
#
#   scripts/install.sh [--build-dir DIR] [--prefix DIR]
#       --build-dir: install from this finished build, without building
#       --prefix:    install there instead of ~/.local
#   scripts/install.sh --uninstall [--prefix DIR]
#       removes what was installed; the address books, saved messages and
#       templates in the program folder stay (the shipped ones unless they
#       are as shipped), and so do the settings and the browser data.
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
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "install.sh: unknown argument: $1" >&2; exit 2 ;;
  esac
done
# An absolute path; the folder is made (and recorded) only when installing.
prefix=$(realpath -m -s -- "$prefix")
progdir="$prefix/share/quillmate/"
apps="$prefix/share/applications"
# What the install put down, so that an uninstall removes that only: the
# files, the folders it made (ending in "/"), and the shipped files that are
# the user's to edit, each with a tab and the SHA-256 of what was put down.
record="${progdir}installed-files.txt"
entries=(quillmate.desktop quillstart.desktop)
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
data_dirs=${XDG_DATA_DIRS:-/usr/local/share:/usr/share}
mimeapps="${XDG_CONFIG_HOME:-$HOME/.config}/mimeapps.list"
browser_data="$data_home/quillmate"
browser_cache="${XDG_CACHE_HOME:-$HOME/.cache}/quillmate"

# The user's own files in the program folder: never removed. The shipped
# ones among them (the default address book, the example template) are put
# down at the first install only.
users_file() {
  case $1 in
    "${progdir}addrbooks/"*|"${progdir}savedmgs/"*|"${progdir}templates/"*|"${progdir}spamkeys.txt") return 0 ;;
  esac
  return 1
}

# The applications folders desktops look in, in their order: that of
# XDG_DATA_HOME, then that of each folder of XDG_DATA_DIRS.
desktop_apps_folders() {
  local dir
  local -a dirs
  IFS=: read -r -a dirs <<< "$data_dirs"
  for dir in "$data_home" "${dirs[@]}"; do
    [ -n "$dir" ] && printf '%s\n' "$dir/applications"
  done
  return 0
}

# The desktop entry NAME that desktops find: the first one in those folders.
found_entry() {
  local dir
  while IFS= read -r dir; do
    if [ -f "$dir/$1" ]; then
      printf '%s\n' "$dir/$1"
      return 0
    fi
  done < <(desktop_apps_folders)
  return 0
}

# Whether desktops look in this install's applications folder.
apps_looked_in() {
  local dir
  while IFS= read -r dir; do
    [ "$dir" -ef "$apps" ] && return 0
  done < <(desktop_apps_folders)
  return 1
}

refresh_desktop_database() {
  if command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database "$apps" || true
  fi
}

if [ "$uninstall" -eq 1 ]; then
  if [ ! -f "$record" ]; then
    echo "install.sh: nothing installed in $prefix" >&2
    exit 1
  fi
  made=()
  while IFS= read -r f || [ -n "$f" ]; do
    case $f in
      '') continue ;;
      */) made+=("$f"); continue ;;
    esac
    if users_file "${f%%$'\t'*}"; then
      # A shipped file the user has not changed goes; any other stays.
      sum=${f#*$'\t'}
      f=${f%%$'\t'*}
      if [ "$sum" != "$f" ] && [ -f "$f" ] && [ "$(sha256sum < "$f" | cut -d' ' -f1)" = "$sum" ]; then
        rm -f -- "$f"
      fi
      continue
    fi
    rm -f -- "$f"
  done < "$record"
  rm -f -- "$record"
  # The desktop database goes with the install that made it; one that other
  # entries use is brought up to date.
  if [ -d "$apps" ] && { [ -e "$apps/mimeinfo.cache" ] || compgen -G "$apps/*.desktop" >/dev/null; }; then
    refresh_desktop_database
  fi
  # The folders the install made, deepest first, when nothing else is in them.
  if [ ${#made[@]} -gt 0 ]; then
    while IFS= read -r d; do
      rmdir -- "$d" 2>/dev/null || true
    done < <(printf '%s\n' "${made[@]}" | LC_ALL=C sort -r)
  fi
  # Unless another install's handler is still there, mailto links go back to
  # whatever the desktop picks without a default.
  if [ -z "$(found_entry quillstart.desktop)" ] && [ -f "$mimeapps" ]; then
    sed -i '/^x-scheme-handler\/mailto=quillstart\.desktop;\{0,1\}[[:space:]]*$/d' "$mimeapps"
  fi
  echo "Quillmate removed from $prefix."
  if [ -d "$progdir" ]; then
    echo "Kept: your address books, saved messages and templates in $progdir"
  fi
  echo "Kept: the browser data (the mail services' cookies, history and site data) in $browser_data/,"
  echo "      its cache in $browser_cache/, and the settings in ${XDG_CONFIG_HOME:-$HOME/.config}/quillcfg.ini."
  echo "      Delete the browser data and its cache to forget the sign-ins."
  exit 0
fi

if [ -z "$build" ]; then
  build=${BUILD_DIR:-$here/build}
  bash "$here/scripts/build.sh"
fi
build=$(cd "$build" && pwd)

# The install steps run into a staging folder first; then its files are
# copied into the prefix, each one recorded before it is copied, so that a
# failed install leaves a record that --uninstall removes.
stage=$(mktemp -d "${TMPDIR:-/tmp}/quillmate-install.XXXXXX")
copying=0
old_record=()
if [ -f "$record" ]; then
  mapfile -t old_record < "$record"
fi

save_record() {
  [ -s "$stage/record" ] || return 0
  if [ -d "$progdir" ]; then
    { if [ ${#old_record[@]} -gt 0 ]; then printf '%s\n' "${old_record[@]}"; fi; cat "$stage/record"; } |
      grep -v '^$' | LC_ALL=C sort -u > "$record.tmp" && mv -- "$record.tmp" "$record" && return 0
    echo "install.sh: could not write $record; what the install put down:" >&2
    cat "$stage/record" >&2
    return 1
  fi
  # The program folder could not be made: nothing was copied, and the
  # folders made on the way there are empty.
  LC_ALL=C sort -r "$stage/record" | while IFS= read -r d; do rmdir -- "$d" 2>/dev/null || true; done
}

on_exit() {
  local rc=$?
  trap - EXIT
  save_record || rc=1
  rm -rf -- "$stage"
  if [ "$rc" -ne 0 ] && [ "$copying" -eq 1 ] && [ -f "$record" ]; then
    echo "install.sh: the install stopped; what it put down is recorded in $record," >&2
    echo "  and removed by: scripts/install.sh --uninstall --prefix $prefix" >&2
  fi
  exit "$rc"
}
trap on_exit EXIT
trap 'exit 130' INT TERM HUP

# Makes a folder and its missing parents, recording each one made.
make_dir() {
  local d=$1
  local -a missing=()
  while [ ! -e "$d" ] && [ ! -L "$d" ]; do
    missing=("$d" "${missing[@]}")
    d=$(dirname -- "$d")
  done
  for d in "${missing[@]}"; do
    printf '%s/\n' "$d" >> "$stage/record"
    mkdir -- "$d"
  done
}

was_installed() {
  local f
  for f in "${old_record[@]}"; do
    [ "${f%%$'\t'*}" = "$1" ] && return 0
  done
  return 1
}

if ! DESTDIR="$stage/root" cmake -DQM_BUILD_DIR="$build" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -P "$here/scripts/installsteps.cmake" > "$stage/steps.log" 2>&1; then
  cat "$stage/steps.log" >&2
  echo "install.sh: the install steps of $build failed; nothing was installed" >&2
  exit 1
fi

copying=1
make_dir "${progdir%/}"
while IFS= read -r line; do
  kind=${line%% *}
  rel=${line#* }
  src="$stage/root$prefix/$rel"
  dest="$prefix/$rel"
  if [ "$kind" = d ]; then
    make_dir "$dest"
    continue
  fi
  entry=$dest
  if users_file "$dest"; then
    if [ -e "$dest" ]; then
      echo "Kept: $dest"
      continue
    fi
    if was_installed "$dest"; then
      echo "Not put back (removed since it was installed): $dest"
      continue
    fi
    entry="$dest"$'\t'"$(sha256sum < "$src" | cut -d' ' -f1)"
  fi
  printf '%s\n' "$entry" >> "$stage/record"
  echo "Installing: $dest"
  cp -P --preserve=mode,timestamps --remove-destination -- "$src" "$dest"
done < <(cd "$stage/root$prefix" && find . -mindepth 1 -printf '%y %P\n' | LC_ALL=C sort -k2)

# The desktop database of the applications folder, when the install makes it.
if [ ! -e "$apps/mimeinfo.cache" ] && command -v update-desktop-database >/dev/null 2>&1; then
  printf '%s\n' "$apps/mimeinfo.cache" >> "$stage/record"
fi
refresh_desktop_database
save_record
: > "$stage/record"

# The mailto handler is registered only where desktops find its entry.
found=1
if ! apps_looked_in; then
  found=0
  {
    echo "install.sh: warning: the desktop entries are in $apps, where no desktop looks."
    echo "  Desktops look in the applications folder of XDG_DATA_HOME ($data_home)"
    echo "  and of each folder in XDG_DATA_DIRS ($data_dirs)."
    echo "  Quillmate is not in the desktop's menu, and mailto links are not handed to it"
    echo "  (no handler registered). Install with a prefix whose share folder is one of those,"
    echo "  or add $prefix/share to XDG_DATA_DIRS and install again."
  } >&2
else
  for e in "${entries[@]}"; do
    first=$(found_entry "$e")
    if [ -n "$first" ] && ! [ "$first" -ef "$apps/$e" ]; then
      found=0
      echo "install.sh: warning: desktops find $first before $apps/$e" >&2
    fi
  done
  if [ "$found" -eq 0 ]; then
    echo "  This install is not the one in the desktop's menu, and no mailto handler was registered." >&2
  fi
fi
if [ "$found" -eq 1 ]; then
  if command -v xdg-mime >/dev/null 2>&1; then
    xdg-mime default quillstart.desktop x-scheme-handler/mailto
  else
    echo "install.sh: xdg-mime is missing; mailto links are not handed to Quillmate" >&2
  fi
fi

. "$here/scripts/maindir.sh"
qm_write_main_dir "$progdir"
ini="${XDG_CONFIG_HOME:-$HOME/.config}/quillcfg.ini"
current=$(grep -i -m1 '^[[:space:]]*main dir[[:space:]]*=' "$ini" | sed 's/^[^=]*=[[:space:]]*//; s/\r$//')
if [ "$current" != "$progdir" ]; then
  echo "install.sh: note: main dir in $ini stays $current (the launcher starts the main program there)" >&2
fi
if [ "$found" -eq 1 ]; then
  echo "Quillmate installed in $progdir; start it from the desktop's menu or with $prefix/bin/quillmate"
else
  echo "Quillmate installed in $progdir; start it with $prefix/bin/quillmate"
fi
