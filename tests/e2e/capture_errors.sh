#!/usr/bin/env bash
# Failures to capture end with exit status 1 and say why; a missing
# permission also says how to grant it. Usage errors end with 2.
source "$(dirname "$0")/lib.sh"
make_pair

discover -i nosuch0
expect_status 1
grep -q 'no adapter is named or described "nosuch0"' "$WORK/err" || fail "wrong name: $(cat "$WORK/err")"

STATUS=0
timeout 20 ip netns exec "$NS_B" "$BIN/zorv17-sim" -i nosuch1 >"$WORK/out" 2>"$WORK/err" || STATUS=$?
expect_status 1

# Without CAP_NET_RAW the adapter cannot be opened.
if command -v capsh >/dev/null; then
    STATUS=0
    timeout 20 ip netns exec "$NS_A" capsh --drop=cap_net_raw -- -c "exec '$BIN/zorv17-discover' -i veth0" \
        >"$WORK/out" 2>"$WORK/err" || STATUS=$?
    expect_status 1
    [ -n "$(head -n 1 "$WORK/err")" ] || fail "no error text"
    grep -q "setcap cap_net_raw+ep $BIN/zorv17-discover" "$WORK/err" || fail "no permission hint: $(cat "$WORK/err")"
    ! grep -q '^Tx - ' "$WORK/err" || fail "counters printed although discovery never ran"
else
    echo "capsh (libcap2-bin) missing: permission case not run"
fi

# Without the packet driver beside it (and none installed) nothing can be listed.
mkdir "$WORK/alone"
cp "$BIN/zorv17-discover" "$WORK/alone/"
STATUS=0
"$WORK/alone/zorv17-discover" -i veth0 >"$WORK/out" 2>"$WORK/err" || STATUS=$?
if ! ls /usr/lib*/zorv17/libzorvpacket.so /usr/local/lib*/zorv17/libzorvpacket.so >/dev/null 2>&1; then
    expect_status 1
    grep -q '^Cannot load packet.dll$' "$WORK/err" || fail "missing driver: $(cat "$WORK/err")"
fi

discover --count 0
expect_status 2
discover -f yaml
expect_status 2
STATUS=0
"$BIN/zorv17-sim" >"$WORK/out" 2>"$WORK/err" || STATUS=$?
expect_status 2
echo "PASS"
