// The forms name Tahoma, which Linux systems rarely have. fontconfig's usual
// stand-in, DejaVu Sans, is about a tenth wider, so texts laid out for Tahoma
// (the MAC address panel, the labels of the setup dialog) would be cut off;
// DejaVu Sans Condensed comes close to Tahoma's widths and covers Cyrillic.
// Where it is missing as well, fontconfig's choice stands.
#pragma once

void SubstituteFormFonts();
