#!/usr/bin/env bash
# scripts/deps.sh waits while another install holds the package manager's lock
# and says so, once; past its limit it fails with apt-get's own words. apt-get
# runs on a dpkg folder of its own, so nothing on the machine is touched.
#   deps_lock_test.sh SOURCE_DIR
set -euo pipefail
source "$1/scripts/deps.sh"
scratch=$(mktemp -d)
holder=
trap '[ -z "$holder" ] || kill "$holder" 2>/dev/null; rm -rf "$scratch"' EXIT
fail() {
    echo "deps_lock_test: $*" >&2
    exit 1
}
dpkg=$scratch/dpkg
mkdir "$dpkg"
: >"$dpkg/status"
check=(-o "Dir::State::status=$dpkg/status" check)
qel_apt_get "${check[@]}" >/dev/null 2>&1 || fail "apt-get check fails on an unlocked folder"

# Holds the lock as dpkg takes it (fcntl) for $1 seconds, from another process.
hold() {
    rm -f "$scratch/held"
    python3 -c 'import fcntl, sys, time
f = open(sys.argv[1], "w")
fcntl.lockf(f, fcntl.LOCK_EX)
open(sys.argv[2], "w").close()
time.sleep(float(sys.argv[3]))' "$dpkg/lock-frontend" "$scratch/held" "$1" &
    holder=$!
    while [ ! -e "$scratch/held" ]; do sleep 0.05; done
}

hold 3
start=$SECONDS
err=$(qel_apt_get "${check[@]}" 2>&1 >/dev/null) || fail "gave up within 5 minutes: $err"
wait "$holder"
[ $((SECONDS - start)) -ge 2 ] || fail "did not wait for the lock"
[ "$(grep -c "waiting for another install to release the package manager's lock (at most 5 min)" \
    <<<"$err")" -eq 1 ] || fail "said while waiting: $err"

hold 30
code=0
err=$(QEL_LOCK_WAIT=2 qel_apt_get "${check[@]}" 2>&1 >/dev/null) || code=$?
[ $code -ne 0 ] || fail "went on while the lock was held"
grep -qF "Could not get lock $dpkg/lock-frontend" <<<"$err" || fail "past the limit said: $err"
echo "deps.sh waited for the lock and gave up past its limit"
