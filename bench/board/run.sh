#!/usr/bin/env bash
# Frame times of the blueprint board while dragging and panning, against the bare node-graph
# component holding the same graph, in the same run; and the size of the save. See README.md.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$ROOT"
exec npx tsx bench/board/bench.ts "$@"
