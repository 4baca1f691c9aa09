// The object type library and the engine's colour.
#include "FEngTestSupport.hpp"

#include "FEng/FECodeListBox.hpp"
#include "FEng/FEListBox.hpp"
#include "FEng/FEString.hpp"
#include "FEng/FETypeLib.hpp"

#include <cstddef>
#include <typeinfo>

// The data records are laid out like C structs; their offsets are taken
// as such.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

// Every test gets its own library, since lib is a member of the fixture. The base SetUp runs
// first, so the engine pool exists before Startup, and a failed Startup ends the test before its
// body. The tests then compare the library's types, fields and default values with the C++
// records, and check that the objects and scripts it builds agree with them.
class FETypeLibTest : public FEngTest {
protected:
    FETypeLib lib;
    void SetUp() override {
        FEngTest::SetUp();
        ASSERT_TRUE(lib.Startup());
    }
};

TEST_F(FETypeLibTest, TypesHaveTheDataBlocksOfTheirRecords) {
    struct Expect {
        unsigned int Type;
        size_t Size;
    };
    // The sizes come from the records themselves, so a record that changes without its type
    // description fails here. Simple images, strings and groups have no data beyond the common
    // FEObjData.
    const Expect expect[] = {
        {FE_Image, sizeof(FEImageData)},           {FE_ColoredImage, sizeof(FEColoredImageData)},
        {FE_AnimImage, sizeof(FEAnimImageData)},   {FE_SimpleImage, sizeof(FEObjData)},
        {FE_MultiImage, sizeof(FEMultiImageData)}, {FE_String, sizeof(FEObjData)},
        {FE_Model, sizeof(FEModelData)},           {FE_Group, sizeof(FEObjData)}};
    for (const Expect &e : expect) {
        FETypeNode *t = lib.FindType(e.Type);
        ASSERT_NE(t, nullptr) << e.Type;
        EXPECT_EQ(t->GetTypeSize(), e.Size) << t->GetName();
    }
    for (const FETypeLibEntry &entry : FETypeLibTypes)
        EXPECT_EQ(lib.FindType(entry.TypeID)->GetTypeSize(), entry.DataSize) << entry.Name;
    FETypeNode *cbv = lib.FindType(FE_ColoredImage);
    EXPECT_STREQ(cbv->GetName(), "CBV Image");
    // The 84 bytes before the first corner colour and four colours of 16 bytes each make 148.
    EXPECT_EQ(cbv->GetTypeSize(), 148u);
    // The lower-case spelling must find the same field as the next line, so field names are
    // matched without regard to case.
    ASSERT_NE(cbv->GetField("top left"), nullptr);
    EXPECT_EQ(cbv->GetField("Top Left")->Offset, 84u);
    EXPECT_EQ(cbv->GetField("Bottom Left")->Offset, offsetof(FEColoredImageData, VertexColors[3]));
    EXPECT_STREQ(lib.FindType(12)->GetName(), "MultiImage");
    EXPECT_EQ(lib.FindType(0), nullptr);
    EXPECT_EQ(lib.List.GetNumElements(), 12u);
}

TEST_F(FETypeLibTest, MultiImageMasksAndTheirUiFlags) {
    FETypeNode *t = lib.FindType(FE_MultiImage);
    struct Field {
        const char *Name;
        uint32_t Offset;
        bool Shown;
    };
    // Each mask corner is a vector of two floats, so offsets rise by 8: three upper-left corners
    // from 84, three lower-right ones from 108, then the pivot at 132. Only the first mask of each
    // corner is shown.
    const Field fields[] = {{"Mask: Upper Left", 84, true},      {"Mask 2: Upper Left", 92, false},
                            {"Mask 3: Upper Left", 100, false},  {"Mask: Lower Right", 108, true},
                            {"Mask 2: Lower Right", 116, false}, {"Mask 3: Lower Right", 124, false},
                            {"Pivot Rot (Z)", 132, true}};
    for (const Field &f : fields) {
        FEFieldNode *n = t->GetField(f.Name);
        ASSERT_NE(n, nullptr) << f.Name;
        EXPECT_EQ(n->Offset, f.Offset) << f.Name;
        EXPECT_EQ(n->showInUI, f.Shown) << f.Name;
    }
    // The vector starts at zero, so the ones checked below must have been written by GetDefault.
    FEVector2 lr{};
    t->GetField("Mask 3: Lower Right")->GetDefault(&lr);
    EXPECT_EQ(lr.x, 1.0f);
    EXPECT_EQ(lr.y, 1.0f);
}

TEST_F(FETypeLibTest, ColourPacksClampedAndUnpacks) {
    // The arguments run blue, green, red, alpha. -5 clamps to 00, 300 to FF, 128 is 80 and 255 is
    // FF, which pack with alpha on top as FF80FF00.
    EXPECT_EQ(static_cast<uint32_t>(FEColor(-5, 300, 128, 255)), 0xFF80FF00u);
    FEColor c(0x80402010u);
    EXPECT_EQ(c.a, 0x80);
    EXPECT_EQ(c.r, 0x40);
    EXPECT_EQ(c.g, 0x20);
    EXPECT_EQ(c.b, 0x10);
    EXPECT_EQ(static_cast<uint32_t>(c), 0x80402010u);
    // Clamping belongs to packing, not to arithmetic: blue is 1 - 5 = -4, and red goes 3 - 5 = -2
    // and back to 2 after adding 4.
    FEColor d = FEColor(1, 2, 3, 4) - FEColor(5, 5, 5, 5);
    EXPECT_EQ(d.b, -4); // deltas stay negative
    d += FEColor(4, 4, 4, 4);
    EXPECT_EQ(d.r, 2);
}

