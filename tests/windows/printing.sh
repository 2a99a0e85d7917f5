#!/usr/bin/env bash
# 印刷 in the Windows editor under Wine, whose printing reaches the test run's cupsd: one page
# on the default queue with the button at the printable area's corner, and, with no print service
# in reach, no page and the editor's message box.
# Usage: printing.sh STAGE WINE_DIR EXPECTED_BUTTON_TOOL
set -euo pipefail
stage=$1 expected_tool=$3
source "$(dirname "$0")/session.sh"
session_begin "$2" printing

[ -n "${CUPS_SERVER:-}" ] || fail "no CUPS_SERVER: the test run's own cupsd is not there"
lpstat -d 2>/dev/null | grep -q ': PDF$' || fail "the default printer is not the test run's queue PDF"
# The queue writes each job over the file its device names.
device_file=$(lpstat -v PDF | sed -nE 's,^device for PDF: (file:)?/*(/.*)$,\2,p')
[ -n "$device_file" ] || fail "the queue PDF writes into no file"
server=$CUPS_SERVER
# done_jobs: the queue's completed jobs, one id a line.
done_jobs() { CUPS_SERVER=$server lpstat -W completed -o PDF | awk '{ print $1 }'; }
done_jobs >"$work/before"

start_editor "$stage/bin/corvane-button-editor.exe"
press print
for _ in $(seq 300); do
    done_jobs | grep -vxFf "$work/before" >"$work/new" || true
    [ -s "$work/new" ] && [ -z "$(lpstat -o PDF 2>/dev/null)" ] && break
    sleep 0.1
done
[ -s "$work/new" ] || fail "印刷 made no page"
# No event marks a second job that never comes: the second gives one that Wine's spooler would
# pass on after the first the time to reach the queue.
sleep 1
done_jobs | grep -vxFf "$work/before" >"$work/new" || true
[ "$(wc -l <"$work/new")" -eq 1 ] || fail "印刷 made $(wc -l <"$work/new") documents"
pdf=$work/printed.pdf
cp "$device_file" "$pdf"
[ "$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')" = 1 ] || fail "the document has more than one page"

# The button itself, pixel for pixel, as the one picture on the page.
pdfimages -list "$pdf" | tail -n +3 >"$work/images"
[ "$(wc -l <"$work/images")" -eq 1 ] || fail "the page holds $(wc -l <"$work/images") pictures"
pdfimages -png "$pdf" "$work/image"
"$expected_tool" compare 11 ABCDE "$work/image-000.png" 0 0 2>"$work/compare.log" ||
    fail "the printed picture differs from the button: $(tail -n 1 "$work/compare.log")"
# At 288 dpi the button covers 207 x 69 dots from the printable area's corner, 6 pt from the
# left and 3 pt from the top of the test printer's A4 (tests/output/pdf-file-printer.ppd);
# Wine's PostScript driver may round the size one dot short each way.
pdftoppm -r 288 -png -singlefile "$pdf" "$work/page"
read -r size offset < <(convert "$work/page.png" -trim -format '%wx%h %X%Y\n' info:)
[ "$offset" = "+24+12" ] || fail "the button starts at $offset on the page, not at +24+12"
case $size in 207x69 | 206x69 | 207x68 | 206x68) ;;
    *) fail "the button covers $size dots at 288 dpi, not 207x69" ;;
esac
quit_editor

# No print service: the editor's one message box, and no page.
export CUPS_SERVER=$work/no-cups.sock
done_jobs >"$work/before"
start_editor "$stage/bin/corvane-button-editor.exe"
press print
box=$(wait_for_box) || fail "印刷 without a printer showed no message box"
xdotool windowfocus --sync "$box"
xdotool key Return
# 終了 is pressed only once the box is gone: a click while it is up goes nowhere.
for _ in $(seq 200); do
    visible_windows "$editor_pid" '^Corvane Button Editor$' | grep -qx "$box" || break
    sleep 0.1
done
! visible_windows "$editor_pid" '^Corvane Button Editor$' | grep -qx "$box" ||
    fail "Return did not close the message box"
# The box comes after the print attempt has failed, so any job it sent is in the queue by now.
[ -z "$(done_jobs | grep -vxFf "$work/before")" ] && [ -z "$(CUPS_SERVER=$server lpstat -o PDF)" ] ||
    fail "印刷 without a printer made a page"
visible_windows "$editor_pid" '^Corvane Button Editor$' | grep -qvx "$box" ||
    fail "the main window went away"
quit_editor
echo PASS
