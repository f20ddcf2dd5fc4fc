#!/usr/bin/env bash
# vekrun's bash completion, as bash calls it: the options, their values (also after "="), the
# project's .vek files and folders, and after "--" the project alone.
set -uo pipefail
source "$1"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
mkdir -p projects/old
touch mail.vek PHOTOS.VEK notes.txt projects/music.vek Vekador.ini

failed=0
# words... :: expected: completes the last word and compares the sorted answers.
check() {
    local words=() expected=()
    while [ "$1" != "::" ]; do words+=("$1"); shift; done
    shift
    expected=("$@")
    COMP_WORDS=("${words[@]}")
    COMP_CWORD=$((${#words[@]} - 1))
    COMPREPLY=()
    _vekrun
    local got want
    got="$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')"
    want="$(printf '%s\n' "${expected[@]}" | sort | tr '\n' ' ')"
    if [ "$got" != "$want" ]; then
        echo "FAILED: vekrun ${words[*]:1} <Tab>: [$got], expected [$want]"
        failed=1
    fi
}

check vekrun --no :: --no-log --no-trash --no-read-ahead
check vekrun --vo :: --volume
check vekrun --volume "" :: none normal extended
check vekrun --volume = e :: extended
check vekrun --answer "" :: yes no
check vekrun --read-ahead "" ::
check vekrun "" :: mail.vek PHOTOS.VEK projects
check vekrun --dry-run projects/ :: projects/music.vek projects/old
check vekrun --ini V :: Vekador.ini
check vekrun -- "" :: mail.vek PHOTOS.VEK projects
check vekrun -- -- :: 
[ "$failed" -eq 0 ] && echo "completion: every case as expected"
exit "$failed"