TEST_F(FETypeLibTest, AnimImageScriptTracksEveryField) {
    FEScript *s = lib.CreateObjectScript(lib.FindType(FE_AnimImage));
    ASSERT_EQ(s->TrackCount, 8u);
    // These offsets count 32-bit units, not bytes. The colour takes 4 units, so the next field is
    // at 4; the quaternion at 10 takes 16 bytes, so its successor is at 14; the last track, at 21,
    // starts at byte 84.
    const int offsets[] = {0, 4, 7, 10, 14, 17, 19, 21};
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(s->pTracks[i].LongOffset, offsets[i]) << i;
        EXPECT_EQ(s->pTracks[i].BaseKey.tTime, -1);
        EXPECT_EQ(s->pTracks[i].InterpAction, 0);
    }
    EXPECT_EQ(s->pTracks[7].ParamType, PT_Int);
    EXPECT_EQ(s->pTracks[7].InterpType, IT_Linear);
    EXPECT_EQ(s->pTracks[3].ParamSize, 16);
    // Unlike the data block of a new object, the base keys carry the field defaults: opaque white,
    // a rotation with w of 1 and a size of 1.
    EXPECT_EQ(static_cast<uint32_t>(s->pTracks[0].BaseKey.GetVal<FEColor>()), 0xFFFFFFFFu);
    FEQuaternion rot = s->pTracks[3].BaseKey.GetVal<FEQuaternion>();
    EXPECT_EQ(rot.w, 1.0f);
    FEVector3 size = s->pTracks[4].BaseKey.GetVal<FEVector3>();
    EXPECT_EQ(size.z, 1.0f);
    EXPECT_EQ(FEKeyInterpDefault[PT_Bool], IT_None);
    // The script was never added to an object, so the test deletes it itself.
    delete s;
}

TEST_F(FETypeLibTest, CreatesObjectsOfTheirClassesWithInitScripts) {
    struct Case {
        unsigned int Type;
        // type_info cannot be copied, so the case keeps a reference; the objects that typeid names
        // live as long as the program.
        const std::type_info &Class;
    };
    const Case cases[] = {{FE_Image, typeid(FEImage)},           {FE_ColoredImage, typeid(FEColoredImage)},
                          {FE_AnimImage, typeid(FEAnimImage)},   {FE_SimpleImage, typeid(FESimpleImage)},
                          {FE_MultiImage, typeid(FEMultiImage)}, {FE_String, typeid(FEString)},
                          {FE_Model, typeid(FEModel)},           {FE_Movie, typeid(FEMovie)},
                          {FE_Effect, typeid(FEObject)},         {FE_List, typeid(FEListBox)},
                          {FE_Group, typeid(FEGroup)},           {FE_CodeList, typeid(FECodeListBox)}};
    for (const Case &c : cases) {
        FETypeNode *t = lib.FindType(c.Type);
        FEObject *obj = lib.CreateFEObject(t, true);
        ASSERT_NE(obj, nullptr);
        // typeid of the dereferenced pointer gives the dynamic class, so the match is exact: an
        // effect must be a plain FEObject and not something derived from it.
        EXPECT_EQ(typeid(*obj), c.Class) << t->GetName();
        EXPECT_EQ(obj->Type, c.Type);
        EXPECT_EQ(obj->DataSize, t->GetTypeSize());
        ASSERT_NE(obj->pCurrentScript, nullptr);
        EXPECT_EQ(obj->pCurrentScript->ID, FEScriptID_Init);
        EXPECT_EQ(obj->Scripts.GetNumElements(), 1u);
        EXPECT_EQ(Data(obj)->Col.a, 0); // the block is cleared, not set from the defaults
        delete obj;
    }
    // With false as the second argument no Init script is made, so the script list stays empty.
    auto *multi = static_cast<FEMultiImage *>(lib.CreateFEObject(lib.FindType(FE_MultiImage), false));
    EXPECT_EQ(multi->Scripts.GetNumElements(), 0u);
    EXPECT_EQ(multi->TextureFlags[2], 1u);
    EXPECT_EQ(multi->hTexture[0], 0u);
    delete multi;
    // Set only after the loop above, which expects a single script per object. The flag belongs to
    // this test's own library and does not reach other tests.
    lib.bAutoCreateHideScripts = true;
    FEObject *obj = lib.CreateFEObject(lib.FindType(FE_Image), true);
    FEScript *hide = obj->FindScript(FEHashUpper("Hide"));
    ASSERT_NE(hide, nullptr);
    // The Hide script's colour base key is zero in all four channels, so alpha is zero too.
    // Creating it leaves Init as the current script.
    EXPECT_EQ(static_cast<uint32_t>(hide->FindTrack(FETrack_Color)->BaseKey.GetVal<FEColor>()), 0u);
    EXPECT_EQ(obj->pCurrentScript->ID, FEScriptID_Init);
    delete obj;
}

} // namespace
