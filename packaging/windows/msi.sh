#!/usr/bin/env bash
# Builds the installer from the ready-to-run folder with wixl: wixl-heat
# lists the folder's files as components, each folder below gets one more
# that removes it on uninstall (wixl ignores RemoveFolder/@Directory, so the
# component has to sit in that folder), and wixl makes the x64 package
# (it ignores Package/@Platform).
#   msi.sh MAPPE KARTEI.WXS SYMBOL.ico VERSION AUSGABE.msi
set -euo pipefail
mappe=$1 wxs=$2 symbol=$3 version=$4 ausgabe=$5
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$mappe" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) |
  wixl-heat -p '' --directory-ref INSTALLDIR --var var.Mappe --component-group Dateien --win64 >"$tmp/heat.wxs"
python3 - "$tmp/heat.wxs" "$tmp/dateien.wxs" <<'PY'
import hashlib, sys, xml.etree.ElementTree as ET
W = "http://schemas.microsoft.com/wix/2006/wi"
ET.register_namespace("", W)
baum = ET.parse(sys.argv[1])
gruppe = baum.find(f".//{{{W}}}ComponentGroup")
for ordner in baum.iter(f"{{{W}}}Directory"):
    if ordner.get("Name") == ".":
        continue  # the install folder itself, removed by kartei.wxs
    kennung = "ord" + hashlib.md5(ordner.get("Id").encode()).hexdigest().upper()
    teil = ET.SubElement(ordner, f"{{{W}}}Component", Id=kennung, Guid="*", Win64="yes")
    ET.SubElement(teil, f"{{{W}}}RemoveFolder", Id="rm" + kennung[3:], On="uninstall")
    ET.SubElement(teil, f"{{{W}}}RegistryValue", Root="HKLM", Key=r"Software\Kartei-Entwickler\Kartei",
                  Name="Ordner " + ordner.get("Name"), Type="integer", Value="1", KeyPath="yes")
    ET.SubElement(gruppe, f"{{{W}}}ComponentRef", Id=kennung)
baum.write(sys.argv[2], encoding="utf-8", xml_declaration=True)
PY
upgrade=$(sed -n 's/.*UpgradeCode="\([^"]*\)".*/\1/p' "$wxs")
produktcode=$(python3 -c 'import sys, uuid; print(uuid.uuid5(uuid.UUID(sys.argv[1]), sys.argv[2]))' "$upgrade" "$version")
# wixl takes sources relative to where it runs.
ln -s "$(realpath "$mappe")" "$tmp/kartei"
cp "$symbol" "$tmp/kartei.ico"
ausgabe=$(realpath -m "$ausgabe")
wxs=$(realpath "$wxs")
(cd "$tmp" && wixl -a x64 -D Version="$version" -D Produktcode="$produktcode" -D Mappe=kartei \
  -D Symbol=kartei.ico -D Win64=yes -o "$ausgabe" "$wxs" dateien.wxs)
