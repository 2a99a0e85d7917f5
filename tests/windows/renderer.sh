#!/usr/bin/env bash
# The Windows renderer under Wine, on the offscreen platform it picks itself, writes the same
# bytes as the native one: for a table of templates, texts and formats, and for a batch list
# read from a file and from standard input.
# Usage: renderer.sh STAGE WINE_DIR NATIVE_RENDERER
set -euo pipefail
stage=$1 native=$3
source "$(dirname "$0")/wine.sh"
work=$(realpath -m "$2/renderer")
rm -rf "$work" && mkdir -p "$work/native" "$work/windows"
wine_env "$2"
unset DISPLAY
wine_start_server
trap wine_stop_server EXIT
renderer=$stage/bin/corvane-button.exe
winpath() { printf 'Z:%s' "${1//\//\\}"; }

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# index, text, format, look: every template once, the longest and the empty text, letters of
# every width, digits and signs, PNG, and the look options.
font=/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf
rows=(
    "0|A|bmp|" "1|ABCDE|bmp|" "2|SAVE|bmp|" "3|NCC|bmp|" "4|OK|bmp|" "5||bmp|" "6|WWWWW|bmp|"
    "7|iiiii|bmp|" "8|WARP|bmp|" "9|12345|bmp|" "10|+-/=?|bmp|" "11|ABCDE|bmp|"
    "11|Mm ,.|bmp|" "2|SAVE|png|" "11||png|" "4|OK|png|--scale 3 --transparent"
    "0|NCC|bmp|--color #123456 --text-color #FFFFFF" "3|FONT|bmp|--font $font"
)
count=0
for row in "${rows[@]}"; do
    IFS='|' read -r index text format look <<<"$row"
    name="$((count += 1))-$index.$format"
    read -ra native_look <<<"$look"
    windows_look=("${native_look[@]}")
    [ "${native_look[0]:-}" = --font ] && windows_look[1]=$(winpath "$font")
    "$native" --template "$index" --text "$text" --format "$format" "${native_look[@]}" \
        --output "$work/native/$name"
    wine64 "$renderer" --template "$index" --text "$text" --format "$format" "${windows_look[@]}" \
        --output "$(winpath "$work/windows/$name")" </dev/null >"$work/single.log" 2>&1 ||
        fail "template $index, text \"$text\", $format $look: $(cat "$work/single.log")"
    cmp -s "$work/native/$name" "$work/windows/$name" ||
        fail "template $index, text \"$text\", $format $look: the Windows renderer wrote other bytes"
done

# A batch of every template with several texts, one name written twice (the last line wins)
# and one bad line that is reported and skipped.
list=$work/panel.txt
{
    for index in $(seq 0 11); do
        for text in A OK NCC SAVE ABCDE; do printf '%s\t%s\t%s-%s.bmp\n' "$index" "$text" "$index" "$text"; done
    done
    printf '# a comment\n\n3\tLAST\t3-OK.bmp\n12\tBAD\tbad.bmp\n'
} >"$list"
mkdir "$work/native-batch" "$work/windows-batch" "$work/windows-stdin"
status=0
"$native" --batch "$list" --output-dir "$work/native-batch" 2>/dev/null || status=$?
[ "$status" -eq 1 ] || fail "the native renderer ended the batch with $status, not 1"
status=0
wine64 "$renderer" --batch "$(winpath "$list")" --output-dir "$(winpath "$work/windows-batch")" \
    </dev/null >"$work/batch.log" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "the Windows batch ended with $status, not 1: $(cat "$work/batch.log")"
diff -r "$work/native-batch" "$work/windows-batch" >/dev/null ||
    fail "the Windows batch wrote other files: $(diff -rq "$work/native-batch" "$work/windows-batch" | head -n 3)"
status=0
wine64 "$renderer" --batch - --output-dir "$(winpath "$work/windows-stdin")" <"$list" \
    >"$work/stdin.log" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "the batch from standard input ended with $status: $(cat "$work/stdin.log")"
