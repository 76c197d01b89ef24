#!/usr/bin/env bash
# Prints what a played run did from its log (the "play:" journal lines) and its user folder:
# play_summary.sh <log> <user folder>.
set -euo pipefail
log="$1"
folder="$2"
echo "Journal:"
grep '^play: ' "$log" | sed 's/^play: /  /' || echo "  (nothing journalled: was the play file refused?)"
maps=$(grep -o 'map entered: [^ ]*' "$log" | sed 's/map entered: //' | paste -sd ' ' - || true)
echo "Maps entered: ${maps:-none}"
battles=$(grep -o 'battle ended[^]]*$' "$log" | sed 's/battle ended: *//' | paste -sd ';' - || true)
if grep -q 'battle started' "$log"; then echo "Battles: ${battles:-unfinished}"; else echo "Battles: none"; fi
saves=$(grep -o 'saved slot .*$' "$log" | sed 's/saved slot //' | paste -sd ';' - || true)
echo "Saves: ${saves:-none}"
if [ -n "$saves" ]; then
  find "$folder" -name user.dat -printf '  %P (%s bytes)\n' | sort
fi
