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
# Each line is written before what it names is made, so that whatever the
# install put down is in the record at any moment, even when it is killed.
record="${progdir}installed-files.txt"
# The record as it is rewritten without repeated lines, then moved over it.
record_new="$record.new"
# The user's mailto default that this install replaced: its line of
# mimeapps.list, empty when there was none. The uninstall puts it back.
mailto_before="${progdir}mailto-default-before.txt"
mailto_key=x-scheme-handler/mailto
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

# For tests: QM_INSTALL_STOP_AT=WHAT makes the install stop itself (SIGSTOP)
# right after WHAT ("stage", "made PATH", "registered"), to be killed there.
stop_point() {
  if [ "${QM_INSTALL_STOP_AT:-}" = "$1" ]; then
    kill -STOP $$
  fi
  return 0
}

# Staging folders are made in the program folder, or in the nearest folder
# above it that exists; each names the program folder it installs and the
# process of the install.
stage_pattern='.quillmate-install.??????'
stale_removed=0

# Removes the staging folders of this program folder that an install killed
# on the way left behind; one whose install still runs stays.
remove_stale_stages() {
  local d=${progdir%/} s pid
  while :; do
    for s in "$d"/$stage_pattern; do
      if [ ! -d "$s" ] || [ -L "$s" ]; then continue; fi
      if [ -f "$s/staging-of" ]; then
        [ "$(sed -n 1p -- "$s/staging-of")" = "$progdir" ] || continue
        pid=$(sed -n 2p -- "$s/staging-of")
        if [ -n "$pid" ] && [ "$pid" != $$ ] && kill -0 "$pid" 2>/dev/null; then
          continue
        fi
        rm -rf -- "$s"
        stale_removed=1
      elif rmdir -- "$s" 2>/dev/null; then
        stale_removed=1
      fi
    done
    if [ -z "$d" ]; then
      break
    fi
    d=$(dirname -- "$d")
    if [ "$d" = / ]; then
      d=
    fi
  done
}

