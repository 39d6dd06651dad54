#!/usr/bin/env bash
# `cmake --install BUILD --prefix P` as a user meets it: exactly the files the README names, in
# Debian's places and modes, programs that run from there (as an unprivileged user too, in a
# folder of its own) and say the project's version, manuals that man finds, and an uninstall by
# the manifest that leaves no file behind.
#   install.sh BUILD VERSION WINDOW(0|1) DEMO_COM(0|1)
# (The web page is the web build's own install, which the web test checks.)
# The install is of the default component: every rule of the project (the tree is compared with
# the full list below, so a rule in another component fails it). That keeps the manifest apart
# from build/install_manifest.txt, which a real install wrote and its uninstall reads.
. "$(dirname "$0")/harness.sh" ""
build=$(realpath "$1")
version=$2
window=$3
dos=$4
prefix=$work/prefix
name=vorrendalquiniseth

expected=(bin/demo-capture bin/demo-soak
  share/doc/$name/LICENSE share/doc/$name/README.md
  share/doc/$name/docs/demo.gif share/doc/$name/docs/inspector.png
  share/doc/$name/docs/inspector-solid.png
  share/man/man1/demo-capture.1 share/man/man1/demo-soak.1)
[ "$window" = 1 ] && expected+=(bin/$name libexec/$name/$name-record share/man/man6/$name.6)
[ "$dos" = 1 ] && expected+=(share/$name/DEMO.COM)

manifest=$build/install_manifest_Unspecified.txt
if ! cmake --install "$build" --prefix "$prefix" --component Unspecified >"$work/install.log" 2>&1; then
  fail "install" "$(tail -n 5 "$work/install.log")"
  finish
  exit
fi
mv "$manifest" "$work/manifest"
pass "install"

tree=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
want=$(printf '%s\n' "${expected[@]}" | sort)
if [ "$tree" = "$want" ]; then
  pass "the tree"
else
  fail "the tree" "$(diff <(echo "$want") <(echo "$tree") | grep '^[<>]' | tr '\n' ' ')"
fi
listed=$(sed "s|^$prefix/||" "$work/manifest" | sort)
[ "$listed" = "$tree" ] && pass "the manifest" || fail "the manifest" "$(cat "$work/manifest")"
modes=
for file in "${expected[@]}"; do
  want_mode=644
  [ "${file#bin/}" != "$file" ] || [ "${file#libexec/}" != "$file" ] && want_mode=755
  mode=$(stat -c %a "$prefix/$file" 2>/dev/null)
  [ "$mode" = "$want_mode" ] || modes="$modes $file: $mode, want $want_mode;"
done
[ -z "$modes" ] && pass "modes" || fail "modes" "$modes"

# The programs run from the tree and say the version. The window program's needs no display.
versions=("demo-capture (vorrendalquiniseth) $version" "demo-soak (vorrendalquiniseth) $version")
programs=(demo-capture demo-soak)
if [ "$window" = 1 ]; then
  programs+=("$name" "../libexec/$name/$name-record")
  versions+=("$name $version" "$name-record $version")
fi
for i in "${!programs[@]}"; do
  got=$("$prefix/bin/${programs[$i]}" --version 2>&1)
  [ "$got" = "${versions[$i]}" ] && pass "${programs[$i]} --version" ||
    fail "${programs[$i]} --version" "'$got', want '${versions[$i]}'"
done
for doc in README.md LICENSE; do
  cmp -s "$here/../../$doc" "$prefix/share/doc/$name/$doc" && pass "$doc" ||
    fail "$doc" "differs from the source's"
done
if [ "$dos" = 1 ]; then
  cmp -s "$build/DEMO.COM" "$prefix/share/$name/DEMO.COM" && pass "DEMO.COM" ||
    fail "DEMO.COM" "differs from the build's"
fi

# In a folder of its own, as an unprivileged user where there is one: a frame written there.
mkdir "$work/home"
[ ${#as_user[@]} -gt 0 ] && chown 65534:65534 "$work/home"
status=0
(cd "$work/home" && "${as_user[@]}" "$prefix/bin/demo-capture" --frames 3 --png 2 frame.png) \
  >"$out" 2>"$err" || status=$?
if [ "$status" -eq 0 ] && [ "$(head -c 4 "$work/home/frame.png" | tail -c 3)" = PNG ] &&
  [ "$(cat "$out")" = "$banner" ]; then
  pass "a frame from the installed tool"
else
  fail "a frame from the installed tool" "status $status; $(head -c 300 "$err")"
fi

# man finds the manuals under the prefix.
if command -v man >/dev/null; then
  for page in demo-capture demo-soak $([ "$window" = 1 ] && echo "$name"); do
    found=$(MANPATH=$prefix/share/man man -w "$page" 2>&1)
    [ "${found#"$prefix"/share/man/}" != "$found" ] && pass "man $page" || fail "man $page" "$found"
  done
else
  skip_case "man finds the manuals" "man is not installed (Debian package man-db)"
fi

# The uninstall the README gives: the files, then the folders of the project's own that they
# leave empty (the shared ones, bin/ and share/man/man1/, stay as the system has them).
xargs rm <"$work/manifest"
find "$prefix" -depth -type d -path "*/$name*" -empty -delete
left=$(find "$prefix" -type f -o -type l -o -type d -path "*/$name*")
[ -z "$left" ] && pass "uninstall" || fail "uninstall" "left: $left"
finish
