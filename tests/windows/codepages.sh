#!/usr/bin/env bash
# The renderer at Windows code pages 932 and 1252 with Japanese and accented names, texts,
# folders, lists and font files on its command line: it takes them as typed, whatever the
# code page can write, and writes the native renderer's bytes. (Japanese texts are drawn in a
# font file given to both, since each platform falls back to fonts of its own.) An argument
# that is not text, a lone surrogate, is refused.
# Usage: codepages.sh STAGE WINE_DIR NATIVE_RENDERER LAUNCHTOOL
set -euo pipefail
stage=$1 native=$3 launchtool=$4
source "$(dirname "$0")/wine.sh"
work=$(realpath -m "$2/codepages")
rm -rf "$work" && mkdir -p "$work"
wine_env "$2"
unset DISPLAY
wine_japanese_locale "$work"
wine_start_server
trap wine_stop_server EXIT
renderer=$stage/bin/corvane-button.exe
font=/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf
winpath() { printf 'Z:%s' "${1//\//\\}"; }

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# run LOG ARG...: the Windows renderer; its status in $status, its messages in LOG.
run() {
    local log=$1
    shift
    status=0
    wine64 "$renderer" "$@" </dev/null >"$log" 2>&1 || status=$?
}

for case in 932:ja_JP.UTF-8 1252:C.UTF-8; do
    codepage=${case%%:*}
    export LC_ALL=${case#*:}
    acp=$(wine64 "$launchtool" acp </dev/null | tr -d '\r')
    [ "$acp" = "$codepage" ] || fail "LC_ALL=$LC_ALL gave code page $acp, not $codepage"
    folder="$work/cp$codepage/ボタン café"
    native_folder=$work/cp$codepage/native
    mkdir -p "$folder/出力 ü" "$native_folder/batch"
    cp "$font" "$folder/フォント é.ttf"

    # Single buttons: an accented text into a Japanese name, a Japanese text in a font file of
    # a Japanese name.
    run "$work/single.log" --template 11 --text Café --output "$(winpath "$folder/カフェ é.bmp")"
    [ "$status" -eq 0 ] || fail "cp$codepage: an accented text into a Japanese name ended with $status: $(cat "$work/single.log")"
    "$native" --template 11 --text Café --output "$native_folder/cafe.bmp"
    cmp -s "$native_folder/cafe.bmp" "$folder/カフェ é.bmp" ||
        fail "cp$codepage: \"Café\" came out other than the native renderer's"
    run "$work/single.log" --template 4 --text ボタン --font "$(winpath "$folder/フォント é.ttf")" \
        --output "$(winpath "$folder/ボタン.png")"
    [ "$status" -eq 0 ] || fail "cp$codepage: a Japanese text in a font of a Japanese name ended with $status: $(cat "$work/single.log")"
    "$native" --template 4 --text ボタン --font "$font" --output "$native_folder/button.png"
    cmp -s "$native_folder/button.png" "$folder/ボタン.png" ||
        fail "cp$codepage: \"ボタン\" came out other than the native renderer's"

    # A batch from a list of a Japanese name into a folder of an accented one, naming Japanese
    # and accented files, in the font of a Japanese name.
    printf '11\tCafé\tcafé.bmp\n4\tボタン\tボタン.bmp\n2\tÉTÉ\tété ボタン.png\n' >"$folder/一覧 é.txt"
    run "$work/batch.log" --batch "$(winpath "$folder/一覧 é.txt")" \
        --output-dir "$(winpath "$folder/出力 ü")" --font "$(winpath "$folder/フォント é.ttf")"
    [ "$status" -eq 0 ] || fail "cp$codepage: the batch ended with $status: $(cat "$work/batch.log")"
    [ ! -s "$work/batch.log" ] || fail "cp$codepage: the batch wrote messages: $(cat "$work/batch.log")"
    "$native" --batch "$folder/一覧 é.txt" --output-dir "$native_folder/batch" --font "$font"
    diff -r "$native_folder/batch" "$folder/出力 ü" >/dev/null ||
        fail "cp$codepage: the batch wrote other files: $(diff -rq "$native_folder/batch" "$folder/出力 ü" | head -n 3)"

    # Half a surrogate pair, which only a Windows program can pass, is no text.
    status=0
    wine64 "$launchtool" run "$(winpath "$renderer")" --template 1 --text A \
        --output "$(winpath "$folder/x<D800>.bmp")" </dev/null >"$work/surrogate.log" 2>&1 ||
        status=$?
    [ "$status" -eq 2 ] && [ "$(tr -d '\r' <"$work/surrogate.log")" = "corvane-button: argument 6 is not Unicode text: it holds half of a UTF-16 surrogate pair
Try 'corvane-button --help' for more information." ] ||
        fail "cp$codepage: a lone surrogate ended with $status: $(cat "$work/surrogate.log")"
    [ -z "$(find "$folder" -maxdepth 1 -name 'x*')" ] || fail "cp$codepage: a name with a lone surrogate was written"
done
echo PASS
