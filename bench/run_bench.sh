#!/usr/bin/env bash
# Times vekrun (with its read-ahead, and without it) against rsync's directory-only mirror and
# against the bare walker (bench/bare_walker.c: the fewest system calls a folder-only mirror
# needs, one folder at a time), side by side, in three cases: a first mirror into an empty
# destination, a run with nothing to do, and a run after about 5% of the source folders were
# removed with their files, renamed or added. Each case runs warm (the trees in the kernel's
# cache) and cold (caches dropped before every timed run: `sync; echo 3 >
# /proc/sys/vm/drop_caches`, which needs root; without it the cold cases are skipped). Then the
# editor's checks (Directory count and Selected size) cold, with and without the read-ahead.
# Prints medians, ratios to the bare walker and peak memory.
#
#   bench/run_bench.sh [--repeat N] [--top N] [--big-top N] [--no-small] [--no-big]
#                      [--million] [--no-window] [--settle SECONDS] [--work DIR] [--build DIR]
#
# --top 20 gives 20,220 folders (10 files each); --big-top 100 gives 101,100 folders (the
# memory check: every case warm, peak memory); --million adds 1,011,000 folders without files,
# warm, once each. Not part of the test suite.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build-bench"
WORK="${TMPDIR:-/tmp}/vek-bench"
REPEAT=5
SETTLE=1
TOP=20
BIG_TOP=100
BIG=1
MILLION=0
SMALL=1
WINDOW_COLUMN=1
while [ $# -gt 0 ]; do
    case "$1" in
        --repeat) REPEAT="$2"; shift 2 ;;
        --top) TOP="$2"; shift 2 ;;
        --big-top) BIG_TOP="$2"; shift 2 ;;
        --no-big) BIG=0; shift ;;
        --million) MILLION=1; shift ;;
        --no-small) SMALL=0; shift ;;
        --no-window) WINDOW_COLUMN=0; shift ;;
        --settle) SETTLE="$2"; shift 2 ;;
        --work) WORK="$2"; shift 2 ;;
        --build) BUILD="$2"; shift 2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done

# rsync (Debian's), GNU time, python3 and a C compiler are needed; install them when missing.
missing=()
command -v rsync >/dev/null || missing+=(rsync)
[ -x /usr/bin/time ] || missing+=(time)
command -v python3 >/dev/null || missing+=(python3)
command -v cc >/dev/null || missing+=(gcc)
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DVEKADOR_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$BUILD" -j "$(nproc)" --target vekrun vek_run_window_bench vek_checks_bench >/dev/null
VEKRUN="$BUILD/src/app/vekrun"
BARE="$BUILD/bare_walker"
cc -O2 -o "$BARE" "$ROOT/bench/bare_walker.c"
WINDOW="$BUILD/bench/vek_run_window_bench"
CHECKS="$BUILD/bench/vek_checks_bench"
export QT_QPA_PLATFORM=offscreen

rm -rf "$WORK"
mkdir -p "$WORK"
WORK="$(cd "$WORK" && pwd)"

COLD=1
if ! { sync && echo 3 > /proc/sys/vm/drop_caches; } 2>/dev/null; then
    COLD=0
    echo "cold cases skipped: dropping the kernel's caches is not allowed here (needs root)"
fi
drop_caches() { sync; echo 3 > /proc/sys/vm/drop_caches; }

