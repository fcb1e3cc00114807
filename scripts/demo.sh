#!/bin/sh
# Opens a feature window of the library on the demo database.
set -eu
build=$1
entry=$2
host="$build/tools/host/melvorn-host"
if [ ! -x "$host" ]; then
    echo "The host program is not built yet: the library builds, but there is nothing to open."
    exit 0
fi
exec "$host" --demo "$build/demo" --entry "$entry"
