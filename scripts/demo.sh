#!/usr/bin/env bash
# usage: sudo scripts/demo.sh [DEVICES]
#
# Shows the tool at work without ZORV-17 hardware: brings up the simulated
# segment (scripts/sim-segment.sh, DEVICES simulated devices, default 5) behind
# the interface zorv0, grants the built window CAP_NET_RAW, names zorv0 as its
# adapter in its INI file and starts it as the user who ran sudo. Press
# "Проверка" (or "Автопроверка") and the simulated devices appear. Closing the
# window takes the segment down again if this script brought it up.
#
# The window needs the caller's display (DISPLAY or WAYLAND_DISPLAY, which sudo
# keeps); a QT_QPA_PLATFORM given by the caller is passed on as it is.
# The programs are taken from $ZORV_BIN (default: build/bin of this checkout).
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${ZORV_BIN:-$(cd "$HERE/.." && pwd)/build/bin}
HOST_IF=zorv0
DEVICES=${1:-5}

die() { echo "demo: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || die "needs root for the simulated segment and the capability: sudo $0 $*"
[[ "$DEVICES" =~ ^[0-9]+$ ]] && [ "$DEVICES" -ge 1 ] || die "usage: sudo $0 [DEVICES]"
for f in zorv17mac zorv17-sim zorv17-discover libzorvpacket.so; do
    [ -e "$BIN/$f" ] || die "no $BIN/$f: build first (cmake -S . -B build -G Ninja && cmake --build build), or set ZORV_BIN"
done
command -v setcap >/dev/null || die "setcap is missing: run scripts/install-deps.sh"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
    die "no display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset)"
fi

# The window runs as the user who asked for it, never as root.
RUN_USER=${SUDO_USER:-root}
RUN_HOME=$(getent passwd "$RUN_USER" | cut -d: -f6)
[ -n "$RUN_HOME" ] || die "cannot find the home directory of $RUN_USER"

STARTED=0
if ! ip link show "$HOST_IF" >/dev/null 2>&1; then
    ZORV_BIN=$BIN "$HERE/sim-segment.sh" up "$DEVICES"
    STARTED=1
fi
cleanup() {
    if [ "$STARTED" -eq 1 ]; then
        ZORV_BIN=$BIN "$HERE/sim-segment.sh" down
    fi
}
trap cleanup EXIT

setcap cap_net_raw+ep "$BIN/zorv17mac"

# The adapter is stored by the description the program lists it under.
ADAPTER=$("$BIN/zorv17-discover" -l | awk -F'\t' -v name="$HOST_IF" '$1 == name { print $2; exit }')
[ -n "$ADAPTER" ] || die "$HOST_IF is not listed as an adapter"

# The program keeps its settings beside itself when it may write there, else
# in the user's configuration directory.
if runuser -u "$RUN_USER" -- test -w "$BIN"; then
    INI=$BIN/zorv17mac.ini
else
    INI=$RUN_HOME/.config/zorv17/zorv17mac.ini
    runuser -u "$RUN_USER" -- mkdir -p "$(dirname "$INI")"
fi

# Sets Adapter in section [ZORV] and keeps every other line of the file.
set_adapter() {
    local ini=$1 value=$2 tmp
    tmp=$(runuser -u "$RUN_USER" -- mktemp "$ini.XXXXXX")
    if [ -f "$ini" ]; then cat "$ini"; fi | awk -v value="$value" '
        function put() { print "Adapter=" value; done = 1 }
        /^[ \t]*\[/ {
            if (inzorv && !done) put()
            inzorv = (tolower($0) ~ /^[ \t]*\[zorv\][ \t]*$/)
            if (inzorv) seen = 1
            print; next
        }
        inzorv && tolower($0) ~ /^[ \t]*adapter[ \t]*=/ { if (!done) put(); next }
        { print }
        END {
            if (inzorv && !done) put()
            if (!seen) { print "[ZORV]"; put() }
        }' >"$tmp"
    mv -f "$tmp" "$ini"
}
set_adapter "$INI" "$ADAPTER"
echo "demo: $INI names the adapter \"$ADAPTER\""

ENV_ARGS=(HOME="$RUN_HOME" LANG="${LANG:-C.UTF-8}")
for v in DISPLAY XAUTHORITY WAYLAND_DISPLAY XDG_RUNTIME_DIR XDG_SESSION_TYPE QT_QPA_PLATFORM; do
    if [ -n "${!v:-}" ]; then ENV_ARGS+=("$v=${!v}"); fi
done
if [ -z "${QT_QPA_PLATFORM:-}" ]; then
    # Without Qt's Wayland plugin the window goes through XWayland.
    ENV_ARGS+=(QT_QPA_PLATFORM="wayland;xcb")
fi

echo "demo: starting the window as $RUN_USER; press \"Проверка\" to find the $DEVICES simulated devices"
runuser -u "$RUN_USER" -- env "${ENV_ARGS[@]}" "$BIN/zorv17mac"
