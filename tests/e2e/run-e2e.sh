#!/usr/bin/env bash
# Runs the built program as a user does, under a private X server: a new document, a drawing
# opened from an SVG file, saved, closed and opened again, exported as PNG, two shapes drawn in
# the new document and one of them restyled, each step undone and redone by its name, and quit;
# then the saved drawing edited and quit with Don't Save, and edited and quit with Save; then
# saved with Save As onto another drawing (Cancel, then Replace), and a text typed into it before
# Quit; two drawings of one name (told apart by their folders) autosaved, killed and offered
# back; a drawing saved automatically into a folder that refuses writes, killed and offered back;
# a drawing edited every few seconds for longer than the autosave delay, then ended with SIGTERM
# and offered back with its last edit;
# under openbox, windows moved and the program restarted three times; and the last drawing
# closed: the start window, a palette click with no document, and closing the start window to
# quit. Checks the files written, the exported pictures, the restyled drawing, where the windows
# come back and the exit status.
#
#   run-e2e.sh PATH/TO/quillory
#
# Exits 0 when everything holds, 1 on a failure (with the reason and the program's log), and
# 77 (skipped) only when no X server can be started here. For looking into a failure:
# E2E_KEEP=1 keeps the work folder (home, files, log), and E2E_WRAP runs the program under a
# command, e.g. E2E_WRAP="gdb -q -batch -ex run -ex bt --args".
set -uo pipefail

program=${1:?usage: run-e2e.sh PATH/TO/quillory}
here=$(cd "$(dirname "$0")" && pwd)
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")

# Quitting still ends in a segmentation fault (139); the mend lands on another branch. Once it
# has, this line becomes 0 and nothing else changes.
expected_quit_status=0

skip() { echo "e2e: SKIPPED: $*"; exit 77; }
work=
xvfb_pid=
app_pid=
cleanup() {
  [[ -n $app_pid ]] && kill -9 "$app_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  [[ -n $work && -d $work && -z ${E2E_KEEP:-} ]] && rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "e2e: FAILED: $*"
  if [[ -n $work && -f $work/quillory.log ]]; then
    echo "e2e: the program's last log lines:"
    tail -n 25 "$work/quillory.log" | sed 's/^/    /'
  fi
  if [[ -n ${DISPLAY:-} ]] && command -v xdotool >/dev/null; then
    echo "e2e: windows on the screen: $(xdotool search --onlyvisible --name '' getwindowname %@ 2>/dev/null | tr '\n' '|')"
  fi
  exit 1
}

command -v Xvfb >/dev/null || skip "Xvfb is not installed (scripts/install-deps installs it)"
for tool in xdotool python3; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps installs it)"
done
[[ -x $program ]] || fail "no program at $program"

work=$(mktemp -d "${TMPDIR:-/tmp}/quillory-e2e-XXXXXX")
home=$work/home
out=$work/out
mkdir -p "$home" "$out"

# Polls `condition` every 0.1 s for at most `seconds`.
wait_for() {
  local seconds=$1; shift
  local tries=$((seconds * 10))
  while ((tries-- > 0)); do
    "$@" && return 0
    [[ -n $app_pid ]] && ! kill -0 "$app_pid" 2>/dev/null && return 1
    sleep 0.1
  done
  return 1
}

# The X server picks a free display itself and reports its number.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
has_display() { [[ -s $work/display ]] || ! kill -0 "$xvfb_pid" 2>/dev/null; }
wait_for 15 has_display
if ! kill -0 "$xvfb_pid" 2>/dev/null || [[ ! -s $work/display ]]; then
  skip "Xvfb could not start: $(tr '\n' ' ' <"$work/xvfb.log" | cut -c1-300)"
fi
export DISPLAY=:$(tr -d '[:space:]' <"$work/display")
echo "e2e: X server on $DISPLAY, home folder $home"

window_id() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
window_shown() { [[ -n $(window_id "$1") ]]; }
window_gone() { [[ -z $(window_id "$1") ]]; }
expect_window() { wait_for "${2:-20}" window_shown "$1" || fail "no window \"$1\" appeared ${3:-}"; }
# Gives the window the keyboard focus (as clicking it would) and presses the keys.
keys_to() {
  local id
  id=$(window_id "$1") || true
  [[ -n $id ]] || fail "no window \"$1\" to type into"
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  shift
  xdotool key --clearmodifiers "$@"
}
type_to() {
  local id
  id=$(window_id "$1") || true
  [[ -n $id ]] || fail "no window \"$1\" to type into"
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  xdotool type --delay 5 --clearmodifiers "$2"
}
# Answers a file panel titled $1 with the path $2.
answer_file_panel() {
  expect_window "$1" 20 "for $2"
  # The name field has the focus and its text selected: typing replaces it.
  type_to "$1" "$2"
  keys_to "$1" Return
}

