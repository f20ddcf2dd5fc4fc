#!/usr/bin/env bash
# Times vekrun against rsync's directory-only mirror and against the bare walker (bench/
# bare_walker.c, the fewest system calls a folder-only mirror needs: the limit), and the run
# window (offscreen, Normal volume) against vekrun, on a generated tree. Prints medians, ratios
# and peak memory.
#
#   bench/run_bench.sh [--repeat N] [--top N] [--big-top N] [--no-big] [--settle SECONDS]
#                      [--work DIR] [--build DIR]
#
# --top 20 gives 20,220 folders (10 files each); --big-top 100 gives 101,100 folders, used for
# the memory growth check (first mirror only). Not part of the test suite.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build-bench"
WORK="${TMPDIR:-/tmp}/vek-bench"
REPEAT=5
SETTLE=2
TOP=20
BIG_TOP=100
BIG=1
while [ $# -gt 0 ]; do
    case "$1" in
        --repeat) REPEAT="$2"; shift 2 ;;
        --top) TOP="$2"; shift 2 ;;
        --big-top) BIG_TOP="$2"; shift 2 ;;
        --no-big) BIG=0; shift ;;
        --settle) SETTLE="$2"; shift 2 ;;
        --work) WORK="$2"; shift 2 ;;
        --build) BUILD="$2"; shift 2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done

# rsync and GNU time are needed; install them when missing.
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

if [ ! -x "$BUILD/src/app/vekrun" ] || [ ! -x "$BUILD/bench/vek_run_window_bench" ]; then
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DVEKADOR_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$BUILD" -j "$(nproc)" --target vekrun vek_run_window_bench >/dev/null
VEKRUN="$BUILD/src/app/vekrun"
BARE="$BUILD/bare_walker"
cc -O2 -o "$BARE" "$ROOT/bench/bare_walker.c"
WINDOW="$BUILD/bench/vek_run_window_bench"
export QT_QPA_PLATFORM=offscreen

rm -rf "$WORK"
mkdir -p "$WORK"
WORK="$(cd "$WORK" && pwd)"