# The value of the mailto line of mimeapps.list's [Default Applications],
# printed as the whole line; nothing when there is none.
mailto_line() {
  [ -f "$mimeapps" ] || return 0
  LC_ALL=C awk -v key="$mailto_key=" '
    /^\[/ { indef = ($0 ~ /^\[Default Applications\][[:space:]]*$/); next }
    indef && index($0, key) == 1 { print; exit }' "$mimeapps"
}

is_our_mailto_line() {
  [[ $1 =~ ^x-scheme-handler/mailto=quillstart\.desktop\;?[[:space:]]*$ ]]
}

refresh_desktop_database() {
  if command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database "$apps" || true
  fi
}

if [ "$uninstall" -eq 1 ]; then
  remove_stale_stages
  if [ ! -f "$record" ]; then
    if [ "$stale_removed" -eq 1 ]; then
      echo "Removed what a stopped install had staged for $progdir; nothing else was installed in $prefix."
      exit 0
    fi
    echo "install.sh: nothing installed in $prefix" >&2
    exit 1
  fi
  # Read before it goes with the other files the install put down.
  had_mailto_before=0
  previous_mailto=
  if [ -f "$mailto_before" ]; then
    had_mailto_before=1
    previous_mailto=$(head -n 1 -- "$mailto_before")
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
  rm -f -- "$record" "$record_new"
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
  # the default the install replaced, or to whatever the desktop picks
  # without one. A default the user has chosen since stays.
  if [ -z "$(found_entry quillstart.desktop)" ] && [ -f "$mimeapps" ]; then
    if [ "$had_mailto_before" -eq 1 ] && [ -n "$previous_mailto" ] && is_our_mailto_line "$(mailto_line)"; then
      PREVIOUS=$previous_mailto LC_ALL=C awk -v key="$mailto_key=" '
        /^\[/ { indef = ($0 ~ /^\[Default Applications\][[:space:]]*$/) }
        indef && !done && index($0, key) == 1 { print ENVIRON["PREVIOUS"]; done = 1; next }
        { print }' "$mimeapps" > "$mimeapps.tmp"
      cat -- "$mimeapps.tmp" > "$mimeapps"
      rm -f -- "$mimeapps.tmp"
    fi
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
# copied into the prefix, each one recorded before it is made, so that an
# install that stops at any point leaves a record that --uninstall removes.
remove_stale_stages
old_record=()
if [ -f "$record" ]; then
  mapfile -t old_record < "$record"
fi
# The nearest folder on the way to the program folder that exists.
top=${progdir%/}
while [ ! -e "$top" ] && [ ! -L "$top" ]; do
  top=$(dirname -- "$top")
done
top=${top%/}
if ! stage=$(mktemp -d "${top:-/}/${stage_pattern//\?/X}" 2>/dev/null); then
  echo "install.sh: cannot make a folder in ${top:-/}; nothing was installed" >&2
  exit 1
fi
copying=0

on_exit() {
  local rc=$?
  trap - EXIT
  rm -rf -- "$stage"
  if [ "$rc" -ne 0 ] && [ "$copying" -eq 1 ] && [ -f "$record" ]; then
    echo "install.sh: the install stopped; what it put down is recorded in $record," >&2
    echo "  and removed by: scripts/install.sh --uninstall --prefix $prefix" >&2
  fi
  exit "$rc"
}
trap on_exit EXIT
trap 'exit 130' INT TERM HUP
printf '%s\n%s\n' "$progdir" $$ > "$stage/staging-of"
stop_point stage

# Records a file or folder (ending in "/") that is about to be made.
record_entry() {
  printf '%s\n' "$1" >> "$record"
}

# Makes a folder and its missing parents, recording each one before it is made.
make_dir() {
  local d=$1
  local -a missing=()
  while [ ! -e "$d" ] && [ ! -L "$d" ]; do
    missing=("$d" "${missing[@]}")
    d=$(dirname -- "$d")
  done
  for d in "${missing[@]}"; do
    record_entry "$d/"
    mkdir -- "$d"
    stop_point "made $d/"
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
if [ ! -d "$progdir" ]; then
  # The folders up to the program folder appear at once with the record that
  # names them: made in the staging folder, then moved into place.
  rest=${progdir#"$top"/}
  first=${rest%%/*}
  mkdir -p -- "$stage/chain/$rest"
  d=$top
  IFS=/ read -r -a parts <<< "${rest%/}"
  for p in "${parts[@]}"; do
    d="$d/$p"
    printf '%s/\n' "$d"
  done > "$stage/chain/${rest}installed-files.txt"
  mv -T -- "$stage/chain/$first" "$top/$first"
  stop_point "made $progdir"
fi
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
  record_entry "$entry"
  echo "Installing: $dest"
  cp -P --preserve=mode,timestamps --remove-destination -- "$src" "$dest"
  stop_point "made $dest"
done < <(cd "$stage/root$prefix" && find . -mindepth 1 -printf '%y %P\n' | LC_ALL=C sort -k2)

# The desktop database of the applications folder, when the install makes it.
if [ ! -e "$apps/mimeinfo.cache" ] && command -v update-desktop-database >/dev/null 2>&1; then
  record_entry "$apps/mimeinfo.cache"
fi
refresh_desktop_database
stop_point "made $apps/mimeinfo.cache"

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
    # The user's own default is kept for the uninstall; an install over an
    # earlier one keeps what that one kept.
    current_mailto=$(mailto_line)
    if ! is_our_mailto_line "$current_mailto" || [ ! -f "$mailto_before" ]; then
      record_entry "$mailto_before"
      if [ -n "$current_mailto" ] && ! is_our_mailto_line "$current_mailto"; then
        printf '%s\n' "$current_mailto" > "$mailto_before"
      else
        : > "$mailto_before"
      fi
    fi
    xdg-mime default quillstart.desktop "$mailto_key"
    stop_point registered
    # xdg-utils without a desktop environment take an Exec line's quotes as
    # part of the program's name.
    if grep -q '^Exec="' "$apps/quillstart.desktop"; then
      {
        echo "install.sh: note: the path $progdir needs quotes in the desktop entries' Exec lines."
        echo "  Without a desktop environment, xdg-open and xdg-email cannot start it;"
        echo "  gio open and the desktop's menu can."
      } >&2
    fi
  else
    echo "install.sh: xdg-mime is missing; mailto links are not handed to Quillmate" >&2
  fi
fi

. "$here/scripts/maindir.sh"
qm_write_main_dir "$progdir"
ini="${XDG_CONFIG_HOME:-$HOME/.config}/quillcfg.ini"
current=$(qm_main_dir "$ini" || true)
if [ "$current" != "$progdir" ]; then
  if [ -e "${current}quillmain" ]; then
    echo "install.sh: note: main dir in $ini stays $current (the launcher starts the main program there)" >&2
  else
    # A folder an earlier install left, without its program.
    qm_set_main_dir "$progdir"
    echo "install.sh: note: main dir in $ini named $current, which holds no quillmain; it now names $progdir" >&2
  fi
fi

# The record without repeated lines, for the next install.
if [ -f "$record" ]; then
  LC_ALL=C sort -u -- "$record" | grep -v '^$' > "$record_new" || true
  mv -- "$record_new" "$record"
fi
if [ "$found" -eq 1 ]; then
  echo "Quillmate installed in $progdir; start it from the desktop's menu or with $prefix/bin/quillmate"
else
  echo "Quillmate installed in $progdir; start it with $prefix/bin/quillmate"
fi
