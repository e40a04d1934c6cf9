# The slides between the pages, grabbed from the screen as fast as it can be read:
# every frame shows the background and one whole page, the one leaving or the one
# coming, at one place; never text drawn twice, a page torn between two places, or
# a page shown before its controls have painted.
. "$(dirname "$0")/e2e_lib.sh"
e2e_start "$1" "$2"
# The progress page changes as soon as it is at rest (its bars move), so no picture
# of it at rest can stand for the one that slid in: it is left out coming in.
drive page=welcome slide=2001:licence slide=2001:locations slide=2000:licence slide=2000:welcome \
      slide=2001:licence slide=2001:locations press=2001 page=progress done=2001 slide=2001:finish \
      press=2018 press=1 exit
refute "slide:"
check "[ \$(grep -c '^slide ok\$' \"$out\") = 7 ]"
# Each page is seen at many places on its way: the slide is really looked at.
awk '/^slide frames/ { if ($5 < 5 || $7 < 5) bad = 1 } END { exit bad }' "$out" || { echo "a slide seen at too few places"; e2e_failed=1; }
expect_lines <<'LINES'
exit 0
LINES
