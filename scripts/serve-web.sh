#!/usr/bin/env bash
# Serves the pages on localhost (http://127.0.0.1:8000/ by default).
#     scripts/serve-web.sh [WEB] [PORT]    (build-web, 8000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
site="${1:-$root/build-web}/site" port=${2:-8000}
echo "http://127.0.0.1:$port/"
exec python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port"
