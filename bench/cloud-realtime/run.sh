#!/usr/bin/env bash
# Change-to-delivery latency of realtime row changes through nerith-cloud, against a raw
# LISTEN/NOTIFY client on the same changes in the same run. See README.md.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$ROOT"
exec npx tsx bench/cloud-realtime/bench.ts "$@"
