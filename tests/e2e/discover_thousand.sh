#!/usr/bin/env bash
# A thousand simulated devices answer one request: every one is listed, none
# twice, in the order they answered, and every reply is counted.
source "$(dirname "$0")/lib.sh"
make_pair
start_sim -n 1000

discover -i veth0 -f csv -t 2000
expect_status 0
[ "$(head -n 1 "$WORK/out")" = "mac,ip,version" ] || fail "no CSV header"
tail -n +2 "$WORK/out" | cut -d, -f1 >"$WORK/macs"
count=$(wc -l <"$WORK/macs")
unique=$(sort -u "$WORK/macs" | wc -l)
[ "$count" -eq 1000 ] || fail "$count devices listed, expected 1000"
[ "$unique" -eq 1000 ] || fail "$((count - unique)) devices listed twice"
[ "$(head -n 1 "$WORK/macs")" = "02:5a:4f:52:56:00" ] || fail "first device is $(head -n 1 "$WORK/macs")"
[ "$(tail -n 1 "$WORK/out")" = "02:5a:4f:52:59:e7,10.17.3.232,SIM 1.0" ] || fail "last row: $(tail -n 1 "$WORK/out")"
expect_last_err "Tx - 1, Rx - 1000"
grep -q ': 1000 replies sent$' "$WORK/sim.out" || fail "simulator: $(cat "$WORK/sim.out")"
echo "PASS"
