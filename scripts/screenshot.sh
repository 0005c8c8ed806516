#!/usr/bin/env bash
# usage: sudo scripts/screenshot.sh [OUTPUT]
#
# Photographs the real main window over the simulated segment for the
# documentation (default: docs/screenshot.png). Four devices keep answering,
# one falls silent a little before the picture (its row turns late, blue) and
# two earlier (missing, red). The window runs on Qt's offscreen platform, so
# no display is needed; zorv17mac-shot (a tool of the tests) drives it.
# The programs are taken from $ZORV_BIN (default: build/bin of this checkout).
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
BIN=${ZORV_BIN:-$ROOT/build/bin}
OUT=${1:-$ROOT/docs/screenshot.png}
NS=zorv-sim
HOST_IF=zorv0
SIM_IF=zorv1

die() { echo "screenshot: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || die "needs root for the simulated segment"
for f in zorv17mac-shot zorv17-sim zorv17-discover libzorvpacket.so; do
    [ -e "$BIN/$f" ] || die "no $BIN/$f: build first, or set ZORV_BIN"
done
ip link show "$HOST_IF" >/dev/null 2>&1 && die "$HOST_IF exists already (scripts/sim-segment.sh down first)"

WORK=$(mktemp -d)
PIDS=()
cleanup() {
    local pid
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    ZORV_BIN=$BIN "$HERE/sim-segment.sh" down >/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
ZORV_BIN=$BIN "$HERE/sim-segment.sh" up 4

ADAPTER=$("$BIN/zorv17-discover" -l | awk -F'\t' -v name="$HOST_IF" '$1 == name { print $2; exit }')
[ -n "$ADAPTER" ] || die "$HOST_IF is not listed as an adapter"
# A period of 200 ms: a row is late after 3 ageing ticks and missing after 6.
# The placement the window restores makes room for every column and row.
printf '[ZORV]\nAdapter=%s\nPooling=200\n[MAIN]\nShowCmd=1\nPixPerInch=96\nPosNorm=40,40,764,370\n' \
    "$ADAPTER" >"$WORK/zorv17mac.ini"

# Devices that stop answering after 2 and 3 seconds.
ip netns exec "$NS" "$BIN/zorv17-sim" -i "$SIM_IF" -n 2 --mac 02:5a:4f:52:57:00 --ip 10.17.1.1 \
    --version "SIM 0.9" --duration 2 >/dev/null 2>&1 &
PIDS+=($!)
ip netns exec "$NS" "$BIN/zorv17-sim" -i "$SIM_IF" -n 1 --mac 02:5a:4f:52:58:00 --ip 10.17.2.1 \
    --version "SIM 0.8" --duration 3 >/dev/null 2>&1 &
PIDS+=($!)

mkdir -p "$(dirname "$OUT")"
# "Проверка" at 0.1, 1.0, 2.2 and 3.2 s; the picture at 3.5 s.
QT_QPA_PLATFORM=offscreen "$BIN/zorv17mac-shot" "$WORK/zorv17mac.ini" "$OUT" 3500 100 1000 2200 3200
echo "screenshot: $OUT"
