#!/usr/bin/env bash
# links_test.sh SOURCE-DIR
#
# Every relative link in the README, CONTRIBUTING.md, docs/*.md and the manual pages'
# sources leads somewhere: the file or directory exists, and an anchor (#part) names a
# heading of the target as GitHub spells it (lower case, punctuation dropped, spaces as -).
set -euo pipefail
src=$(cd "$1" && pwd)
cd "$src"
anchors() {  # the anchors of a Markdown file's headings, one a line
    sed -n 's/^#\{1,6\} \(.*\)$/\1/p' "$1" | tr 'A-Z' 'a-z' | sed 's/[^[:alnum:] _-]//g; s/ /-/g'
}
bad=0
for page in README.md CONTRIBUTING.md docs/*.md man/*.md; do
    [ -f "$page" ] || continue
    dir=$(dirname "$page")
    # Inline links and images outside code spans: ](target) or ](target "title").
    while IFS= read -r target; do
        target=${target%% *}
        case $target in http://* | https://* | mailto:*) continue ;; esac
        path=${target%%#*}
        anchor=
        [[ $target == *#* ]] && anchor=${target#*#}
        file=$page
        if [ -n "$path" ]; then
            file=$dir/$path
            if [ ! -e "$file" ]; then
                echo "$page: link to $target: no such file" >&2
                bad=1
                continue
            fi
        fi
        if [ -n "$anchor" ] && [ -f "$file" ] && ! anchors "$file" | grep -qxF -- "$anchor"; then
            echo "$page: link to $target: no heading with the anchor #$anchor in $file" >&2
            bad=1
        fi
    done < <(sed 's/`[^`]*`//g' "$page" | grep -o '\](\([^)]*\))' | sed 's/^](//; s/)$//')
done
[ "$bad" = 0 ] && echo "every link leads somewhere"
exit "$bad"
