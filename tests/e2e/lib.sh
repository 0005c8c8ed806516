# Shared by the end-to-end scripts: sourced with the directory of the built
# programs as $1. Makes two network namespaces joined by a veth pair (veth0 in
# A, veth1 in B), removes them and every started process on exit.
set -euo pipefail

BIN=$(cd "$1" && pwd)
NAME=$(basename "$0" .sh)

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "needs root to create network namespaces and a veth pair"
command -v ip >/dev/null || skip "needs the ip program (iproute2)"
[ -x "$BIN/zorv17-discover" ] && [ -x "$BIN/zorv17-sim" ] || fail "programs not built in $BIN"

NS_A="zorv-e2e-$$-a"
NS_B="zorv-e2e-$$-b"
WORK=$(mktemp -d)
PIDS=()

# Waits up to $2 seconds for child process $1 to end; its exit status goes
# to EXIT_STATUS. False when it is still running.
wait_exit() {
    local i state
    for ((i = 0; i < $2 * 20; i++)); do
        state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null || true)
        if [ -z "$state" ] || [ "$state" = Z ]; then
            EXIT_STATUS=0
            wait "$1" 2>/dev/null || EXIT_STATUS=$?
            return 0
        fi
        sleep 0.05
    done
    return 1
}

cleanup() {
    local pid
    for pid in "${PIDS[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${PIDS[@]}"; do
        wait_exit "$pid" 5 || kill -KILL "$pid" 2>/dev/null || true
    done
    ip netns del "$NS_A" 2>/dev/null || true
    ip netns del "$NS_B" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

make_pair() {
    ip netns add "$NS_A"
    ip netns add "$NS_B"
    ip link add veth0 netns "$NS_A" type veth peer name veth1 netns "$NS_B"
    local ns
    for ns in "$NS_A" "$NS_B"; do
        # Without IPv6 the link carries only what the programs send.
        ip netns exec "$ns" sysctl -q -w net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1
        ip -n "$ns" link set lo up
    done
    ip -n "$NS_A" addr add 10.231.17.1/24 dev veth0
    ip -n "$NS_A" link set veth0 up
    ip -n "$NS_B" link set veth1 up
}

# Waits up to $3 seconds for a line matching $2 in file $1.
wait_for() {
    local i
    for ((i = 0; i < $3 * 10; i++)); do
        grep -q -- "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "no \"$2\" in $1 after $3 s: $(cat "$1" 2>/dev/null)"
}

# Starts the simulator in B with the given options; SIM_PID is its process.
start_sim() {
    ip netns exec "$NS_B" "$BIN/zorv17-sim" -i veth1 "$@" >"$WORK/sim.out" 2>&1 &
    SIM_PID=$!
    PIDS+=("$SIM_PID")
    wait_for "$WORK/sim.out" "simulating" 10
}

# Runs zorv17-discover in A, bounded in time; stdout to $WORK/out, stderr to
# $WORK/err, exit status in STATUS.
discover() {
    STATUS=0
    timeout 60 ip netns exec "$NS_A" "$BIN/zorv17-discover" "$@" >"$WORK/out" 2>"$WORK/err" || STATUS=$?
}

expect_status() {
    [ "$STATUS" -eq "$1" ] || fail "exit status $STATUS, expected $1; stderr: $(cat "$WORK/err")"
}

expect_last_err() {
    local last
    last=$(tail -n 1 "$WORK/err")
    [ "$last" = "$1" ] || fail "last line on stderr is \"$last\", expected \"$1\""
}
