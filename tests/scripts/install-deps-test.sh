#!/bin/sh
# Runs scripts/install-deps.sh with stand-ins for apt-get, dpkg-query, sudo
# and id first on PATH and its policy file in a temporary folder: with and
# without a policy file of the machine's own, with a working and a failing
# apt-get, and with nothing to install.
# Usage: install-deps-test.sh <path of install-deps.sh>
set -u
script=$1
work=$(mktemp -d)
failures=0
trap 'status=$?; rm -rf "$work"; exit $status' EXIT
fail() { echo "FAIL [$case]: $*"; failures=$((failures + 1)); }

bin=$work/bin
mkdir "$bin"
# The stand-ins write what they were asked into $STUB_LOG.
cat >"$bin/dpkg-query" <<'STUB'
#!/bin/sh
[ "$STUB_INSTALLED" = yes ] && printf 'install ok installed'
exit 0
STUB
cat >"$bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*" >>"$STUB_LOG"
if [ "$1" = install ]; then
    # What the packages' maintainer scripts would see of the policy.
    if [ -x "$MELVORN_POLICY_RC_D" ]; then
        "$MELVORN_POLICY_RC_D"
        echo "policy says $?" >>"$STUB_LOG"
    else
        echo "no policy" >>"$STUB_LOG"
    fi
    exit "$STUB_APT_STATUS"
fi
exit 0
STUB
cat >"$bin/sudo" <<'STUB'
#!/bin/sh
echo "sudo $1" >>"$STUB_LOG"
exec "$@"
STUB
# Not root, so that the script goes through sudo.
cat >"$bin/id" <<'STUB'
#!/bin/sh
echo 1000
STUB
chmod +x "$bin"/*

# What a run that had packages to install must have done.
check_install() {
    grep -qx 'apt-get update -q' "$log" || fail "no apt-get update: $(cat "$log")"
    grep -q '^apt-get install -y -q --no-install-recommends .*firebird3.0-server ' "$log" ||
        fail "no apt-get install of the missing packages: $(cat "$log")"
    grep -qx 'policy says 101' "$log" || fail "services were not held back during the install: $(cat "$log")"
    [ "$(grep -c '^sudo env' "$log")" -eq 2 ] || fail "apt-get not run through sudo: $(cat "$log")"
}

# name|a policy file there before|status of apt-get install|all packages installed|expected status
while IFS='|' read -r case existing apt installed expected; do
    dir=$work/$case
    mkdir "$dir"
    policy=$dir/policy-rc.d
    log=$dir/log
    : >"$log"
    if [ "$existing" = yes ]; then
        printf '#!/bin/sh\n# kept by the machine\nexit 101\n' >"$policy"
        chmod 750 "$policy"
        touch -d '2020-01-02 03:04:05' "$policy"
        cp -p "$policy" "$dir/before"
    fi

    PATH="$bin:$PATH" MELVORN_POLICY_RC_D=$policy STUB_LOG=$log STUB_APT_STATUS=$apt STUB_INSTALLED=$installed \
        "$script" >"$dir/out" 2>&1
    status=$?

    [ "$status" -eq "$expected" ] || fail "exit status $status, expected $expected; output: $(cat "$dir/out")"
    if [ "$existing" = yes ]; then
        if ! cmp -s "$policy" "$dir/before" ||
            [ "$(stat -c '%a %Y' "$policy")" != "$(stat -c '%a %Y' "$dir/before")" ]; then
            fail "the existing policy file changed"
        fi
    elif [ -e "$policy" ]; then
        fail "the policy file the script made is still there"
    fi
    if [ "$installed" = yes ]; then
        [ -s "$log" ] && fail "ran commands with nothing to install: $(cat "$log")"
    else
        check_install
    fi
    echo "ran  [$case]"
done <<CASES
fresh-machine|no|0|no|0
existing-policy|yes|0|no|0
failing-apt-get|no|100|no|100
failing-apt-get-existing-policy|yes|100|no|100
nothing-missing|no|0|yes|0
CASES

if [ "$failures" -ne 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "all cases pass"
