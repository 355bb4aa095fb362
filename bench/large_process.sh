#!/usr/bin/env bash
# Whole-process timing of kola on a large sample (4999 retention + 4999 K(h)
# points), side by side with scipy on the same file in the same run.
# Usage: bench/large_process.sh [build-dir]   (default build/release)
# Needs the scipy peer of the project's shared tools (../shared/tools), Debian's
# python3-scipy and hyperfine.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
peer="../shared/tools/peer_scipy.py"
[ -f "$peer" ] || { echo "no $peer: nothing to compare with" >&2; exit 1; }
scripts/deps hyperfine python3-scipy
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKOLA_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target kola >/dev/null
kola="$PWD/$build/app/kola"
work=$(mktemp -d "${TMPDIR:-/tmp}/kola-large.XXXXXX")
/usr/bin/python3 "$peer" make-large 4999 "$work/fit" >/dev/null
mkdir "$work/forward"
cp "$work/fit/SYN.DAT" "$work/forward/"
# The same run with MAXIT 0: start-up, reading the data and writing the report.
sed '6s/  100\r$/    0\r/' "$work/fit/KOLA.CTL" >"$work/forward/KOLA.CTL"
cat >"$work/run" <<'RUN'
#!/usr/bin/env bash
# One whole kola run in folder $2: Enter past the listing, option 2, F, quit.
cd "$2" && printf '\n\n\n2\nF\n4\n' | "$1" >/dev/null && rm -f FIT.OUT
RUN
chmod +x "$work/run"
hyperfine -N -w 3 -r 30 \
  -n "kola, MAXIT 0" "$work/run $kola $work/forward" \
  -n "kola, whole fit" "$work/run $kola $work/fit" \
  -n "shell only" "$work/run /bin/true $work/fit"
/usr/bin/python3 "$peer" fit "$work/fit/SYN.DAT" --runs 20
rm -rf "$work"
