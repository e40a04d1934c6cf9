# Every page, the browser and the finish box against the layout rules on one screen
# (size and DPI): the page on the work area, its controls inside it and apart, and
# every text fitting its control in the dialogs' font, a long product name too, and
# the licence's lines broken where its box's width breaks them.
# Usage: layout.sh DRIVER SETUP SCREEN DPI   (SCREEN as Xvfb takes it: 640x480x24)
export JOV_XVFB_SCREEN=$3
. "$(dirname "$0")/e2e_lib.sh"
e2e_start "$1" "$2"
dpi=$4
if [ "$dpi" != 96 ]; then
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 </dev/null
fi
drive page=welcome layout press=2001 page=licence layout press=2001 page=locations layout \
      press=2012 page=browser layout press=2 page=locations press=2001 \
      page=progress done=2001 page=progress layout press=2001 page=finish layout press=2018 press=1 exit
# The pages grow with the DPI, in a font that scales: the welcome page, 212 x 95 dialog
# units, is 324 x 179 pixels at 96 DPI and about twice that at 192 (the caption, drawn
# by the system, grows a little less).
welcome_width=$(sed -n 's/^layout size \([0-9]*\) x .*/\1/p' "$out" | head -n 1)
welcome_height=$(sed -n 's/^layout size [0-9]* x \([0-9]*\)/\1/p' "$out" | head -n 1)
if [ "$dpi" = 192 ]; then
  check "[ \"$welcome_width\" -ge 630 ] && [ \"$welcome_height\" -ge 330 ]"
else
  check "[ \"$welcome_width\" -lt 400 ]"
fi
check "[ \$(grep -c '^layout ok\$' \"$out\") = 6 ]"
refute "layout:"
expect_lines <<'LINES'
exit 0
LINES
