#!/usr/bin/env bash
# Redraws every picture of docs/manual.md with the renderer: the editor and gain-over-time plots
# of the built-in drum loop. Never edit the pictures by hand; change this script and run it again.
#
#   ./scripts/make-manual-pictures.sh [path/to/sorvanel-render]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

render="${1:-}"
if [[ -z "$render" ]]; then
    for candidate in "$repo_root/build/release/tools/render/sorvanel-render" "$repo_root/build/tests/tools/render/sorvanel-render"; do
        [[ -x "$candidate" ]] && { render="$candidate"; break; }
    done
fi
[[ -x "$render" ]] || { echo "build sorvanel-render first (or give its path)" >&2; exit 1; }

images="$repo_root/docs/images"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$images"

# Presets and user files never come from the machine this runs on.
export HOME="$scratch/home"
mkdir -p "$HOME"

run() { "$render" --demo --quiet --float -o "$scratch/out.wav" "$@" > /dev/null; }

# The editor, at its defaults and with a factory preset, after the drum loop has played through it.
run --tempo 120 --png "$images/editor.png"
run --tempo 120 --preset "08 DYNAMIC DRUMBUS ADV" --png "$images/editor-drumbus.png"

# Close-ups of the editor's areas, at its defaults.
run --tempo 120 --png "$images/editor-top.png" --png-area 0,0,900,68
run --tempo 120 --png "$images/editor-display.png" --png-area 0,66,900,432
run --tempo 120 --png "$images/editor-knobs.png" --png-area 0,496,900,112
run --tempo 120 --png "$images/editor-bottom.png" --png-area 0,606,900,114

# The same drum loop and settings in each physics mode: only the mode changes.
common=(--tempo 120 --set threshold=-14 --set ratio=3 --set range=12 --set attack=5 --set release=120 --set outputGain=-12)
for mode in "Standard:standard" "F=ma Light:light" "F=ma Medium:medium" "F=ma Heavy:heavy"; do
    run "${common[@]}" --set "physicsMode=${mode%%:*}" --plot "$images/mode-${mode##*:}.png"
done
# Heavy with more force: the mass overshoots and swings.
run "${common[@]}" --set "physicsMode=F=ma Heavy" --set forceMultiplier=8 --plot "$images/mode-heavy-force8.png"

# Tempo sync at 120 BPM in the Advanced mode, then with the tilt towards longer notes; the editor
# picture shows the times the tilt gives.
sync=(--tempo 120 --set threshold=-14 --set ratio=3 --set range=12 --set outputGain=-12 --set physicsMode=Standard
      --set bpmSync=on --set bpmSyncMode=Advanced)
run "${sync[@]}" --plot "$images/sync-120.png"
run "${sync[@]}" --set tilt=100 --plot "$images/sync-120-tilt100.png" --png "$images/editor-sync-tilt100.png"

# Automation: the mix rises from dry to fully processed over four seconds, then the mode turns heavy.
run "${common[@]}" --automate "mix=0:0,4:100" --automate "physicsMode=0:Standard,6s:F=ma Heavy" --plot "$images/automation.png"

ls -l "$images"
