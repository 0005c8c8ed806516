#!/usr/bin/env bash
# One simulated device is found with the right MAC, IP and version, in JSON,
# and one request and one reply are counted.
source "$(dirname "$0")/lib.sh"
make_pair
start_sim -n 1 --mac 00:50:c2:11:22:33 --ip 192.168.1.20 --version V1.2

discover -i veth0 -f json
expect_status 0
expected='  {"mac": "00:50:c2:11:22:33", "ip": "192.168.1.20", "hasIp": true, "version": "V1.2"}'
[ "$(sed -n 2p "$WORK/out")" = "$expected" ] || fail "unexpected output: $(cat "$WORK/out")"
[ "$(grep -c '"mac"' "$WORK/out")" -eq 1 ] || fail "not exactly one device: $(cat "$WORK/out")"
expect_last_err "Tx - 1, Rx - 1"

# The table names the same device in its text forms.
discover -i veth0
expect_status 0
grep -q '^00 50 C2 11 22 33  192.168.1.20     V1.2$' "$WORK/out" || fail "table: $(cat "$WORK/out")"
echo "PASS"
