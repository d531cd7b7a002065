#!/bin/sh
# Test double for Smart Update, placed at <fmw>/utils/bsu/bsu.sh of a temporary home.
#
# Files beside it:
#   inventory  one applied patch per line: <prod_dir> TAB <id> [TAB <bug number>]
#   calls      appended by every run: <working directory> TAB <arg1> TAB <arg2> ...
#   fail-on    optional; when it holds the operation (install, remove, view, or all) the run
#              prints an error and ends with status 1 without changing anything
#
# -install takes <download dir>/<id>.jar; a number on the jar's first line becomes the bug
# number that -view prints after the id, as real output does ("Patch ID:   2LZX (9322540)").
set -u
tab=$(printf '\t')
here=$(cd "$(dirname -- "$0")" && pwd -P) || exit 2
inventory="$here/inventory"
fmw=$(cd "$here/../.." && pwd -P)

{
  printf '%s' "$(pwd -P)"
  for arg in "$@"; do printf '\t%s' "$arg"; done
  printf '\n'
} >>"$here/calls"

fail() {
  echo "bsu.sh: $*" >&2
  exit 1
}

# bsu.sh finds its jars relative to the working directory.
[ "$(pwd -P)" = "$here" ] || fail "must be started from $here, not $(pwd -P)"

operation="" prod_dir="" patch="" download_dir=""
for arg in "$@"; do
  case "$arg" in
    -install | -remove | -view) operation=${arg#-} ;;
    -prod_dir=*) prod_dir=${arg#-prod_dir=} ;;
    -patchlist=*) patch=${arg#-patchlist=} ;;
    -patch_download_dir=*) download_dir=${arg#-patch_download_dir=} ;;
    -status=applied | -verbose) ;;
    *) fail "unknown argument $arg" ;;
  esac
done
[ -n "$operation" ] || fail "no operation given"
[ -n "$prod_dir" ] || fail "-prod_dir is required"

if [ -f "$here/fail-on" ]; then
  wanted=$(cat "$here/fail-on")
  if [ "$wanted" = "$operation" ] || [ "$wanted" = all ]; then
    fail "simulated failure of -$operation"
  fi
fi

touch "$inventory"

installed() {
  while IFS="$tab" read -r dir id bug; do
    if [ "$dir" = "$prod_dir" ] && [ "$id" = "$1" ]; then return 0; fi
  done <"$inventory"
  return 1
}

case "$operation" in
  view)
    cat <<HEADER
ProductName:       WebLogic Server
ProductVersion:    10.3 MP7
Components:        WebLogic Server/Core Application Server
BEAHome:           $fmw
ProductHome:       $prod_dir
PatchSystemDir:    $here
PatchDir:          $fmw/patch_wls1036
Profile:           Default
DownloadDir:       $here/cache_dir
JavaVendor:        Oracle
JavaVersion:       1.6.0_45
JavaHome:          $fmw/jdk
HEADER
    while IFS="$tab" read -r dir id bug; do
      [ "$dir" = "$prod_dir" ] || continue
      printf '\nPatch ID:          %s%s\n' "$id" "${bug:+ ($bug)}"
      printf 'PatchContainer:    %s.jar\n' "$id"
      printf 'Severity:          optional\nCategory:          General\n'
      printf 'Restart:           true\nDescription:       Simulated patch %s\n' "$id"
    done <"$inventory"
    ;;
  install)
    [ -n "$patch" ] || fail "-patchlist is required"
    [ -n "$download_dir" ] || fail "-patch_download_dir is required"
    [ -f "$download_dir/$patch.jar" ] || fail "patch $patch not found in $download_dir"
    installed "$patch" && fail "patch $patch is already installed in $prod_dir"
    bug=$(head -n 1 "$download_dir/$patch.jar" | tr -cd '0-9')
    printf '%s\t%s\t%s\n' "$prod_dir" "$patch" "$bug" >>"$inventory"
    echo "Checking for conflicts.."
    echo "No conflict(s) detected"
    echo "Installing Patch ID: $patch.."
    echo "Result: Success"
    ;;
  remove)
    [ -n "$patch" ] || fail "-patchlist is required"
    installed "$patch" || fail "patch $patch is not installed in $prod_dir"
    kept="$inventory.new"
    : >"$kept"
    while IFS="$tab" read -r dir id bug; do
      if [ "$dir" = "$prod_dir" ] && [ "$id" = "$patch" ]; then continue; fi
      printf '%s\t%s\t%s\n' "$dir" "$id" "$bug" >>"$kept"
    done <"$inventory"
    mv "$kept" "$inventory"
    echo "Removing Patch ID: $patch.."
    echo "Result: Success"
    ;;
esac
exit 0
