#pragma once
// Generated from the engine's design tables by a table extraction script;
// do not edit by hand. The tests check it against the known values.

enum FEResourceType : unsigned int {
    RT_None = 0,
    RT_Image = 1,
    RT_Font = 2,
    RT_Model = 3,
    RT_Movie = 4,
    RT_Effect = 5,
    RT_AnimImage = 6,
    RT_MultiImage = 7,
};

enum FEResourceRequestFlags : unsigned int {
    FR_ShapeResource = 0x40000000,
    FR_UnnecessaryLoad = 0x80000000,
};