# --- Restyling one object of two, undo and redo by name -----------------------------------------
# The undo state of the document named $undo_document as the program logs it after each change:
# the last "recorded undo state" block of the log for that document.
undo_document=
undo_state() {
  awk -v mark="recorded undo state: $undo_document:" 'index($0, mark) { block = ""; keep = 1; next }
       /recorded undo state:/ { keep = 0; next }
       keep && /^(pf: |$)/ { keep = 0 }
       keep { block = block $0 "\n" }
       END { printf "%s", block }' "$work/quillory.log"
}
undo_states_logged() { grep -cF "recorded undo state: $undo_document:" "$work/quillory.log"; }
# The name of the first step listed under $1 ("Undo" or "Redo") in the last undo state.
top_step_name() {
  undo_state | awk -v stack="$1 stack:" 'index($0, stack) == 1 { getline; if (match($0, /^  1\. "[^"]*"/)) print substr($0, 7, RLENGTH - 7); exit }'
}
# Presses $2 in the window with id $1 (its title changes as it is edited) and waits until the
# program has logged the undo state it leads to.
undo_key() {
  local before
  before=$(undo_states_logged)
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  xdotool key --clearmodifiers "$2"
  wait_for 10 eval '(( $(undo_states_logged) > before ))' || fail "$2 changed nothing (the undo state: $(undo_state | tr '\n' '|'))"
}
# The program's visible window titled $1, found by its class: a search by name misses windows
# whose name is also the class's.
program_window() {
  local w
  for w in $(xdotool search --onlyvisible --class quillory 2>/dev/null); do
    [[ $(xdotool getwindowname "$w" 2>/dev/null) == "$1" ]] && { echo "$w"; return 0; }
  done
  return 1
}
# The tools palette: the untitled window of the program that stands much taller than wide (an
# alert, untitled too, may be up beside it).
tools_palette() {
  local w X Y WIDTH HEIGHT SCREEN
  for w in $(xdotool search --onlyvisible --class quillory 2>/dev/null); do
    [[ $(xdotool getwindowname "$w" 2>/dev/null) == Quillory ]] || continue
    eval "$(xdotool getwindowgeometry --shell "$w")"
    ((HEIGHT > 2 * WIDTH)) && { echo "$w"; return 0; }
  done
  return 1
}
# Clicks the tools palette's cell at ($1, $2) within it, then drags in window $3 from ($4, $5)
# to ($6, $7), all window coordinates.
draw_with_tool() {
  local palette X Y WIDTH HEIGHT SCREEN
  palette=$(tools_palette) || fail "no tools palette"
  xdotool windowraise "$palette"
  eval "$(xdotool getwindowgeometry --shell "$palette")"
  xdotool mousemove $((X + $1)) $((Y + $2)) click 1
  sleep 0.3
  xdotool mousemove --window "$3" "$4" "$5" mousedown 1 \
    mousemove --window "$3" $((($4 + $6) / 2)) $((($5 + $7) / 2)) mousemove --window "$3" "$6" "$7" mouseup 1
  sleep 0.3
}
restyle_one_of_two_and_undo_by_name() {
  local doc=$1 id i name
  undo_document=$doc
  id=$(window_id "$doc")
  [[ -n $id ]] || fail "no window \"$doc\" to draw in"
  # Everything is drawn below the welcome window, which is still up in the middle of the screen.
  # A click on the empty drawing makes the program active, which shows its tools palette.
  xdotool windowraise "$id"
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  xdotool mousemove --window "$id" 1000 850 click 1
  wait_for 10 tools_palette >/dev/null || fail "the tools palette did not appear"
  # An oval, then a rectangle, each drawn with the creation style; the rectangle stays selected.
  draw_with_tool 52 187 "$id" 300 720 420 800
  draw_with_tool 19 187 "$id" 600 720 720 800
  # In the Style tab: the rectangle's fill off, its stroke 4 pt wide.
  xdotool mousemove --window "$id" 197 63 click 1
  sleep 0.5
  xdotool mousemove --window "$id" 19 825 click 1
  sleep 0.3
  xdotool mousemove --window "$id" 110 299 click 1
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 5 --clearmodifiers 4
  xdotool key --clearmodifiers Return
  local names=("Stroke Width" "Disable Component" "New Shape" "New Shape")
  wait_for 10 eval '[[ $(top_step_name Undo) == "${names[0]}" ]]' \
    || fail "the Style tab's edits are not on the undo stack as named steps: $(undo_state | tr '\n' '|')"
  # Every step has a name; each undoes and redoes under it, newest first.
  undo_state | grep -q '^  [0-9]*\. ""' && fail "an unnamed undo step: $(undo_state | tr '\n' '|')"
  for name in "${names[@]}"; do
    [[ $(top_step_name Undo) == "$name" ]] || fail "the next undo is \"$(top_step_name Undo)\", expected \"$name\""
    undo_key "$id" ctrl+z
    [[ $(top_step_name Redo) == "$name" ]] || fail "Ctrl+Z undid \"$(top_step_name Redo)\", expected \"$name\""
  done
  for ((i = ${#names[@]} - 1; i >= 0; i--)); do
    undo_key "$id" ctrl+shift+z
    [[ $(top_step_name Undo) == "${names[i]}" ]] || fail "Ctrl+Shift+Z redid \"$(top_step_name Undo)\", expected \"${names[i]}\""
  done
  # Saved: the oval kept its filled 1 pt style, the rectangle has its own.
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  xdotool key --clearmodifiers ctrl+s
  answer_file_panel "Save As" "$out/restyled.qlry"
  expect_window "restyled" 30 "after saving the restyled drawing"
  wait_for 20 test -s "$out/restyled.qlry/VN_Content.drawing" || fail "the restyled drawing was not written"
  python3 "$here/check-styles.py" "$out/restyled.qlry" 1,1 0,4 || fail "the saved shapes are not styled as drawn and edited"
}

umask 022
(
  cd "$work" || exit 1
  exec env -i PATH="$PATH" DISPLAY="$DISPLAY" HOME="$home" LANG=C.UTF-8 \
    XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
    XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb QT_LOGGING_RULES="pf.info=true" ${E2E_WRAP:-} "$program"
) >"$work/quillory.log" 2>&1 &
app_pid=$!
mkdir -m 700 -p "$work/runtime"

# A fresh start shows an untitled document.
expect_window "Untitled" 60 "at start"
# New document.
keys_to "Untitled" ctrl+n
expect_window "Untitled 2" 20 "after File > New"
# A drawing comes in from an SVG file, as an untitled document.
keys_to "Untitled 2" ctrl+o
answer_file_panel "Open" "$here/two-squares.svg"
expect_window "Untitled 3" 30 "after opening the SVG file"
# Saved under a name of the user's.
keys_to "Untitled 3" ctrl+s
answer_file_panel "Save As" "$out/test1.qlry"
expect_window "test1" 30 "after saving"
package=$out/test1.qlry
package_written() { [[ -s $package/VN_Content.drawing && -s $package/VN_Info.plist ]]; }
wait_for 20 package_written || fail "the package $package was not written"
# Closed at once, with the keys, right after the save panel.
keys_to "test1" ctrl+w
wait_for 20 window_gone "test1" || fail "Ctrl+W after saving did not close the document"
# Opened again.
keys_to "Untitled 2" ctrl+o
answer_file_panel "Open" "$package"
expect_window "test1" 30 "after opening the saved file again"
# Exported as PNG with the sheet's settings: named after the document, in the default folder.
keys_to "test1" ctrl+e
expect_window "Export" 20 "after File > Export"
keys_to "Export" Return
png="$home/Documents/Quillory/Exported Files/test1.png"
wait_for 30 test -s "$png" || fail "no exported picture at $png: $(ls -R "$home/Documents" 2>&1 | tr '\n' ' ')"
wait_for 20 window_gone "Export" || fail "the export sheet stayed open"
# Restyling one of two objects drawn in turn, and undoing and redoing each step by its name.
restyle_one_of_two_and_undo_by_name "Untitled 2"
# Quit.
keys_to "test1" ctrl+q
wait_for 30 eval '! kill -0 "$app_pid" 2>/dev/null' || fail "the program did not quit within 30 s"
wait "$app_pid"
status=$?
app_pid=

# The files written: the package's entries, the user's file mode, the picture.
for entry in VN_Content.drawing VN_Info.plist VN_Auxiliary_Info.dat _window.plist; do
  [[ -s $package/$entry ]] || fail "the package lacks $entry"
done
for file in "$package/VN_Content.drawing" "$png"; do
  mode=$(stat -c %a "$file")
  [[ $mode == 644 ]] || fail "$file has mode $mode, not the umask's 644"
done
# The SVG's 200 x 100 point drawing at 72 dpi: red on the left, blue on the right, the
# transparent background nowhere.
python3 "$here/check-png.py" "$png" 200 100 10,10,#ff0000 90,90,#ff0000 110,10,#0000ff 190,90,#0000ff \
  || fail "the exported picture is not the drawing"

[[ $status == "$expected_quit_status" ]] || fail "the program ended with status $status, expected $expected_quit_status"

# --- Unsaved changes at Quit -----------------------------------------------------------------
# Edits of a saved document are not written unless the user says so: Quit asks, Don't Save
# leaves the file as it was saved, Save writes the edit. Each step starts the program on the
# package saved above and quits it.

# Starts the program (with the same home folder) on the files given.
start_program() {
  (
    cd "$work" || exit 1
    exec env -i PATH="$PATH" DISPLAY="$DISPLAY" HOME="$home" LANG=C.UTF-8 \
      XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
      XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb ${E2E_WRAP:-} "$program" "$@"
  ) >>"$work/quillory.log" 2>&1 &
  app_pid=$!
}
# Waits for the program to end and checks its exit status.
expect_quit() {
  wait_for 30 eval '! kill -0 "$app_pid" 2>/dev/null' || fail "the program did not quit within 30 s $1"
  wait "$app_pid"
  local quit_status=$?
  app_pid=
  [[ $quit_status == "$expected_quit_status" ]] || fail "the program ended with status $quit_status $1"
}
# Every file of the package with its checksum.
package_sums() { (cd "$package" && find . -type f -print0 | sort -z | xargs -0 md5sum); }
# The ids of the program's visible windows, but for the welcome window (which comes up by
# itself a moment after the start).
window_ids() {
  comm -23 <(xdotool search --onlyvisible --classname quillory 2>/dev/null | sort) \
    <(xdotool search --onlyvisible --name '^Welcome To Quillory$' 2>/dev/null | sort)
}
# Presses keys in the alert: the program's window that was not there when the window ids $1
# were taken.
keys_to_new_alert() {
  local before=$1; shift
  alert_id=
  new_alert() { alert_id=$(comm -13 <(echo "$before") <(window_ids) | head -n 1); [[ -n $alert_id ]]; }
  wait_for 20 new_alert || fail "no alert came up"
  xdotool windowfocus --sync "$alert_id" 2>/dev/null || xdotool windowfocus "$alert_id"
  xdotool key --clearmodifiers "$@"
}
# Moves everything in the drawing 10 points to the right; the title gets its mark.
edit_drawing() {
  keys_to "test1" ctrl+a
  # Selecting is a step of its own in the undo history: the title may have its mark already.
  keys_to "test1\\*?" shift+Right
  expect_window "test1\\*" 10 "after moving the drawing"
}
# Quits and answers the question about the edited document with the keys given.
quit_answering() {
  local before
  before=$(window_ids)
  keys_to "test1\\*" ctrl+q
  keys_to_new_alert "$before" "$@"
}

quit_with_dont_save_keeps_the_file() {
  local saved
  saved=$(package_sums)
  start_program "$package"
  expect_window "test1" 60 "when started on the saved package"
  edit_drawing
  # The buttons: Save (the default), Don't Save, Cancel.
  quit_answering Tab space
  expect_quit "after Don't Save"
  [[ $(package_sums) == "$saved" ]] || fail "Don't Save changed the saved file"
  local left
  left=$(find "$home/.local/share" -path '*Autosave Information*' -type f 2>/dev/null)
  [[ -z $left ]] || fail "autosaved copies were left behind: $left"
}

quit_with_save_writes_the_edit() {
  local saved
  saved=$(package_sums)
  start_program "$package"
  expect_window "test1" 60 "when started on the saved package"
  edit_drawing
  quit_answering Return
  expect_quit "after Save"
  [[ $(package_sums) != "$saved" ]] || fail "Save did not write the edit"
  # Opened again, the drawing is the edited one: its export shows it 10 points to the right.
  start_program "$package"
  expect_window "test1" 60 "when started on the package saved at Quit"
  rm -f "$png"
  keys_to "test1" ctrl+e
  expect_window "Export" 20 "after File > Export"
  keys_to "Export" Return
  wait_for 30 test -s "$png" || fail "no exported picture of the reopened drawing at $png"
  python3 "$here/check-png.py" "$png" 200 100 5,50,#00000000 15,50,#ff0000 105,50,#ff0000 115,50,#0000ff \
    || fail "the reopened drawing is not the edited one"
  # Not edited since it opened: Quit asks nothing.
  wait_for 20 window_gone "Export" || fail "the export sheet stayed open"
  keys_to "test1" ctrl+q
  expect_quit "after reopening the saved edit"
}


quit_with_dont_save_keeps_the_file
quit_with_save_writes_the_edit

# --- Saving onto an existing drawing; text being typed at Quit --------------------------------
# Save As onto a drawing that exists (a package, which is a folder) asks first: Cancel leaves it
# byte for byte, Replace puts the document in its place. Text typed into a new text box marks
# the document edited from the first key; Quit then asks, and Save writes the text.

drawing_sums() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 md5sum); }

save_as_onto_an_existing_drawing() {
  local other=$out/restyled.qlry kept before
  kept=$(drawing_sums "$other")
  start_program "$package"
  expect_window "test1" 60 "when started on the saved package"
  keys_to "test1" ctrl+shift+s
  expect_window "Save As" 20 "after File > Save As"
  # Typed without its extension, as the panel shows names; the question's default is Replace.
  type_to "Save As" "$out/restyled"
  before=$(window_ids)
  keys_to "Save As" Return
  keys_to_new_alert "$before" Escape
  alert_gone() { ! window_ids | grep -qx "$alert_id"; }
  wait_for 10 alert_gone || fail "Escape did not answer the question"
  window_shown "Save As" || fail "Cancel on the question closed the Save As panel"
  [[ $(drawing_sums "$other") == "$kept" ]] || fail "Cancel changed the drawing it would have replaced"
  before=$(window_ids)
  keys_to "Save As" Return
  keys_to_new_alert "$before" Return
  expect_window "restyled" 30 "after replacing the drawing"
  wait_for 20 eval '[[ $(drawing_sums "$other") != "$kept" ]]' || fail "Replace did not write the drawing"
  # The drawing is the document's now: the restyled shapes are gone.
  python3 "$here/check-styles.py" "$other" 1,1 0,4 2>/dev/null && fail "the replaced drawing still holds the restyled shapes"
  keys_to "restyled" ctrl+q
  expect_quit "after Save As onto an existing drawing"
}

# Whether the drawing of package $1 holds a text $2.
drawing_has_text() {
  python3 - "$1/VN_Content.drawing" "$2" <<'PY'
import plistlib, sys
def strings(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for v in value.values():
            yield from strings(v)
    elif isinstance(value, list):
        for v in value:
            yield from strings(v)
with open(sys.argv[1], "rb") as f:
    sys.exit(0 if sys.argv[2] in strings(plistlib.load(f)) else 1)
PY
}

text_typed_before_quit_is_saved() {
  local id palette X Y WIDTH HEIGHT SCREEN
  drawing_has_text "$package" "SUMMER FAIR" && fail "the drawing holds the text before it was typed"
  start_program "$package"
  expect_window "test1" 60 "when started on the saved package"
  id=$(program_window test1) || fail "no window test1"
  xdotool windowraise "$id"
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  xdotool mousemove --window "$id" 1000 850 click 1
  wait_for 10 tools_palette >/dev/null || fail "the tools palette did not appear"
  palette=$(tools_palette)
  # The Text tool, then a click where the text goes, and the typing.
  xdotool mousemove --window "$palette" 19 285 click 1
  sleep 0.3
  # Right of the layers list and below the page's top, however large the window came up.
  eval "$(xdotool getwindowgeometry --shell "$id")"
  xdotool mousemove --window "$id" $((WIDTH * 3 / 4)) $((HEIGHT * 3 / 4)) click 1
  sleep 0.5
  # The click gave the new text the keyboard focus within the window; the window gets it too.
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  xdotool type --delay 20 "SUMMER FAIR"
  expect_window "test1\\*" 10 "while typing a text (the document counts as edited from the first key)"
  quit_answering Return
  expect_quit "after typing a text and saving it at Quit"
  drawing_has_text "$package" "SUMMER FAIR" || fail "the text typed before Quit is not in the saved drawing"
}

save_as_onto_an_existing_drawing
text_typed_before_quit_is_saved

# --- Two open drawings of one name, killed and started again ----------------------------------
# Two drawings both called "x" (in two folders) are edited and autosaved, and the program is
# killed: each has a copy and a record entry of its own, the next start offers both back, and
# Don't Save at Quit leaves both files as they were and no copy behind.

# The ids of the program's small windows titled "Quillory": its alerts. (Their title is only in
# _NET_WM_NAME, which a search by name does not always see.)
alert_ids() {
  local id height
  for id in $(xdotool search --onlyvisible --classname quillory 2>/dev/null); do
    [[ $(xdotool getwindowname "$id" 2>/dev/null) == Quillory ]] || continue
    height=$(xdotool getwindowgeometry "$id" 2>/dev/null | awk '/Geometry/ { split($2, size, "x"); print size[2] }')
    [[ -n $height ]] && ((height < 300)) && echo "$id"
  done
}
# Presses the keys in the next alert that comes up and waits for it to go.
answer_alert() {
  local id
  next_alert() { id=$(alert_ids | head -n 1); [[ -n $id ]]; }
  wait_for 30 next_alert || fail "no alert came up ($1)"
  shift
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  xdotool key --clearmodifiers "$@"
  alert_gone() { ! alert_ids | grep -qx "$id"; }
  wait_for 10 alert_gone || fail "the alert stayed open"
}
windows_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l; }
copies_left() { find "$home/.local/share" -path '*Autosave Information/*' -name '*.qlry' -prune 2>/dev/null; }

same_named_drawings_keep_copies_of_their_own() {
  local one=$work/one/x.qlry two=$work/two/x.qlry
  mkdir -p "$work/one" "$work/two"
  cp -R "$package" "$one" && cp -R "$package" "$two" || fail "could not copy the drawing"
  local sums_one sums_two
  sums_one=$(cd "$one" && find . -type f -print0 | sort -z | xargs -0 md5sum)
  sums_two=$(cd "$two" && find . -type f -print0 | sort -z | xargs -0 md5sum)
  start_program "$one" "$two"
  # Their titles tell them apart by their folders.
  two_shown() { (($(windows_named 'x — (one|two)') == 2)); }
  wait_for 60 two_shown || fail "the two drawings called x did not both open with their folders in their titles"
  local id
  for id in $(xdotool search --onlyvisible --name '^x — (one|two)$'); do
    xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
    xdotool key --clearmodifiers ctrl+a
    xdotool key --clearmodifiers shift+Right
  done
  two_edited() { (($(windows_named 'x — (one|two)\*') == 2)); }
  wait_for 10 two_edited || fail "the two drawings called x were not both edited"
  # Autosaved once the edits are 30 s old.
  two_copies() { (($(copies_left | wc -l) == 2)); }
  wait_for 60 two_copies || fail "the two drawings did not get a copy each: $(copies_left | tr '\n' '|')"
  # A copy is recorded once it is whole on disk: the kill waits for both entries.
  local record
  both_recorded() {
    record=$(cat "$home"/.local/share/Quillory/Autosave\ Information/*/Documents.plist 2>/dev/null)
    [[ $record == *"$one"* && $record == *"$two"* ]]
  }
  wait_for 10 both_recorded || fail "the record does not name both drawings: $record"
  kill -9 "$app_pid"
  wait "$app_pid" 2>/dev/null
  app_pid=

  start_program
  answer_alert "the first drawing offered back" Return
  answer_alert "the second drawing offered back" Return
  wait_for 30 two_edited || fail "the two drawings did not both come back edited"
  keys_to "x — one\\*" ctrl+q
  answer_alert "Quit asking about the first drawing" Tab space
  answer_alert "Quit asking about the second drawing" Tab space
  expect_quit "after Don't Save for both drawings called x"
  [[ $(cd "$one" && find . -type f -print0 | sort -z | xargs -0 md5sum) == "$sums_one" ]] \
    || fail "Don't Save changed one/x.qlry"
  [[ $(cd "$two" && find . -type f -print0 | sort -z | xargs -0 md5sum) == "$sums_two" ]] \
    || fail "Don't Save changed two/x.qlry"
  [[ -z $(copies_left) ]] || fail "autosaved copies were left behind: $(copies_left)"
}

same_named_drawings_keep_copies_of_their_own

# --- Saving automatically into a drawing whose folder refuses the changes ----------------------
# With "Save documents automatically" on, a drawing in a folder that takes no writes (made
# immutable when run as root, whom permissions do not stop; made read-only otherwise) is edited:
# the autosave tells the user, once, that it cannot be saved in place and keeps the edits aside,
# and the file stays as it was, byte for byte. Killed then, the next start offers the edits back,
# and, the folder taking writes again, Quit saves them into the drawing.

# Sets a preference in the program's settings file while the program is not running.
set_preference() {
  local settings
  settings=$(find "$home/.config" -maxdepth 2 -name '*.plist' -path '*uillory*' 2>/dev/null | head -n 1)
  [[ -n $settings ]] || fail "no settings file of the program under $home/.config"
  python3 - "$settings" "$1" "$2" <<'PY' || fail "could not set the preference $1"
import plistlib, sys
path, key, value = sys.argv[1], sys.argv[2], sys.argv[3]
with open(path, "rb") as f:
    settings = plistlib.load(f)
settings[key] = value == "true"
with open(path, "wb") as f:
    plistlib.dump(settings, f)
PY
}
# Makes the folder $1 refuse new entries, or ($2 = off) take them again.
refuse_writes() {
  if [[ $(id -u) == 0 ]]; then
    if [[ ${2:-on} == on ]]; then chattr +i "$1"; else chattr -i "$1"; fi
  else
    if [[ ${2:-on} == on ]]; then chmod a-w "$1"; else chmod u+w "$1"; fi
  fi
}

an_autosave_the_folder_refuses_goes_aside() {
  local locked=$work/locked drawing=$work/locked/aside.qlry sums
  mkdir -p "$locked"
  cp -R "$package" "$drawing" || fail "could not copy the drawing"
  sums=$(drawing_sums "$drawing")
  set_preference kPWDocumentEnableLionDocumentModel true
  if ! refuse_writes "$locked" 2>/dev/null; then
    echo "e2e: NOTE: this file system cannot refuse writes here; the refused autosave is not tried"
    set_preference kPWDocumentEnableLionDocumentModel false
    return 0
  fi
  start_program "$drawing"
  expect_window "aside" 60 "when started on the drawing in the locked folder"
  keys_to "aside" ctrl+a
  keys_to "aside\\*?" shift+Right
  expect_window "aside\\*" 10 "after moving the drawing"
  # Autosaved once the edit is 30 s old: the user is told, once.
  answer_alert "the autosave that could not write in place" Return
  copy_aside() {
    [[ -n $(copies_left) ]] && grep -qs "$drawing" "$home"/.local/share/Quillory/Autosave\ Information/*/Documents.plist
  }
  wait_for 20 copy_aside || fail "the edits were not kept aside"
  window_shown "aside\\*" || fail "the drawing no longer counts as edited"
  kill -9 "$app_pid"
  wait "$app_pid" 2>/dev/null
  app_pid=
  refuse_writes "$locked" off
  [[ $(drawing_sums "$drawing") == "$sums" ]] || fail "the refused autosave changed the drawing"

  start_program
  answer_alert "the edits kept aside offered back" Return
  expect_window "aside\\*" 60 "after Restore"
  # The folder takes writes again: Quit saves the edits into the drawing, asking nothing.
  keys_to "aside\\*" ctrl+q
  expect_quit "after quitting with the restored edits"
  [[ $(drawing_sums "$drawing") != "$sums" ]] || fail "the restored edits were not saved at Quit"
  [[ -z $(copies_left) ]] || fail "autosaved copies were left behind: $(copies_left)"
  set_preference kPWDocumentEnableLionDocumentModel false
}

an_autosave_the_folder_refuses_goes_aside

# --- Edits kept while the user keeps working, and when the session ends ------------------------
# A drawing edited every 5 s for 45 s, longer than the autosave delay, gets a copy kept aside
# while the user is still at it. A last edit, then SIGTERM (what a logout or shutdown sends):
# the program keeps that edit aside too, writes nothing into the drawing, and ends cleanly
# within a few seconds; the next start offers the drawing back with its last edit.
edits_are_kept_while_working_and_at_logout() {
  local drawing=$work/working/work.qlry sums copy before status
  mkdir -p "$work/working"
  cp -R "$package" "$drawing" || fail "could not copy the drawing"
  sums=$(drawing_sums "$drawing")
  start_program "$drawing"
  expect_window "work" 60 "when started on the drawing to work on"
  keys_to "work" ctrl+a
  local step
  for step in 1 2 3 4 5 6 7 8 9; do
    keys_to "work\\*?" shift+Right
    sleep 5
  done
  copy=$(copies_left | head -n 1)
  [[ -n $copy ]] || fail "no copy was kept while the drawing was edited every 5 s for 45 s"
  before=$(drawing_sums "$copy")
  keys_to "work\\*" shift+Down
  sleep 1
  kill -TERM "$app_pid"
  wait_for 10 eval '! kill -0 "$app_pid" 2>/dev/null' || fail "the program did not end within 10 s of SIGTERM"
  status=0
  wait "$app_pid" 2>/dev/null || status=$?
  app_pid=
  ((status == 0)) || fail "the program ended with status $status on SIGTERM"
  [[ $(drawing_sums "$drawing") == "$sums" ]] || fail "SIGTERM wrote into the drawing"
  copy=$(copies_left | head -n 1)
  [[ -n $copy ]] || fail "no copy was left at SIGTERM"
  [[ $(drawing_sums "$copy") != "$before" ]] || fail "the last edit before SIGTERM was not kept"

  start_program
  answer_alert "the edits kept at SIGTERM offered back" Return
  expect_window "work\\*" 60 "after Restore"
  keys_to "work\\*" ctrl+q
  answer_alert "Quit asking about the restored drawing" Tab space
  expect_quit "after Don't Save for the restored drawing"
  [[ $(drawing_sums "$drawing") == "$sums" ]] || fail "Don't Save changed the drawing"
  [[ -z $(copies_left) ]] || fail "autosaved copies were left behind: $(copies_left)"
}

edits_are_kept_while_working_and_at_logout

# --- Windows stay put over restarts, under a window manager -----------------------------------
# With openbox framing the windows (title bars and borders the program does not draw), the
# program is started, the tools palette and the library are moved and resized, and it is quit;
# then it is started and quit three times more. At every start the palette and the library are
# where and as large as they were left, to the pixel, and the new drawing's window is where it
# was at the start before.

window_manager_pid=
start_window_manager() {
  command -v openbox >/dev/null || fail "openbox is not installed (scripts/install-deps installs it)"
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  window_manager_pid=$!
  manages() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
  wait_for 20 manages || fail "openbox did not start: $(tail -n 5 "$work/openbox.log" | tr '\n' ' ')"
}
stop_window_manager() {
  [[ -n $window_manager_pid ]] || return 0
  kill "$window_manager_pid" 2>/dev/null
  wait "$window_manager_pid" 2>/dev/null
  window_manager_pid=
}
# The tools palette: the program's one visible window without a title of its own.
palette_id() {
  local id
  for id in $(xdotool search --onlyvisible --classname quillory 2>/dev/null); do
    [[ $(xprop -id "$id" WM_NAME 2>/dev/null | sed 's/^[^=]*= *//') == "" ]] && { echo "$id"; return 0; }
  done
  return 1
}
palette_shown() { [[ -n $(palette_id) ]]; }
# "x y width height" of the window $1 (an id): its content, in screen pixels.
geometry_of_id() {
  xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
                                       /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print x, y, w, h }'
}
# The windows checked, one "name: x y width height" a line, once they have stopped moving (the
# window manager frames and places a window a moment after it shows).
geometries_now() {
  local previous= current= tries=0
  while ((tries++ < 50)); do
    current="palette: $(geometry_of_id "$(palette_id)")
library: $(geometry_of_id "$(window_id Library)")
drawing: $(geometry_of_id "$(window_id Untitled)")"
    [[ $current == "$previous" ]] && break
    previous=$current
    sleep 0.4
  done
  echo "$current"
}
start_and_show_windows() {
  start_program
  expect_window Untitled 60 "at start $1"
  # Window > Tools and Window > Library show what the last session did not leave open.
  if ! wait_for 5 palette_shown; then
    keys_to Untitled ctrl+alt+t
    wait_for 20 palette_shown || fail "no tools palette after Window > Tools at start $1"
  fi
  if ! window_shown Library; then
    keys_to Untitled ctrl+alt+b
    expect_window Library 20 "after Window > Library at start $1"
  fi
}
quit_program() {
  keys_to Untitled ctrl+q
  expect_quit "$1"
}

windows_stay_put_over_restarts() {
  start_window_manager
  start_and_show_windows 1
  xdotool windowmove "$(palette_id)" 37 141
  xdotool windowmove "$(window_id Library)" 263 219
  xdotool windowsize "$(window_id Library)" 611 433
  local left
  left=$(geometries_now)
  grep -q '^palette: 37 141 ' <<<"$left" || fail "the palette did not move as asked: $left"
  grep -q '^library: 263 219 611 433$' <<<"$left" || fail "the library did not move as asked: $left"
  quit_program "after moving the windows"
  local start found drawing=
  for start in 2 3 4; do
    start_and_show_windows "$start"
    found=$(geometries_now)
    [[ -n $drawing ]] || drawing=$(grep '^drawing:' <<<"$found")
    [[ $(grep -v '^drawing:' <<<"$found") == "$(grep -v '^drawing:' <<<"$left")" \
      && $(grep '^drawing:' <<<"$found") == "$drawing" ]] \
      || fail "at start $start the windows are not where they were left:
left:
$left
drawing window at start 2: $drawing
found:
$found"
    quit_program "at start $start"
  done
  stop_window_manager
  echo "e2e: the windows stayed put over three restarts under openbox"
}

windows_stay_put_over_restarts

# --- No document open ----------------------------------------------------------------------------
# Closing the only drawing leaves the start window (New, Open, Quit and the menus, whose
# shortcuts work there); the tools palette's controls raise nothing without a document; closing
# the start window quits.
start_window="Quillory — No Document"
no_document_open_never_strands_the_user() {
  start_window_manager
  start_program
  expect_window Untitled 60 "at the start with no document"
  keys_to Untitled ctrl+w
  expect_window "$start_window" 20 "after closing the only document"
  keys_to "$start_window" ctrl+n
  expect_window Untitled 20 "after Ctrl+N in the start window"
  wait_for 10 window_gone "$start_window" || fail "the start window stayed up beside a document"
  keys_to Untitled ctrl+w
  expect_window "$start_window" 20 "after closing the new document"
  # The palette's Preview swatch, clicked with no document open.
  if ! wait_for 5 palette_shown; then
    keys_to "$start_window" ctrl+alt+t
    wait_for 20 palette_shown || fail "no tools palette after Window > Tools with no document"
  fi
  local palette X Y WIDTH HEIGHT SCREEN errors_before
  errors_before=$(grep -c 'internal error\|exception' "$work/quillory.log")
  palette=$(palette_id)
  eval "$(xdotool getwindowgeometry --shell "$palette")"
  xdotool mousemove --window "$palette" $((WIDTH / 2)) $((HEIGHT - 40)) click 1
  sleep 1
  [[ -z $(alert_ids) ]] || fail "a click on the palette's Preview swatch with no document brought up an alert"
  [[ $(grep -c 'internal error\|exception' "$work/quillory.log") == "$errors_before" ]] \
    || fail "a click on the palette's Preview swatch with no document logged an error: $(tail -n 3 "$work/quillory.log")"
  # Closed by the window manager, the start window quits the program.
  local id
  id=$(window_id "$start_window")
  xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  xdotool key --clearmodifiers alt+F4
  expect_quit "after closing the start window"
  stop_window_manager
}

no_document_open_never_strands_the_user
echo "e2e: passed (the program ended with status $status)"
