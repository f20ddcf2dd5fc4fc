#!/usr/bin/env bash
# The built man pages render without a warning, and the menu entry and the software centre's
# entry pass their validators (each check runs where its tool is installed, and says when not).
set -uo pipefail
BUILT="$1" SOURCE="$2"
failed=0
for page in vekrun Vekador; do
    if ! err="$(MANWIDTH=80 man --warnings -l "$BUILT/man/$page.1.gz" 2>&1 >/dev/null)" || [ -n "$err" ]; then
        echo "FAILED: man $page: $err"
        failed=1
    fi
done
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$SOURCE/vekador.desktop" || failed=1
else
    echo "desktop-file-validate is not installed: the menu entry is not validated"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$BUILT/io.github.vekador.Vekador.metainfo.xml" || failed=1
else
    echo "appstreamcli is not installed: the software centre's entry is not validated"
fi
exit "$failed"
