#!/bin/sh
# Runs each plain reporting command of saldarium_bench and its plain-Python counterpart alternately,
# ROUNDS rounds, on the same database file, and prints both times and the figures each one read.
#
#   bench/python/compare_with_python.sh BENCH DATA_FOLDER [ROUNDS] [CATEGORY_ID] [FROM] [TO]
#
# BENCH: the saldarium_bench executable; DATA_FOLDER: what LOCALAPPDATA names (the database is
# DATA_FOLDER/Saldarium/saldarium.db). Defaults: 3 rounds, category 7, the year 2024.
# Per pair one line each:
#   round=R cmd=NAME bench_ms=M bench_wall_ms=W python_read_ms=P python_ms=Q python_wall_ms=V ratio=M/P check=same|DIFFERENT
# bench_ms is the command's own ms= (the service call, after start-up and schema check);
# python_read_ms is the script's time from opening the file until all rows are fetched,
# python_ms the same plus the grouping or ordering the command also does; the *_wall_ms are
# whole processes. The checks compare the row count and the sums of the amounts.
set -eu
bench=$1
data=$2
rounds=${3:-3}
category=${4:-7}
from=${5:-2024-01-01}
to=${6:-2024-12-31}
db=$data/Saldarium/saldarium.db
here=$(dirname "$0")
py=${PYTHON:-/usr/bin/python3}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
[ -f "$db" ] || { echo "no database at $db" >&2; exit 2; }

now_ms() { date +%s%3N; }

# The figures of a command's output, in the form the matching script prints them.
bench_figures() {
    case $1 in
    summary) awk -F'\t' '/^ms=/ {next} {g++; b+=$3; s+=$4} END {printf "groups=%d bookings=%d sum=%.2f\n", g, b, s}' "$2" ;;
    list*) awk -F'\t' '/^ms=/ {next} {n++; s+=$12; if ($22 > 0) k++} END {printf "rows=%d split_rows=%d sum=%.2f\n", n, k, s}' "$2" ;;
    compare) awk -F'\t' '/^ms=|^labels/ {next} {n++; c+=$3; p+=$4} END {printf "rows=%d current_sum=%.2f compare_sum=%.2f\n", n, c, p}' "$2" ;;
    esac
}

run_pair() {  # round name "bench arguments" "script and its arguments" (no spaces inside an argument)
    t0=$(now_ms)
    LOCALAPPDATA=$data "$bench" $3 >"$out/bench.txt" 2>"$out/bench.err"
    t1=$(now_ms)
    set -- "$1" "$2" "$3" "$here/$4"
    $py $4 >"$out/python.txt"
    t2=$(now_ms)
    bench_ms=$(sed -n 's/^ms=\([0-9]*\).*/\1/p' "$out/bench.txt")
    py_line=$(cat "$out/python.txt")
    py_read=$(echo "$py_line" | sed 's/^read_ms=\([0-9]*\).*/\1/')
    py_ms=$(echo "$py_line" | sed 's/^read_ms=[0-9]* ms=\([0-9]*\).*/\1/')
    py_figures=$(echo "$py_line" | sed 's/^read_ms=[0-9]* ms=[0-9]* //')
    figures=$(bench_figures "$2" "$out/bench.txt")
    check=same
    [ "$figures" = "$py_figures" ] || check=DIFFERENT
    ratio=$(awk -v a="$bench_ms" -v b="$py_read" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}')
    echo "round=$1 cmd=$2 bench_ms=$bench_ms bench_wall_ms=$((t1 - t0)) python_read_ms=$py_read" \
         "python_ms=$py_ms python_wall_ms=$((t2 - t1)) ratio=$ratio check=$check $figures"
    [ "$check" = same ] || echo "  python: $py_figures" >&2
}

echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
round=1
while [ "$round" -le "$rounds" ]; do
    run_pair "$round" summary "summary --level 3" "summary.py $db"
    run_pair "$round" list "list" "list.py $db"
    run_pair "$round" list-category "list --category-id $category" "list.py $db $category"
    run_pair "$round" compare "compare --from $from --to $to --basis value --level 3" "compare.py $db $from $to"
    round=$((round + 1))
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
