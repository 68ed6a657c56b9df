#!/usr/bin/env bash
# Word export and import of a 150,000-word manuscript in the application,
# against pandoc on the same manuscript in the same run. See README.md.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$ROOT"
exec npx tsx bench/docx/bench.ts "$@"
