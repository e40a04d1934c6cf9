# jov make-setup --winget: the three files of a Windows Package Manager manifest for the
# setup it made, valid against the published 1.10.0 schemas, with the setup's SHA-256,
# and a product code and Add/Remove entry that are those the setup writes under Wine.
#   winget.sh DRIVER JOV MANIFEST SCHEMAS
. "$(dirname "$0")/../install_e2e/install_lib.sh"
manifest=$3 schemas=$4
install_start "$1" "" "$2"
work="$e2e_dir/work"; mkdir -p "$work"
setup_exe="$work/notes-setup.exe"
url=https://downloads.acme-tools.example/notes-setup.exe

check "'$jov_tool' make-setup '$manifest' -o '$setup_exe' --winget '$work/winget' --winget-id Acme.Notes --winget-url $url >'$work/made.out' 2>&1"
check "[ -f '$work/winget/Acme.Notes.yaml' ] && [ -f '$work/winget/Acme.Notes.installer.yaml' ] && [ -f '$work/winget/Acme.Notes.locale.en-US.yaml' ]"

# Valid against the schemas, and what the setup is: its hash, switches, codes, entry.
python3 - "$work/winget" "$schemas" "$setup_exe" >"$work/facts.txt" 2>"$work/validate.err" <<'PY' || { cat "$work/validate.err"; e2e_failed=1; }
import hashlib, json, sys, yaml, jsonschema
folder, schemas, setup = sys.argv[1:]
docs = {}
for kind, name in [('version', 'Acme.Notes.yaml'), ('installer', 'Acme.Notes.installer.yaml'),
                   ('defaultLocale', 'Acme.Notes.locale.en-US.yaml')]:
    doc = yaml.safe_load(open('%s/%s' % (folder, name), encoding='utf-8'))
    schema = json.load(open('%s/manifest.%s.1.10.0.json' % (schemas, kind)))
    jsonschema.validate(doc, schema)
    assert doc['ManifestType'] == kind and doc['PackageVersion'] == '1.2.40', doc
    docs[kind] = doc
installer = docs['installer']
assert installer['Installers'][0]['InstallerSha256'] == hashlib.sha256(open(setup, 'rb').read()).hexdigest().upper()
assert installer['InstallerSwitches']['Silent'] == '/S'
assert installer['InstallerSwitches']['InstallLocation'] == '/D=<INSTALLPATH>'
codes = {c['InstallerReturnCode']: c['ReturnResponse'] for c in installer['ExpectedReturnCodes']}
assert codes == {2: 'invalidParameter', 4: 'cancelledByUser', 5: 'systemNotSupported', 1618: 'installInProgress',
                 3010: 'rebootRequiredToFinish'}, codes
assert docs['defaultLocale']['Publisher'] == 'Acme Tools'
entry = installer['AppsAndFeaturesEntries'][0]
print(installer['ProductCode'])
for key in ['DisplayName', 'Publisher', 'DisplayVersion']:
    print('%s|%s' % (key, entry[key]))
PY

# The setup writes its Uninstall entry under the product code, with those values.
install_silent ""
expect_lines <<<'exit 0'
code=$(head -n 1 "$work/facts.txt")
U="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$code"
check "[ -n '$code' ]"
while IFS='|' read -r name value; do
  same "$name $(reg_value "$U" "$name")" "$name REG_SZ    $value"
done < <(tail -n +2 "$work/facts.txt")

# A bad identifier or half the options: refused before anything is made.
check "[ \"\$('$jov_tool' make-setup '$manifest' -o '$work/bad.exe' --winget '$work/bad' --winget-id Acme --winget-url $url >/dev/null 2>&1; echo \$?)\" = 1 ]"
check "[ \"\$('$jov_tool' make-setup '$manifest' -o '$work/bad.exe' --winget '$work/bad' >/dev/null 2>&1; echo \$?)\" = 2 ]"
check "[ ! -e '$work/bad.exe' ] && [ ! -e '$work/bad' ]"
