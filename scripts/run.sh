#!/usr/bin/env bash
# The main job: set up, build the plug-in and the render tool, render the demo through the VST3.
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$repo_root/scripts/setup.sh"
targets="Ombrex_VST3 Ombrex_LV2 Ombrex_Standalone ombrex-render" \
    configure_and_build build -DCMAKE_BUILD_TYPE=Release -DOMBREX_BUILD_TESTS=OFF -DOMBREX_BUILD_BENCHMARKS=OFF

mkdir -p "$repo_root/out"
"$repo_root/build/tools/ombrex-render" --midi "$repo_root/examples/demo.mid" --out "$repo_root/out/demo.wav"
echo "wrote out/demo.wav"