# One timed command: wall time in microseconds into $T, peak memory in KiB into $M. Each starts
# after the file system has written back what earlier steps left; a cold one after the caches
# were dropped as well.
CACHE=warm
measure() {
    local t0 t1
    sync; sleep "$SETTLE"
    [ "$CACHE" = warm ] || drop_caches
    t0=$(date +%s%N)
    /usr/bin/time -f "%M" -o "$WORK/mem.txt" "$@" >/dev/null 2>"$WORK/err.txt" || {
        echo "command failed: $*" >&2; cat "$WORK/err.txt" >&2; exit 1; }
    t1=$(date +%s%N)
    T=$(( (t1 - t0) / 1000 ))
    M=$(tail -n 1 "$WORK/mem.txt")
}

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
maxof() { printf '%s\n' "$@" | sort -n | tail -n 1; }
mib() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }
secs() { awk -v u="$1" 'BEGIN {printf "%.3f", u / 1e6}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

# Settings for one run: S: holds "src", E: is the destination, the log goes to L:.
write_ini() { # file source-parent destination
    mkdir -p "$WORK/log"
    printf '[Drives]\r\nS=%s\r\nE=%s\r\nL=%s\r\n[Reporting]\r\nLog location=L:\r\n[Destination]\r\nAllowed drive=All\r\n' \
        "$2" "$3" "$WORK/log" > "$1"
}
printf 'vekproject=ok\r\ndestdrive=e:\r\ndestkind=HD\r\nitem1=S:\\src\r\n' > "$WORK/p.vek"

RSYNC_CLEAN=(rsync -a --delete -f'+ */' -f'-p *')

# The tools, each with its own destination: vekrun, vekrun without read-ahead, rsync, the bare
# walker, and (warm only) the run window.
TOOLS=(vekrun nora rsync bare window)
dest_of() { echo "$WORK/d_$1"; }
mirror_of() { # the tool's copy of the source folder
    case "$1" in vekrun|nora|window) echo "$(dest_of "$1")/VEKcopy_drive_S/src" ;; *) echo "$(dest_of "$1")/src" ;; esac
}
# Runs tool $1 from source tree $2 (a folder holding src/); timed when $3 is "timed".
run_tool() {
    local tool="$1" tree="$2" timed="$3" d
    d="$(dest_of "$tool")"
    mkdir -p "$d"
    local cmd=()
    case "$tool" in
        vekrun) write_ini "$WORK/$tool.ini" "$tree" "$d"; cmd=("$VEKRUN" --ini "$WORK/$tool.ini" "$WORK/p.vek") ;;
        nora) write_ini "$WORK/$tool.ini" "$tree" "$d"; cmd=("$VEKRUN" --no-read-ahead --ini "$WORK/$tool.ini" "$WORK/p.vek") ;;
        window) write_ini "$WORK/$tool.ini" "$tree" "$d"; cmd=("$WINDOW" "$WORK/$tool.ini" "$WORK/p.vek") ;;
        rsync) mkdir -p "$d/src"; cmd=("${RSYNC_CLEAN[@]}" "$tree/src/" "$d/src/") ;;
        bare) cmd=("$BARE" "$tree/src" "$d/src") ;;
    esac
    if [ "$timed" = timed ]; then
        measure "${cmd[@]}"
    else
        "${cmd[@]}" >/dev/null 2>&1
    fi
}

# One case for every tool: prepare (untimed), run (timed), REPEAT times; prints one line.
# prepare: empty | mirrorA. The timed run mirrors tree $3.
run_case() { # label prepare tree
    local label="$1" prepare="$2" tree="$3" tool
    declare -A times mems
    local tools=(vekrun nora rsync bare)
    [ "$CACHE" = cold ] || [ "$WINDOW_COLUMN" = 0 ] || tools+=(window)
    for _ in $(seq "$REPEAT"); do
        for tool in "${tools[@]}"; do
            if [ "$prepare" = empty ]; then
                rm -rf "$(dest_of "$tool")"
            else
                run_tool "$tool" "$A" untimed
            fi
            run_tool "$tool" "$tree" timed
            times[$tool]="${times[$tool]:-} $T"
            mems[$tool]="${mems[$tool]:-} $M"
        done
    done
    local b v
    b=$(median ${times[bare]})
    printf '%-26s' "$label $CACHE"
    for tool in "${tools[@]}"; do
        v=$(median ${times[$tool]})
        printf '  %s %7ss' "$tool" "$(secs "$v")"
        [ "$tool" = bare ] || printf ' (%sx)' "$(ratio "$v" "$b")"
    done
    printf '   peak MiB: vekrun %s nora %s rsync %s\n' "$(mib "$(maxof ${mems[vekrun]})")" \
        "$(mib "$(maxof ${mems[nora]})")" "$(mib "$(maxof ${mems[rsync]})")"
    LAST_VEKRUN_MEM=$(maxof ${mems[vekrun]})
}