# One timed command: wall time in microseconds into $T, peak memory in KiB into $M. Each starts
# after the file system has written back what earlier steps left (copies, removals, runs), so
# that no tool pays for another's write-back.
measure() {
    local t0 t1
    sync; sleep "$SETTLE"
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

RSYNC_MIRROR=(rsync -a -f'+ */' -f'- *')
RSYNC_CLEAN=(rsync -a --delete -f'+ */' -f'-p *')

declare -A RESULT
report_case() { # label vekrun-times rsync-times window-times bare-times; uses V_MEM R_MEM W_MEM
    local label="$1" v r w b
    v=$(median $2); r=$(median $3); b=$(median $5)
    printf '%-22s vekrun %7ss  rsync %7ss  bare %7ss  vekrun/rsync %5s  vekrun/bare %5s' "$label" \
        "$(secs "$v")" "$(secs "$r")" "$(secs "$b")" "$(ratio "$v" "$r")" "$(ratio "$v" "$b")"
    if [ -n "$4" ]; then
        w=$(median $4)
        printf '   window %7ss  window/vekrun %5s' "$(secs "$w")" "$(ratio "$w" "$v")"
    fi
    printf '   peak MiB: vekrun %5s rsync %5s' "$(mib "$V_MEM")" "$(mib "$R_MEM")"
    [ -z "$4" ] || printf ' window %5s' "$(mib "$W_MEM")"
    printf '\n'
}

bench_size() { # top label full(1)|first-mirror-only(0)
    local top="$1" label="$2" full="$3"
    local A="$WORK/A$top" B="$WORK/B$top"
    echo "generating $label tree ($top top folders)..."
    python3 "$ROOT/bench/make_tree.py" "$A/src" "$top"
    echo "folders: $(find "$A/src" -type d | wc -l), files: $(find "$A/src" -type f | wc -l)"

    local vt=() rt=() wt=() bt=() vm=() rm_=() wm=()
    # 1. First mirror into an empty destination.
    for _ in $(seq "$REPEAT"); do
        rm -rf "$WORK/dv" "$WORK/dr" "$WORK/dw" "$WORK/db"; mkdir -p "$WORK/dv" "$WORK/dr" "$WORK/dw" "$WORK/db"
        write_ini "$WORK/v.ini" "$A" "$WORK/dv"
        measure "$VEKRUN" --ini "$WORK/v.ini" "$WORK/p.vek"; vt+=("$T"); vm+=("$M")
        measure "${RSYNC_MIRROR[@]}" "$A/src/" "$WORK/dr/src/"; rt+=("$T"); rm_+=("$M")
        measure "$BARE" "$A/src" "$WORK/db/src"; bt+=("$T")
        if [ "$full" = 1 ]; then
            write_ini "$WORK/w.ini" "$A" "$WORK/dw"
            measure "$WINDOW" "$WORK/w.ini" "$WORK/p.vek"; wt+=("$T"); wm+=("$M")
        fi
    done
    V_MEM=$(maxof "${vm[@]}"); R_MEM=$(maxof "${rm_[@]}"); W_MEM=$(maxof "${wm[@]:-0}")
    report_case "$label first mirror" "${vt[*]}" "${rt[*]}" "${wt[*]:-}" "${bt[*]}"
    RESULT["$label.mem"]=$V_MEM
    [ "$full" = 1 ] || return 0

    # 2. Re-run with nothing to do.
    vt=(); rt=(); wt=(); bt=(); vm=(); rm_=(); wm=()
    for _ in $(seq "$REPEAT"); do
        write_ini "$WORK/v.ini" "$A" "$WORK/dv"
        measure "$VEKRUN" --ini "$WORK/v.ini" "$WORK/p.vek"; vt+=("$T"); vm+=("$M")
        measure "${RSYNC_CLEAN[@]}" "$A/src/" "$WORK/dr/src/"; rt+=("$T"); rm_+=("$M")
        measure "$BARE" "$A/src" "$WORK/db/src"; bt+=("$T")
        write_ini "$WORK/w.ini" "$A" "$WORK/dw"
        measure "$WINDOW" "$WORK/w.ini" "$WORK/p.vek"; wt+=("$T"); wm+=("$M")
    done
    V_MEM=$(maxof "${vm[@]}"); R_MEM=$(maxof "${rm_[@]}"); W_MEM=$(maxof "${wm[@]}")
    report_case "$label nothing to do" "${vt[*]}" "${rt[*]}" "${wt[*]}" "${bt[*]}"

    # 3. Re-run after about 5% of the source folders were removed, renamed or added. Before
    # each timed run, each tool brings its own mirror back to the unchanged tree (untimed), as
    # the previous day's run would have left it.
    cp -a "$A" "$B"
    python3 "$ROOT/bench/make_tree.py" "$B/src" "$top" --change
    vt=(); rt=(); wt=(); bt=(); vm=(); rm_=(); wm=()
    for _ in $(seq "$REPEAT"); do
        "$BARE" "$A/src" "$WORK/db/src"
        measure "$BARE" "$B/src" "$WORK/db/src"; bt+=("$T")
        write_ini "$WORK/v.ini" "$A" "$WORK/dv"
        "$VEKRUN" --ini "$WORK/v.ini" "$WORK/p.vek" >/dev/null
        write_ini "$WORK/v.ini" "$B" "$WORK/dv"
        measure "$VEKRUN" --ini "$WORK/v.ini" "$WORK/p.vek"; vt+=("$T"); vm+=("$M")
        "${RSYNC_CLEAN[@]}" "$A/src/" "$WORK/dr/src/"
        measure "${RSYNC_CLEAN[@]}" "$B/src/" "$WORK/dr/src/"; rt+=("$T"); rm_+=("$M")
        write_ini "$WORK/w.ini" "$A" "$WORK/dw"
        "$VEKRUN" --ini "$WORK/w.ini" "$WORK/p.vek" >/dev/null
        write_ini "$WORK/w.ini" "$B" "$WORK/dw"
        measure "$WINDOW" "$WORK/w.ini" "$WORK/p.vek"; wt+=("$T"); wm+=("$M")
    done
    V_MEM=$(maxof "${vm[@]}"); R_MEM=$(maxof "${rm_[@]}"); W_MEM=$(maxof "${wm[@]}")
    report_case "$label 5% changed" "${vt[*]}" "${rt[*]}" "${wt[*]}" "${bt[*]}"

    # The mirrors must agree with each other and with the source's folders.
    local want
    want=$(cd "$B/src" && find . -type d | sort | md5sum)
    for d in "$WORK/dv/VEKcopy_drive_S/src" "$WORK/dw/VEKcopy_drive_S/src" "$WORK/dr/src" "$WORK/db/src"; do
        [ "$(cd "$d" && find . -type d | sort | md5sum)" = "$want" ] || { echo "MIRROR DIFFERS: $d" >&2; exit 1; }
    done
    echo "mirrors agree with the changed source"
    rm -rf "$B"
}

echo "repeats per case: $REPEAT (medians shown; peak memory is the largest seen)"
bench_size "$TOP" "small" 1
if [ "$BIG" = 1 ]; then
    rm -rf "$WORK/A$TOP"
    REPEAT_SAVED=$REPEAT; REPEAT=$(( REPEAT < 3 ? REPEAT : 3 ))
    bench_size "$BIG_TOP" "big" 0
    REPEAT=$REPEAT_SAVED
    echo "vekrun peak memory: $(mib "${RESULT[small.mem]}") MiB at $TOP top folders, $(mib "${RESULT[big.mem]}") MiB at $BIG_TOP"
fi
rm -rf "$WORK"
