#!/usr/bin/env bash
# --watch reports a device when it appears and reports it dropped 31 ageing
# ticks of 300 ms (9.3 s) after its last answer, once the simulator stopped.
source "$(dirname "$0")/lib.sh"
make_pair
start_sim -n 1

timeout 40 ip netns exec "$NS_A" "$BIN/zorv17-discover" -i veth0 -w -f json --interval 300 \
    >"$WORK/events" 2>"$WORK/err" &
WATCH_PID=$!
PIDS+=("$WATCH_PID")
wait_for "$WORK/events" '"event": "added"' 10
sleep 1

stopped=$(date +%s.%N)
kill -TERM "$SIM_PID"
wait_exit "$SIM_PID" 5 || fail "simulator did not end on SIGTERM"
[ "$EXIT_STATUS" -eq 0 ] || fail "simulator ended with status $EXIT_STATUS on SIGTERM"
dropped=
for ((i = 0; i < 300; i++)); do
    if grep -q '"event": "dropped"' "$WORK/events"; then
        dropped=$(date +%s.%N)
        break
    fi
    sleep 0.05
done
[ -n "$dropped" ] || fail "no dropped event 15 s after the simulator stopped: $(cat "$WORK/events")"

# The last answer came at most one request interval before the stop; the
# event is seen within one poll of its arrival.
after=$(awk "BEGIN { printf \"%.2f\", $dropped - $stopped }")
echo "dropped ${after} s after the simulator stopped"
awk "BEGIN { exit !($after >= 8.6 && $after <= 10.5) }" || fail "dropped after $after s, expected about 9.3 s"

grep -q '^{"event": "added", "mac": "02:5a:4f:52:56:00", "ip": "10.17.0.1", "hasIp": true, "version": "SIM 1.0"}$' \
    "$WORK/events" || fail "added event: $(cat "$WORK/events")"
grep -q '^{"event": "dropped", "mac": "02:5a:4f:52:56:00", ' "$WORK/events" || fail "dropped event: $(cat "$WORK/events")"
[ "$(grep -c '"event": "added"' "$WORK/events")" -eq 1 ] || fail "device added more than once"

# SIGINT ends watching cleanly, with the counters last.
kill -INT "$WATCH_PID"
wait_exit "$WATCH_PID" 5 || fail "zorv17-discover did not end on SIGINT"
STATUS=$EXIT_STATUS
expect_status 0
tail -n 1 "$WORK/err" | grep -q '^Tx - [0-9]*, Rx - [0-9]*$' || fail "no counters on stderr: $(cat "$WORK/err")"
echo "PASS"
