#!/usr/bin/env bash
# Exports each hostile SVG of make_hostile_svgs.py at 2000 x 2000 px through bench_svg_export
# and prints its wall time, peak resident memory and exit status. Each run is stopped after
# LIMIT_SECONDS (60) and may use no more than LIMIT_MIB (4096) of address space, so a file
# that would take the machine is cut short instead; such runs show their status.
#   bench/hostile/measure_hostile_svgs.sh BENCH_SVG_EXPORT [FOLDER]
set -uo pipefail
program=${1:?path of bench_svg_export}
folder=${2:-$(mktemp -d)}
limit_seconds=${LIMIT_SECONDS:-60}
limit_mib=${LIMIT_MIB:-4096}
here=$(cd "$(dirname "$0")" && pwd)
[[ -f $folder/arc-with-subnormal-radii.svg ]] || python3 "$here/make_hostile_svgs.py" "$folder"
export QT_QPA_PLATFORM=offscreen
printf '%-38s %9s %10s  %s\n' file "wall s" "peak MiB" status
for file in "$folder"/*.svg "$folder"/*.svgz; do
  name=$(basename "$file")
  log=$(mktemp)
  /usr/bin/time -v -o "$log.time" prlimit --as=$((limit_mib * 1024 * 1024)) \
    timeout "$limit_seconds" "$program" "$file" 2000 2000 "$folder/${name%.svg}.png" >"$log" 2>&1
  status=$?
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$log.time" | awk -F: '{ s = 0; for (i = 1; i <= NF; ++i) s = s * 60 + $i; printf "%.2f", s }')
  peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$log.time" | awk '{ printf "%.0f", $1 / 1024 }')
  case $status in
    0) what=drawn ;;
    124) what="stopped after ${limit_seconds} s" ;;
    *) what="failed ($status): $(grep -v '^$' "$log" | tail -1 | cut -c1-80)" ;;
  esac
  printf '%-38s %9s %10s  %s\n' "$name" "$wall" "$peak" "$what"
  grep -i "warn\|filter\|picture" "$log" | grep -v "^import\|^export" | sort | uniq -c | head -3 | sed 's/^/      /'
  rm -f "$log" "$log.time"
done
