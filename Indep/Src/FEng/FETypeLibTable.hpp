#pragma once
// Generated from the engine's design tables by a table extraction script;
// do not edit by hand. The tests check it against the known values.

#include "FEng/FEObjectTables.hpp"

// Field names of the object data blocks.
constexpr const char FEFieldColor[] = "Color";
constexpr const char FEFieldPivot[] = "Pivot";
constexpr const char FEFieldPosition[] = "Position";
constexpr const char FEFieldRotation[] = "Rotation";
constexpr const char FEFieldSize[] = "Size";
constexpr const char FESourceUL[] = "Source: Upper Left";
constexpr const char FESourceLR[] = "Source: Lower Right";
constexpr const char FETopLeftColor[] = "Top Left";
constexpr const char FETopRightColor[] = "Top Right";
constexpr const char FEBottomRightColor[] = "Bottom Right";
constexpr const char FEBottomLeftColor[] = "Bottom Left";
constexpr const char FEFrameNumber[] = "Frame Number";
constexpr const char FEMaskUL[] = "Mask: Upper Left";
constexpr const char FEMaskNUL[] = "Mask %d: Upper Left";
constexpr const char FEMaskLR[] = "Mask: Lower Right";
constexpr const char FEMaskNLR[] = "Mask %d: Lower Right";
constexpr const char FEPivot[] = "Pivot Rot (Z)";
constexpr const char FESourceTileU[] = "Source Tile U";
constexpr const char FESourceTileV[] = "Source Tile V";
constexpr const char FEMaskTileU[] = "Mask Tile U";
constexpr const char FEMaskTileV[] = "Mask Tile V";

// Type names and identifiers, in registration order, with the data size of each.
struct FETypeLibEntry {
    const char *Name;
    unsigned int TypeID;
    unsigned int DataSize;
};
constexpr FETypeLibEntry FETypeLibTypes[12] = {
    {"Image", FE_Image, 84},
    {"CBV Image", FE_ColoredImage, 148},
    {"Anim Image", FE_AnimImage, 88},
    {"Simple Image", FE_SimpleImage, 68},
    {"MultiImage", FE_MultiImage, 144},
    {"String", FE_String, 68},
    {"Model", FE_Model, 68},
    {"Movie", FE_Movie, 68},
    {"Effect", FE_Effect, 68},
    {"List", FE_List, 68},
    {"Group", FE_Group, 68},
    {"Code List", FE_CodeList, 68},
};
