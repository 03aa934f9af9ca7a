#!/usr/bin/env bash
# Exact speed figure for an LV2 build: instructions per sample per channel, counted by valgrind's
# callgrind while the small LV2 host lv2bench runs the plug-in at its default settings over
# generated stereo audio. Two runs (short and long) are counted; start-up, instantiation and
# teardown cost the same in both, so
#     (Ir_long - Ir_short) / ((long - short) * rate * channels)
# is the cost of one sample of one channel in the steady state (host loop included: it is the
# same before and after a change, so compare figures of this script with each other only).
# Instruction counts are exact and repeatable; wall-clock timings on these shared machines are not.
#
#   bench/callgrind-lv2.sh BUNDLE_DIR [sym=value ...]
#
#   BUNDLE_DIR  the built bundle folder, e.g. build/rel/SorvanelExpander_artefacts/Release/LV2/sorvanel-expander.lv2
#   sym=value   optional control-port settings passed to lv2bench (none: the plug-in's defaults)
#
# Environment: SHORT_S (1), LONG_S (11) seconds; RATE (48000); BLOCK (512);
#   LV2BENCH_SRC (default: ../shared/bench/lv2bench.c next to the repository); PLUGIN_URI (default:
#   read from the bundle's manifest.ttl); KEEP=1 keeps the scratch folder with the callgrind files.
#
# Prints the figure (counted on the thread that calls run(); that is the audio thread) on stdout;
# the details (counts per run, all threads, the share inside the plug-in's run()) go to stderr.
# Installs nothing: it says what is missing (Debian: gcc pkg-config liblilv-dev libsndfile1-dev lv2-dev valgrind).
set -euo pipefail

usage() { sed -n '2,22p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2; exit 2; }
[[ $# -ge 1 && "$1" != "-h" && "$1" != "--help" ]] || usage
bundle="$(cd "$1" 2>/dev/null && pwd)" || { echo "no such bundle folder: $1" >&2; exit 2; }
shift

short_s="${SHORT_S:-1}"; long_s="${LONG_S:-11}"; rate="${RATE:-48000}"; block="${BLOCK:-512}"
script_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo_root="$(git -C "$script_dir" rev-parse --show-toplevel 2>/dev/null || (cd "$script_dir/.." && pwd))"
src="${LV2BENCH_SRC:-$repo_root/../shared/bench/lv2bench.c}"

missing=()
for tool in gcc pkg-config valgrind callgrind_annotate; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if command -v pkg-config >/dev/null 2>&1; then
    for pc in lilv-0 sndfile; do pkg-config --exists "$pc" || missing+=("$pc (pkg-config)"); done
fi
[[ -f "$src" ]] || missing+=("lv2bench source at $src (or set LV2BENCH_SRC)")
ls "$bundle"/*.ttl >/dev/null 2>&1 || missing+=("the bundle's .ttl files in $bundle (build the LV2 target completely)")
if ((${#missing[@]})); then
    echo "missing:" >&2; printf '  %s\n' "${missing[@]}" >&2
    echo "(Debian: apt-get install gcc pkg-config liblilv-dev libsndfile1-dev lv2-dev valgrind)" >&2
    exit 3
fi

# The plug-in's URI: the subject that is declared "a lv2:Plugin" in the manifest.
uri="${PLUGIN_URI:-}"
if [[ -z "$uri" ]]; then
    uri="$(awk '/^[[:space:]]*<[^>]*>/ { match($0, /<[^>]*>/); subj = substr($0, RSTART + 1, RLENGTH - 2) }
                /(^|[[:space:]])a[[:space:]]+lv2:Plugin/ { print subj; exit }' "$bundle/manifest.ttl")"
fi
[[ -n "$uri" ]] || { echo "cannot read the plug-in URI from $bundle/manifest.ttl (set PLUGIN_URI)" >&2; exit 3; }

scratch="$(mktemp -d "${TMPDIR:-/tmp}/callgrind-lv2.XXXXXX")"
if [[ "${KEEP:-0}" == 1 ]]; then echo "scratch: $scratch" >&2; else trap 'rm -rf "$scratch"' EXIT; fi

gcc -O2 -o "$scratch/lv2bench" "$src" $(pkg-config --cflags --libs lilv-0 sndfile) -lm
# Only this bundle on the LV2 path, so an installed copy with the same URI cannot be picked up.
mkdir -p "$scratch/lv2"
ln -s "$bundle" "$scratch/lv2/$(basename "$bundle")"

# One counted run; sets Ir_main, Ir_all, Ir_run, channels.
count() {
    local secs="$1" name="$2" out
    shift 2
    out="$(LV2_PATH="$scratch/lv2" valgrind --tool=callgrind --separate-threads=yes \
              --callgrind-out-file="$scratch/$name.cg" --log-file="$scratch/$name.valgrind.log" \
              "$scratch/lv2bench" "$uri" -r "$rate" -b "$block" -s "$secs" "$@")" || {
        echo "lv2bench failed under valgrind ($name); see the log:" >&2; cat "$scratch/$name.valgrind.log" >&2; exit 4; }
    channels="$(sed -n 's/.* in=\([0-9]*\) .*/\1/p' <<<"$out")"
    Ir_main="$(awk '/^totals:/ { print $2 }' "$scratch/$name.cg-01")"
    Ir_all="$(cat "$scratch/$name".cg-* | awk '/^totals:/ { s += $2 } END { print s }')"
    # The plug-in's own run() (its LV2 run callback and everything it calls), for the caveat column.
    Ir_run="$(callgrind_annotate --inclusive=yes --threshold=100 "$scratch/$name.cg-01" 2>/dev/null |
              awk '/LV2PluginInstance::run\(/ && !found { gsub(",", "", $1); print $1; found = 1 }')"
    Ir_run="${Ir_run:-0}"
}

shift_args=("$@")
count "$short_s" short "${shift_args[@]}"; s_main=$Ir_main; s_all=$Ir_all; s_run=$Ir_run
count "$long_s" long "${shift_args[@]}";   l_main=$Ir_main; l_all=$Ir_all; l_run=$Ir_run
[[ "${channels:-0}" -gt 0 ]] || { echo "lv2bench reported no input channels" >&2; exit 4; }

per() { awk -v a="$1" -v b="$2" -v s="$short_s" -v l="$long_s" -v r="$rate" -v c="$channels" \
            'BEGIN { n = (int(l * r) - int(s * r)) * c; printf "%.3f", (b - a) / n }'; }
figure="$(per "$s_main" "$l_main" | awk '{ printf "%.2f", $1 }')"  # the third decimal moves with start-up noise
{
    echo "bundle:   $bundle"
    echo "plug-in:  $uri"
    echo "audio:    $channels ch, $rate Hz, block $block, ${short_s} s and ${long_s} s, defaults${shift_args[*]:+ with ${shift_args[*]}}"
    echo "Ir (audio thread):   short $s_main, long $l_main"
    echo "Ir (all threads):    short $s_all, long $l_all  -> $(per "$s_all" "$l_all") per sample per channel"
    if [[ "$s_run" != 0 && "$l_run" != 0 ]]; then
        echo "Ir (inside run()):   short $s_run, long $l_run  -> $(per "$s_run" "$l_run") per sample per channel"
    fi
    echo "instructions per sample per channel (audio thread, host loop included): $figure"
} >&2
echo "$figure"