check_mirrors() { # tree
    local want d
    want=$(cd "$1/src" && find . -type d | sort | md5sum)
    for t in vekrun nora rsync bare; do
        d="$(mirror_of "$t")"
        [ "$(cd "$d" && find . -type d | sort | md5sum)" = "$want" ] || { echo "MIRROR DIFFERS: $d" >&2; exit 1; }
    done
}

bench_size() { # top label [--no-files]
    local top="$1" label="$2" nofiles="${3:-}"
    A="$WORK/A$top"; B="$WORK/B$top"
    echo "generating $label tree ($top top folders)..."
    python3 "$ROOT/bench/make_tree.py" "$A/src" "$top" $nofiles
    cp -a "$A" "$B"
    python3 "$ROOT/bench/make_tree.py" "$B/src" "$top" --change
    echo "folders: $(find "$A/src" -type d | wc -l), files: $(find "$A/src" -type f | wc -l)"
    local modes=(warm)
    [ "$COLD" = 0 ] || [ -n "$nofiles" ] || [ "$label" != small ] || modes+=(cold)
    for CACHE in "${modes[@]}"; do
        run_case "$label first mirror" empty "$A"
        RESULT["$label.first.mem"]=$LAST_VEKRUN_MEM
        run_case "$label no change" mirrorA "$A"
        RESULT["$label.same.mem"]=$LAST_VEKRUN_MEM
        run_case "$label 5% changed" mirrorA "$B"
        RESULT["$label.change.mem"]=$LAST_VEKRUN_MEM
        check_mirrors "$B"
    done
    echo "mirrors agree with the changed source"
    CACHE=warm
}

# The editor's checks over the source tree, cold, with the read-ahead off and on.
bench_checks() {
    [ "$COLD" = 1 ] || { echo "checks: cold case skipped"; return 0; }
    local off=() on=() line
    for _ in $(seq "$REPEAT"); do
        drop_caches
        line=$("$CHECKS" "$A/src" 0); off+=("$(echo "$line" | awk '{print $2 + $7}')")
        drop_caches
        line=$("$CHECKS" "$A/src"); on+=("$(echo "$line" | awk '{print $2 + $7}')")
    done
    echo "checks cold (count + size), last: $line"
    local a b
    a=$(median "${off[@]}"); b=$(median "${on[@]}")
    printf 'checks cold: read-ahead off %s ms, on %s ms, %sx faster\n' "$a" "$b" "$(ratio "$a" "$b")"
}

declare -A RESULT
echo "repeats per case: $REPEAT (medians shown, ratios to the bare walker; peak memory is the largest seen)"
if [ "$SMALL" = 1 ]; then
    bench_size "$TOP" small
    bench_checks
    rm -rf "$A" "$B" "$WORK"/d_*
fi
if [ "$BIG" = 1 ]; then
    REPEAT_SAVED=$REPEAT; REPEAT=$(( REPEAT < 3 ? REPEAT : 3 ))
    WINDOW_SAVED=$WINDOW_COLUMN; WINDOW_COLUMN=0
    bench_size "$BIG_TOP" big
    REPEAT=$REPEAT_SAVED; WINDOW_COLUMN=$WINDOW_SAVED
    [ "$SMALL" = 0 ] || echo "vekrun peak memory at $TOP top folders: $(mib "${RESULT[small.first.mem]}") / $(mib "${RESULT[small.same.mem]}") / $(mib "${RESULT[small.change.mem]}") MiB (first mirror / no change / 5% changed)"
    echo "vekrun peak memory at $BIG_TOP top folders: $(mib "${RESULT[big.first.mem]}") / $(mib "${RESULT[big.same.mem]}") / $(mib "${RESULT[big.change.mem]}") MiB (first mirror / no change / 5% changed)"
    rm -rf "$A" "$B" "$WORK"/d_*
fi
if [ "$MILLION" = 1 ]; then
    REPEAT_SAVED=$REPEAT; REPEAT=1
    WINDOW_SAVED=$WINDOW_COLUMN; WINDOW_COLUMN=0
    bench_size 1000 million --no-files
    REPEAT=$REPEAT_SAVED; WINDOW_COLUMN=$WINDOW_SAVED
fi
rm -rf "$WORK"
