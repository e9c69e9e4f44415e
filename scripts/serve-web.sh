#!/usr/bin/env bash
# Serves the pages on localhost (http://127.0.0.1:8000/ by default), with the
# types, compression, caching and Content-Security-Policy a site would send.
#     scripts/serve-web.sh [WEB] [PORT]    (build-web, 8000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
site="${1:-$root/build-web}/site" port=${2:-8000}
exec python3 "$root/scripts/serve-web.py" "$site" "$port"
