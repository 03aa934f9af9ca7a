#!/usr/bin/env bash
# Builds the plug-in (Release) and installs the VST3 into ~/.vst3 and the LV2 into ~/.lv2.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$repo_root/scripts/install-deps.sh"

build_dir="$repo_root/build/release"
cmake -S "$repo_root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" --parallel "$jobs"

artefacts="$build_dir/SorvanelExpander_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Sorvanel Expander.vst3" "$HOME/.lv2/Sorvanel Expander.lv2"
cp -r "$artefacts/VST3/Sorvanel Expander.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/Sorvanel Expander.lv2" "$HOME/.lv2/"

echo
echo "Installed:"
echo "  VST3: $HOME/.vst3/Sorvanel Expander.vst3"
echo "  LV2:  $HOME/.lv2/Sorvanel Expander.lv2"
echo "Start the Standalone app with:"
echo "  \"$artefacts/Standalone/Sorvanel Expander\""
