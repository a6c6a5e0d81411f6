#!/usr/bin/env bash
# A longer fuzz campaign: every target for SECONDS (default 600), two at a time, going on
# from the corpora earlier runs left in build-fuzz/corpus/. Prints the executions of every
# target; an input that fails is kept in build-fuzz/findings/ (make it a regression test).
set -euo pipefail
cd "$(dirname "$0")/.."
exec scripts/fuzz.sh "${1:-600}"
