#pragma once
// Generated from the engine's design tables by a table extraction script;
// do not edit by hand. The tests check it against the known values.

enum FEObjType : unsigned int {
    FE_None = 0,
    FE_Image = 1,
    FE_String = 2,
    FE_Model = 3,
    FE_List = 4,
    FE_Group = 5,
    FE_CodeList = 6,
    FE_Movie = 7,
    FE_Effect = 8,
    FE_ColoredImage = 9,
    FE_AnimImage = 10,
    FE_SimpleImage = 11,
    FE_MultiImage = 12,
    FE_UserMin = 256,
};

enum FEObject_Flags : unsigned int {
    FF_HideInEdit = 0x80000000,
    FF_AffectAllScripts = 0x40000000,
    FF_PerspectiveProjection = 0x20000000,
    FF_IsButton = 0x10000000,
    FF_ObjectLocked = 0x08000000,
    FF_IgnoreButton = 0x04000000,
    FF_Dirty = 0x02000000,
    FF_DirtyTransform = 0x01000000,
    FF_DirtyColor = 0x00800000,
    FF_DirtyCode = 0x00400000,
    FF_CodeSuppliedResource = 0x00200000,
    FF_UsesLibraryObject = 0x00100000,
    FF_DontNavigate = 0x00080000,
    FF_SaveStaticTracks = 0x00040000,
    FF_MouseObject = 0x00020000,
};

enum FEKeyTrack_Indices : int {
    FETrack_Color = 0,
    FETrack_Pivot = 1,
    FETrack_Position = 2,
    FETrack_Rotation = 3,
    FETrack_Size = 4,
    FETrack_UpperLeft = 5,
    FETrack_LowerRight = 6,
    FETrack_FrameNumber = 7,
    FETrack_Color1 = 7,
    FETrack_Color2 = 8,
    FETrack_Color3 = 9,
    FETrack_Color4 = 10,
    Num_BaseFETracks = 11,
};

// Word offset in the object data block of the field each track index animates.
constexpr int FETrackOffsets[Num_BaseFETracks] = {0, 4, 7, 10, 14, 17, 19, 21, 25, 29, 33};

enum FEParamType : unsigned char {
    PT_Bool = 0,
    PT_Int = 1,
    PT_Float = 2,
    PT_Vector2 = 3,
    PT_Vector3 = 4,
    PT_Quaternion = 5,
    PT_Color = 6,
};

// Value size in bytes by FEParamType.
constexpr unsigned char FEKeyTypeSize[7] = {4, 4, 4, 8, 12, 16, 16};

enum FEInterpMethod : unsigned char {
    IT_None = 0,
    IT_Linear = 1,
    IT_Spline = 2,
    IT_MoveToLinear = 3,
    IT_MoveToSpline = 4,
};

enum FEPlayActions : unsigned char {
    AT_Once = 0,
    AT_Loop = 1,
    AT_PingPong = 2,
};
