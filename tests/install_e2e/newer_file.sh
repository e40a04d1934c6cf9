# Two files on disk newer than their entries, one in each copy stage, and one answer
# to "Found Newer File!": the single answers ask again for the second file, the "all"
# answers decide it without asking.
. "$(dirname "$0")/install_lib.sh"
install_start "$1" "$2" "$3"
answer=$4
install_all
first="$product/Help/ReadMe.txt" second="$product/Extra/second.txt"
for f in "$first" "$second"; do echo "changed by the user" >"$f"; touch -d '+1 day' "$f"; done
case $answer in
  replace) steps=(page=newer press=2000 page=newer press=2000) replaced=1 ;;
  replace_all) steps=(page=newer press=2001) replaced=1 ;;
  keep) steps=(page=newer press=2012 page=newer press=2012) replaced=0 ;;
  keep_all) steps=(page=newer press=1) replaced=0 ;;
esac
install_all "${steps[@]}"
expect_lines <<LINES
page newer "Found Newer File!"
  [2005] $win_product\\Help\\ReadMe.txt
  [2007] $win_product\\Help\\ReadMe.txt
LINES
questions=$(grep -c '^page newer' "$out")
same "$((questions * 2))" "${#steps[@]}"
read_log
for f in "Help\\ReadMe.txt" "Extra\\second.txt"; do
  if [ $replaced = 1 ]; then
    expect_lines <<<"WF=\"$win_product\\$f\",\"o\""
  else
    expect_lines <<<"FNF=\"$win_product\\$f\""
  fi
done
for f in "$first" "$second"; do
  if [ $replaced = 1 ]; then check "! grep -q 'changed by the user' \"$f\""; else check "grep -q 'changed by the user' \"$f\""; fi
done
