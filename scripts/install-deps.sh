#!/bin/sh
# Installs the Debian packages the build, the tests and the demo need.
# Only what is missing is installed; sudo is used when not root.
# clang-14, libclang-rt-14-dev and llvm-14 (its symbolizer) are for make fuzz.
# cups-daemon, cups-client and cups (the socket backend) run the tests' private
# print server; qrencode, libjpeg-turbo-progs and poppler-utils are outside
# peers and checkers of the QR, JPEG and PDF output; LibreOffice converts exports.
# qt6-translations-l10n holds Qt's Italian texts (qtbase_it.qm) for its own
# buttons and dialogs.
set -eu

PACKAGES="
build-essential cmake ninja-build ccache pkg-config git
libgtest-dev libgmock-dev googletest libbenchmark-dev
qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev libgl-dev qt6-translations-l10n
libfbclient2 firebird-dev firebird3.0-server-core firebird3.0-server firebird3.0-utils
libzxing-dev libjpeg62-turbo-dev libxlsxwriter-dev pxlib-dev libcups2-dev
fonts-liberation xvfb
cups-daemon cups-client cups
qrencode libjpeg-turbo-progs poppler-utils
libreoffice-calc-nogui
clang-14 libclang-rt-14-dev llvm-14
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing="$missing $p"
    fi
done

[ -z "$missing" ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

echo "Installing:$missing"
# The Firebird server package must not start its system service here:
# the tests run their own private server on loopback. A policy file that is
# there already is left as it is; one made here goes when the script ends.
# MELVORN_POLICY_RC_D points elsewhere for the script's own test.
policy=${MELVORN_POLICY_RC_D:-/usr/sbin/policy-rc.d}
created_policy=0
# The script ends with the installation's status, whatever the clean-up does.
cleanup() {
    status=$?
    if [ "$created_policy" -eq 1 ] && ! $SUDO rm -f "$policy"; then
        echo "Could not remove $policy: no service will start until it is removed." >&2
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
if [ ! -e "$policy" ]; then
    created_policy=1
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
    $SUDO chmod +x "$policy"
fi

$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
