#!/usr/bin/env bash
# The main job: set up, build the plug-in and the tools, install the factory presets, render the
# demo through the VST3 and measure the real-time factor with every voice held.
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$repo_root/scripts/setup.sh"
targets="Ombrex_VST3 Ombrex_LV2 Ombrex_Standalone ombrex-render ombrex-factory" \
    configure_and_build build -DCMAKE_BUILD_TYPE=Release -DOMBREX_BUILD_TESTS=OFF -DOMBREX_BUILD_BENCHMARKS=OFF

# Into the factory presets folder the plug-in reads; its start-up sound is "THE OMBREX".
"$repo_root/build/tools/ombrex-factory"

mkdir -p "$repo_root/out"
"$repo_root/build/tools/ombrex-render" --midi "$repo_root/examples/demo.mid" --out "$repo_root/out/demo.wav"
echo "wrote out/demo.wav"

held=$("$repo_root/build/tools/ombrex-render" --midi "$repo_root/examples/held24.mid" --tail 0.5 \
    --out "$repo_root/out/held24.wav")
echo "24 held voices: $(grep "realtime factor" <<< "$held")"
