#!/usr/bin/env bash
# Builds the plug-in (Release), installs the VST3 into ~/.vst3 and the LV2 into ~/.lv2, and renders
# the built-in demo loop through it with a picture of the editor, so there is something to hear and see.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$repo_root/scripts/install-deps.sh"

build_dir="$repo_root/build/release"
cmake -S "$repo_root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" --parallel "$jobs"

artefacts="$build_dir/SorvanelExpander_artefacts/Release"
lv2_bundle="sorvanel-expander.lv2"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
# Earlier versions named the LV2 bundle "Sorvanel Expander.lv2"; two bundles with one URI would
# confuse LV2 hosts, so that one goes too.
rm -rf "$HOME/.vst3/Sorvanel Expander.vst3" "$HOME/.lv2/Sorvanel Expander.lv2" "$HOME/.lv2/$lv2_bundle"
cp -r "$artefacts/VST3/Sorvanel Expander.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/$lv2_bundle" "$HOME/.lv2/"

echo
echo "Installed:"
echo "  VST3: $HOME/.vst3/Sorvanel Expander.vst3"
echo "  LV2:  $HOME/.lv2/$lv2_bundle"
echo "Start the Standalone app with:"
echo "  \"$artefacts/Standalone/Sorvanel Expander\""

# The demo: a few bars of a generated drum loop through a factory preset. Through this preset the
# loop peaks a little above full scale; a float file keeps those peaks instead of clipping them.
demo_dir="$repo_root/build/demo"
mkdir -p "$demo_dir"
"$build_dir/tools/render/sorvanel-render" --demo --preset "08 DYNAMIC DRUMBUS ADV" --tempo 120 -o "$demo_dir/demo-expanded.wav" \
    --float --png "$demo_dir/editor.png" --plot "$demo_dir/demo-plot.png" --quiet
echo "Demo render (a drum loop made in code, through the factory preset \"08 DYNAMIC DRUMBUS ADV\"):"
echo "  audio:  $demo_dir/demo-expanded.wav"
echo "  editor: $demo_dir/editor.png"
echo "  plot:   $demo_dir/demo-plot.png (input level, gain and output level over time)"
