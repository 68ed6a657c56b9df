#!/usr/bin/env bash
# What sharing a chapter costs: stored size and opening of a long shared chapter against its
# HTML, and the delay of a typed character to another writer's page against a bare row and a
# plain broadcast through the same cloud, in the same run. See README.md.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$ROOT"
exec npx tsx bench/coediting/bench.ts "$@"
