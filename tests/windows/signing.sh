#!/usr/bin/env bash
# Signing the Windows packages: without a certificate (the build's own packages) no program
# file and no installer is signed; with a throw-away one made here, named through the
# environment at cpack's run, every .exe and .dll in the ZIP, the installer and the
# uninstaller it installs carry a signature osslsigncode verifies against that certificate,
# and the signed programs still run.
# Usage: signing.sh STAGE WINE_DIR BUILD_DIR EXPECTED_BUTTON_TOOL
set -euo pipefail
build=$3 expected_tool=$4
source "$(dirname "$0")/session.sh"
session_begin "$2" signing

# signed FILE CA: whether osslsigncode verifies FILE's signature against CA.
signed() {
    osslsigncode verify -CAfile "$2" -in "$1" >"$work/verify.log" 2>&1
}
# has_signature FILE: whether FILE carries any signature at all.
has_signature() {
    rm -f "$work/signature.der"
    osslsigncode extract-signature -in "$1" -out "$work/signature.der" >/dev/null 2>&1
}

# program_files ZIP FOLDER: unpacks the ZIP there and lists its .exe and .dll files.
program_files() {
    mkdir -p "$2" && unzip -q -o "$1" -d "$2"
    find "$2" -type f \( -name '*.exe' -o -name '*.dll' \) | sort
}

unsigned_zip=("$build"/packages/*-windows-x64.zip)
unsigned_setup=("$build"/packages/*-windows-x64-setup.exe)
files=$(program_files "${unsigned_zip[0]}" "$work/unsigned")
[ "$(wc -l <<<"$files")" -ge 10 ] || fail "the ZIP holds only: $(xargs <<<"$files")"
while read -r file; do
    if has_signature "$file"; then fail "without a certificate ${file#"$work/unsigned/"} is signed"; fi
done <<<"$files"$'\n'"${unsigned_setup[0]}"

# A certificate for code signing, its key and password, for this run only.
printf 'throw-away password\n' >"$work/password.txt"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/certificate.pem" \
    -days 2 -subj '/CN=Corvane test signer' -addext 'extendedKeyUsage=codeSigning' \
    -addext 'keyUsage=digitalSignature' >"$work/openssl.log" 2>&1 ||
    fail "openssl made no certificate: $(cat "$work/openssl.log")"
openssl pkcs12 -export -out "$work/signer.p12" -inkey "$work/key.pem" -in "$work/certificate.pem" \
    -passout "file:$work/password.txt" >>"$work/openssl.log" 2>&1 || fail "openssl made no PKCS#12 file"
CORVANE_SIGN_PKCS12=$work/signer.p12 CORVANE_SIGN_PASSWORD_FILE=$work/password.txt \
    cpack --config "$build/CPackConfig.cmake" -G 'ZIP;NSIS' \
    -D CPACK_PACKAGE_DIRECTORY="$work/packages" >"$work/cpack.log" 2>&1 ||
    fail "cpack with a certificate failed: $(tail -n 5 "$work/cpack.log")"
zip=("$work"/packages/*-windows-x64.zip)
setup=("$work"/packages/*-windows-x64-setup.exe)
signed_files=$(program_files "${zip[0]}" "$work/signed")
[ "$(sed "s|^$work/signed/||" <<<"$signed_files")" = "$(sed "s|^$work/unsigned/||" <<<"$files")" ] ||
    fail "the signed ZIP holds other program files"
while read -r file; do
    signed "$file" "$work/certificate.pem" ||
        fail "${file#"$work/"} is not signed: $(tail -n 3 "$work/verify.log" | xargs)"
done <<<"$signed_files"$'\n'"${setup[0]}"

# Installed in a fresh prefix, the uninstaller is signed too, and the signed renderer draws.
wine_stop_server
wine_prefix "$work"
wine_start_server
wine64 winecfg /v win10 </dev/null >/dev/null 2>&1
cp "${setup[0]}" "$work/setup.exe"
(cd "$work" && wine64 setup.exe /S) </dev/null >"$work/setup.log" 2>&1 || fail "the signed installer failed"
installed="$WINEPREFIX/drive_c/Program Files/Corvane Button Editor"
signed "$installed/Uninstall.exe" "$work/certificate.pem" ||
    fail "the installed uninstaller is not signed: $(tail -n 3 "$work/verify.log" | xargs)"
(cd "$work" && wine64 "$installed/bin/corvane-button.exe" --template 3 --text NCC --output out.bmp) \
    </dev/null >"$work/renderer.log" 2>&1 || fail "the signed renderer failed: $(cat "$work/renderer.log")"
"$expected_tool" bmp 3 NCC "$work/expected.bmp"
cmp -s "$work/expected.bmp" "$work/out.bmp" || fail "the signed renderer wrote other bytes"
echo PASS
