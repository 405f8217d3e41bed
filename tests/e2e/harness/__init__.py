"""Drives the real brisca-directory program from outside, inside the private
desktop of scripts/with-desktop.sh: processes, X windows (xdotool, xprop),
screenshots (ImageMagick) and the files the program leaves behind."""
