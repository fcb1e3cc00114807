#!/bin/sh
# Opens a feature window of the library on the demo environment under
# <build>/demo, which the host prepares on its first run (users database,
# company parameters, main database with the data of a small company).
# Without a display the host runs offscreen, saves a PNG of each window it
# opened under <build>/demo/screenshots and exits.
# Usage: scripts/demo.sh <build folder> [entry point]   (make demo ENTRY=ShowZemListaFormX)
set -eu
build=$1
entry=${2:-ShowPresenzeControlFormX}
host="$build/tools/host/melvorn-host"
if [ ! -x "$host" ]; then
    echo "$host is missing: build first (make build)." >&2
    exit 1
fi
exec "$host" --demo "$build/demo" --entry "$entry"
