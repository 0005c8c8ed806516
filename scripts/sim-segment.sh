#!/usr/bin/env bash
# usage: sudo scripts/sim-segment.sh up [DEVICES] | down | status
#
# A simulated ZORV-17 segment for trying the tools without hardware. "up"
# makes the network namespace zorv-sim joined to this namespace by a veth
# pair, zorv1 inside and zorv0 here, and runs zorv17-sim on zorv1 with
# DEVICES simulated devices (default 5). Then, in this namespace:
#
#   build/bin/zorv17-discover -i zorv0        (or pick zorv0 in the window)
#
# "down" stops the simulator and removes the namespace and both veth ends.
# The programs are taken from $ZORV_BIN (default: build/bin of this checkout).
set -euo pipefail

NS=zorv-sim
HOST_IF=zorv0
SIM_IF=zorv1
BIN=${ZORV_BIN:-$(cd "$(dirname "$0")/.." && pwd)/build/bin}
RUN_DIR=/run/zorv-sim
PID_FILE=$RUN_DIR/sim.pid
LOG_FILE=$RUN_DIR/sim.log

usage() { echo "usage: $0 up [DEVICES] | down | status" >&2; exit 2; }
die() { echo "sim-segment: $*" >&2; exit 1; }

sim_running() {
    [ -f "$PID_FILE" ] || return 1
    local pid
    pid=$(cat "$PID_FILE")
    # Only the simulator this script started, never a reused process number.
    [ -r "/proc/$pid/cmdline" ] && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q "zorv17-sim -i $SIM_IF"
}

up() {
    local devices=${1:-5}
    [[ "$devices" =~ ^[0-9]+$ ]] && [ "$devices" -ge 1 ] || usage
    [ -x "$BIN/zorv17-sim" ] || die "no $BIN/zorv17-sim: build first, or set ZORV_BIN"
    ip netns list | grep -qw "$NS" && die "segment is up already (run: $0 down)"
    ip link show "$HOST_IF" >/dev/null 2>&1 && die "an interface $HOST_IF exists already"

    ip netns add "$NS"
    trap 'ip netns del "$NS" 2>/dev/null || true' ERR
    ip link add "$HOST_IF" type veth peer name "$SIM_IF" netns "$NS"
    # Without IPv6 the segment carries only discovery frames.
    sysctl -q -w "net.ipv6.conf.$HOST_IF.disable_ipv6=1" || true
    ip netns exec "$NS" sysctl -q -w net.ipv6.conf.all.disable_ipv6=1 || true
    ip -n "$NS" link set lo up
    ip -n "$NS" link set "$SIM_IF" up
    ip link set "$HOST_IF" up

    mkdir -p "$RUN_DIR"
    ip netns exec "$NS" "$BIN/zorv17-sim" -i "$SIM_IF" -n "$devices" </dev/null >"$LOG_FILE" 2>&1 &
    echo $! >"$PID_FILE"
    local i
    for ((i = 0; i < 50; i++)); do
        grep -q simulating "$LOG_FILE" 2>/dev/null && break
        sim_running || die "zorv17-sim did not start: $(cat "$LOG_FILE")"
        sleep 0.1
    done
    trap - ERR
    echo "segment up: $devices simulated device(s) behind $HOST_IF; try: $BIN/zorv17-discover -i $HOST_IF"
}

down() {
    if sim_running; then
        local pid i
        pid=$(cat "$PID_FILE")
        kill -TERM "$pid"
        for ((i = 0; i < 50; i++)); do
            [ -d "/proc/$pid" ] || break
            sleep 0.1
        done
    fi
    rm -f "$PID_FILE"
    # Removing the namespace removes zorv1 and with it its peer zorv0.
    ip netns del "$NS" 2>/dev/null || true
    ip link del "$HOST_IF" 2>/dev/null || true
    echo "segment down"
}

status() {
    if sim_running; then
        echo "segment up: zorv17-sim pid $(cat "$PID_FILE"), log $LOG_FILE"
        tail -n 3 "$LOG_FILE"
    else
        echo "segment down"
        return 3
    fi
}

[ "$(id -u)" -eq 0 ] || die "needs root (network namespaces)"
case "${1:-}" in
    up) shift; up "$@" ;;
    down) down ;;
    status) status ;;
    *) usage ;;
esac