diff -r "$work/native-batch" "$work/windows-stdin" >/dev/null ||
    fail "the batch from standard input wrote other files"
[ "$(ls "$work/windows-batch" | wc -l)" -eq 60 ] || fail "the batch did not write 60 files"

# A list in UTF-16 with its byte order mark (Notepad's "Unicode"), in either byte order and
# with CR LF, writes the same files, here and natively.
for encoding in UTF-16LE UTF-16BE; do
    { printf '\xef\xbb\xbf' && sed 's/$/\r/' "$list"; } | iconv -f UTF-8 -t "$encoding" >"$work/panel-$encoding.txt"
    mkdir "$work/windows-$encoding" "$work/native-$encoding"
    status=0
    wine64 "$renderer" --batch "$(winpath "$work/panel-$encoding.txt")" \
        --output-dir "$(winpath "$work/windows-$encoding")" </dev/null >"$work/utf16.log" 2>&1 ||
        status=$?
    [ "$status" -eq 1 ] && [ "$(tr -d '\r' <"$work/utf16.log" | head -n 1)" = 'corvane-button: line 64: template index "12" is not a number from 0 to 11' ] ||
        fail "the $encoding list ended with $status: $(cat "$work/utf16.log")"
    diff -r "$work/native-batch" "$work/windows-$encoding" >/dev/null ||
        fail "the $encoding list wrote other files: $(diff -rq "$work/native-batch" "$work/windows-$encoding" | head -n 3)"
    "$native" --batch "$work/panel-$encoding.txt" --output-dir "$work/native-$encoding" 2>/dev/null || true
    diff -r "$work/native-batch" "$work/native-$encoding" >/dev/null ||
        fail "the native renderer read the $encoding list otherwise"
done

# Windows names that lead out of the folder, by its separator or a drive, are refused.
mkdir -p "$work/inside/out"
printf '0\tX\t..\\outside.bmp\n0\tX\tC:outside.bmp\n0\tX\tsub\\outside.bmp\n' >"$work/escape.txt"
status=0
wine64 "$renderer" --batch "$(winpath "$work/escape.txt")" \
    --output-dir "$(winpath "$work/inside/out")" </dev/null >"$work/escape.log" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "names leading out of the folder ended with $status: $(cat "$work/escape.log")"
[ "$(grep -c 'names stay inside the output folder' "$work/escape.log")" -eq 3 ] ||
    fail "names leading out of the folder were not all refused: $(cat "$work/escape.log")"
[ -z "$(find "$work/inside" -type f)" ] && [ ! -e /outside.bmp ] ||
    fail "a name led out of the folder: $(find "$work/inside" -type f | xargs)"

# A file the user may not write is not replaced, and the batch says so.
mkdir "$work/protected"
printf 'old' >"$work/protected/kept.bmp"
chmod 444 "$work/protected/kept.bmp"
printf '0\tX\tkept.bmp\n1\tY\tnew.bmp\n' >"$work/protected.txt"
status=0
wine64 "$renderer" --batch "$(winpath "$work/protected.txt")" \
    --output-dir "$(winpath "$work/protected")" </dev/null >"$work/protected.log" 2>&1 || status=$?
[ "$status" -eq 1 ] && grep -q 'kept.bmp.*write-protected' "$work/protected.log" ||
    fail "a write-protected file was not refused ($status): $(cat "$work/protected.log")"
[ "$(cat "$work/protected/kept.bmp")" = old ] || fail "the write-protected file was replaced"
[ -s "$work/protected/new.bmp" ] || fail "the line after the refused one was not written"
[ "$(ls -A "$work/protected" | xargs)" = "kept.bmp new.bmp" ] ||
    fail "the batch left other files: $(ls -A "$work/protected" | xargs)"
