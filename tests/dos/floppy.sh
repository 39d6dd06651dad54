#!/usr/bin/env bash
# A 1.44 MB floppy image that boots DEMO.COM on a PC's own BIOS, without DOS: the loader of
# qemu_boot.S in the boot sector, DEMO.COM from the second sector on, zeros to the end.
#
#   floppy.sh DEMO.COM IMAGE
#
# Needs g++ (its preprocessor and GNU as, for the loader) and GNU ld; CXX names another g++.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 DEMO.COM IMAGE" >&2; exit 2; }
com=$1
image=$2
loader=$(cd "$(dirname "$0")" && pwd)/qemu_boot.S

# Made beside the image, so that it is renamed into place whole.
work=$(mktemp -d "$(dirname "$image")/.floppy.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The loader takes the file in with .incbin "DEMO.COM" and counts its sectors itself.
cp "$com" "$work/DEMO.COM"
"${CXX:-g++}" -m32 -c -I "$work" -o "$work/boot.o" "$loader"
# The BIOS loads the boot sector at 0000h:7C00h.
ld -m elf_i386 -Ttext=0x7C00 --oformat=binary -o "$work/floppy.img" "$work/boot.o"
chmod 644 "$work/floppy.img"
mv -f "$work/floppy.img" "$image"
