// Each minimap's calibration: world x, world y, rotation (degrees) and scale
// (metres per interface unit) that put a car's position on the map picture.
// The sample circuit's club loop (layout 234588884), its picture in
// GLOBAL\HUDTEXRACE.BIN.
MINIMAP_234588884: -70.0000 -170.0000 -90.0 2.666667
// The whole circuit (layout 3459034693), its picture in GLOBAL\HUDTEXRACE.BIN.
MINIMAP_3459034693: -952.0000 -220.0000 -90.0 11.5