# Names as Windows compares them: "a", "a." and "a " are one file, and so are "A.bmp" and
# "a.bmp". The two that Windows would change are refused, and of the case pair the last line
# wins even when the other is written by another writer: "A.bmp" ends the first run of 16
# buttons, behind 15 others, and "a.bmp" starts the next. Device names, streams and overlong
# names are refused in the renderer's own words.
mkdir "$work/names"
long=$(printf 'n%.0s' $(seq 300))
{
    printf '0\tX\ta\n1\tDOT\ta.\n2\tBLANK\ta \n'
    for i in $(seq 14); do printf '3\tF%s\tfill-%s.bmp\n' "$i" "$i"; done
    printf '5\tUP\tA.bmp\n6\tLOW\ta.bmp\n'
    printf '7\tD\t%s\n' COM1.bmp nul.txt 'CON .bmp' $'LPT\xc2\xb9' name.bmp:stream "$long"
    printf '8\tE\t%s\n' 'CONIN$' 'conout$' 'a<b.bmp' 'a>b.bmp' 'a"b.bmp' 'a|b.bmp' 'a?b.bmp' 'a*b.bmp'
} >"$work/names.txt"
status=0
wine64 "$renderer" --batch "$(winpath "$work/names.txt")" --output-dir "$(winpath "$work/names")" \
    </dev/null >"$work/names.log" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "the list of Windows names ended with $status: $(cat "$work/names.log")"
expect_refused() {
    grep -q "^corvane-button: line $1: .*$2" "$work/names.log" ||
        fail "line $1 was not refused with \"$2\": $(cat "$work/names.log")"
}
expect_refused 2 'ends in a dot'
expect_refused 3 'ends in a space'
expect_refused 20 'Windows device COM1'
expect_refused 21 'Windows device NUL'
expect_refused 22 'Windows device CON'
expect_refused 23 'Windows device LPT'
expect_refused 24 'names a stream of "name.bmp"'
expect_refused 25 'is 300 characters long'
expect_refused 26 'Windows device CONIN[$]'
expect_refused 27 'Windows device CONOUT[$]'
line=28
for c in '<' '>' '\\"' '|' '?' '[*]'; do
    expect_refused $line "contains \"$c\", which Windows does not allow in file names"
    line=$((line + 1))
done
grep -q '16 of 33 lines not written' "$work/names.log" ||
    fail "the summary does not count the 16 refused lines: $(tail -n 1 "$work/names.log")"
[ "$(ls "$work/names" | grep -ic '^a\.bmp$')" -eq 1 ] && [ "$(ls "$work/names" | wc -l)" -eq 16 ] ||
    fail "the Windows names gave other files: $(ls "$work/names" | xargs)"
"$native" --template 6 --text LOW --output "$work/low.bmp"
"$native" --template 0 --text X --output "$work/x.bmp"
cmp -s "$work/low.bmp" "$work/names/$(ls "$work/names" | grep -i '^a\.bmp$')" ||
    fail "of \"A.bmp\" and \"a.bmp\" the last line did not win"
cmp -s "$work/x.bmp" "$work/names/a" || fail "\"a\" does not hold its own line's button"

# A single button refuses such a name too, as a usage error, and writes nothing.
for name in dot. 'blank ' COM1.bmp name.bmp:stream 'CONOUT$' 'conin$' 'a?b.bmp' 'a|b.bmp'; do
    status=0
    (cd "$work/names" && wine64 "$renderer" --template 0 --text X --output "$name") \
        </dev/null >"$work/single-name.log" 2>&1 || status=$?
    [ "$status" -eq 2 ] && grep -q "corvane-button: file name" "$work/single-name.log" ||
        fail "--output '$name' ended with $status: $(cat "$work/single-name.log")"
done
[ "$(ls "$work/names" | wc -l)" -eq 16 ] || fail "a refused single name was written: $(ls "$work/names" | xargs)"
echo PASS
