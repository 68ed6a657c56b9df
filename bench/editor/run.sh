#!/usr/bin/env bash
# Keystroke-to-frame latency of the chapter editor inside the application, against a bare
# ProseMirror editor holding the same document, in the same run. See README.md.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$ROOT"
exec npx tsx bench/editor/bench.ts "$@"
