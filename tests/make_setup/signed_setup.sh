# jov make-setup --sign with a certificate made here: the signed setup and the uninstaller
# it carries verify, the setup still installs, and fails verification after one changed byte; a signing that fails leaves
# no output and never shows the password.
#   signed_setup.sh DRIVER JOV PROBE MANIFEST
. "$(dirname "$0")/../e2e/e2e_lib.sh"
jov=$2 manifest=$4
e2e_start "$1" ""
work="$e2e_dir/work"; mkdir -p "$work"; cd "$work" || exit 1
setup_exe="$work/signed.exe"

openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2 \
        -subj '/CN=Acme Test Signing' -addext 'extendedKeyUsage=codeSigning' 2>/dev/null
printf 'Sesame-%s\n' "$RANDOM" >password.txt
openssl pkcs12 -export -inkey key.pem -in cert.pem -out key.pfx -passout file:password.txt
password=$(head -n 1 password.txt)

check "'$jov' make-setup '$manifest' -o signed.exe --sign key.pfx --sign-password-file password.txt >made.out 2>&1"
check "grep -q ', signed\$' made.out"
check "osslsigncode verify -in signed.exe -CAfile cert.pem >/dev/null 2>&1"
check "'$jov' verify signed.exe --ca-file cert.pem >verify.out 2>&1"
check "grep -qx 'signed.exe: signature verified' verify.out"
# The uninstaller it carries, which lands in the Windows folder, is signed as well.
check "'$jov' extract signed.exe carried --stage 2 --quiet"
check "osslsigncode verify -in carried/JOV_UI.EXE -CAfile cert.pem >/dev/null 2>&1"
# Without the test root the chain is not trusted, and jov says so.
check "! '$jov' verify signed.exe >untrusted.out 2>&1"
check "grep -q 'signature does not verify' untrusted.out"

# One changed byte in the DOS stub: the payload still checks, the signature does not.
cp signed.exe changed.exe
printf 'X' | dd of=changed.exe bs=1 seek=80 conv=notrunc status=none
check "! osslsigncode verify -in changed.exe -CAfile cert.pem >/dev/null 2>&1"
check "! '$jov' verify changed.exe --ca-file cert.pem >changed.out 2>&1"
check "grep -q 'changed.exe: OK' changed.out"
check "grep -q 'MISMATCH' changed.out"

# Failed signings: a wrong password, a time-stamping service that is not there.
printf 'wrong\n' >wrong.txt
for args in "--sign-password-file wrong.txt" "--sign-password-file password.txt --timestamp http://127.0.0.1:9/"; do
  check "[ \"\$('$jov' make-setup '$manifest' -o failed.exe --sign key.pfx $args >failed.out 2>&1; echo \$?)\" = 1 ]"
  check "grep -q 'signing failed' failed.out"
  check "! ls failed.exe* >/dev/null 2>&1"
  check "! grep -qF '$password' failed.out made.out verify.out"
done

# The signed setup installs. The prebuilt program runs the generic script, which shows
# a licence page only for a ?Licence the manifest names: the demo's manifest names none.
drive page=welcome press=2001 page=locations press=2001 \
      page=progress done=2001 page=progress press=2001 page=finish press=2018 page=finish press=1 exit
expect_lines <<'LINES'
page finish "JovSetup - Jov AudioVision 2"
exit 0
LINES
check "[ -f \"$(c_drive)/Program Files/Jov AudioVision/JovAV.jsi\" ]"
