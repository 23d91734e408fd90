#!/usr/bin/env bash
# Runs the game program under the X server in a window, twice, with its own settings folder and
# installation folder:
#  1. with the stand-in game core, which asks for one reset: the program draws, restarts its whole
#     cycle (window, engines, core), draws again and ends by itself with status 0;
#  2. with a game core that does not exist: the program says so and ends instead of waiting.
# Usage: tumblix_smoke.sh <Tumblix program> <stand-in core module>
set -euo pipefail
program=$1
core=$2
if [ -z "${DISPLAY:-}" ]; then
  echo "tumblix_smoke: no DISPLAY: run under xvfb-run" >&2
  exit 1
fi

# The GL driver's buffers are released with the display connection at the end of each cycle,
# from driver modules that are unloaded by the time a leak check runs, so a sanitizer build
# could not tell them from ours: the program's own logic is leak-checked by tumblix_test_host.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" HOME="$scratch/home"
export OSTRANE_REGISTRY="$scratch/registry.ini"
install="$scratch/install"
mkdir -p "$XDG_CONFIG_HOME/Ostrane/Tumblix Demo" "$HOME" "$install"
printf '[HKLM\\SOFTWARE\\Ostrane\\Tumblix Demo]\nInstallPath=sz:%s\n' "$install" > "$OSTRANE_REGISTRY"
# A window, no stored mode: the program picks the screen's own mode and stores it.
printf '[Graphics]\nFullScreen=0\n' > "$XDG_CONFIG_HOME/Ostrane/Tumblix Demo/tumblix.ini"
log="$install/tumblixlog.txt"

fail() {
  echo "tumblix_smoke: $*" >&2
  [ -f "$log" ] && sed 's/^/  log: /' "$log" >&2
  exit 1
}

status=0
timeout 240 "$program" "InternalModule=$core" FixtureResets=1 loadaudiolib=0 \
  >"$scratch/out1.txt" 2>"$scratch/err1.txt" || status=$?
cat "$scratch/err1.txt" >&2
[ "$status" -eq 0 ] || fail "the program ended with status $status"
[ -f "$log" ] || fail "no log file in the installation folder"
# The log was started anew by the reset: one start-up in it, the second cycle's.
[ "$(grep -c 'Tumblix Demo' "$log")" -eq 1 ] || fail "the log does not hold exactly one start-up"
grep -q 'TX' "$log" || fail "the log has no main-console lines"
grep -q 'stand-in game core started, cycle 2' "$log" || fail "the reset did not start a second cycle"
grep -q "DisplayMode=" "$XDG_CONFIG_HOME/Ostrane/Tumblix Demo/tumblix.ini" \
  || fail "the chosen display mode was not stored"
if grep -q "could not be loaded" "$scratch/err1.txt"; then
  fail "the stand-in core was not loaded"
fi

status=0
timeout 240 "$program" "InternalModule=$scratch/no-such-core" loadaudiolib=0 \
  >"$scratch/out2.txt" 2>"$scratch/err2.txt" || status=$?
cat "$scratch/err2.txt" >&2
[ "$status" -eq 0 ] || fail "the program without a core ended with status $status"
grep -q "the game core could not be loaded" "$scratch/err2.txt" || fail "no message about the missing core"
grep -q "the game core could not be loaded" "$log" || fail "the missing core is not in the log"
echo "tumblix_smoke: both runs ended as expected"
