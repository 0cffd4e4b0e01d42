#!/usr/bin/env bash
# Skinned controls beside plain Qt: dialog repaint, slider drag (compositions
# counted), list painting from 100 000 rows. Figures and ratios in one run.
set -euo pipefail
bin="${VX_BENCH_BIN:?run through bench/run}"
QT_QPA_PLATFORM=offscreen VX_PACK="$bin/VXUDE.PACK" "$bin/bench_controls"
