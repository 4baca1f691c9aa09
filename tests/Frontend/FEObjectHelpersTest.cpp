// Object helpers: geometry in screen units, scales against texture sizes,
// formatted texts bounded by the string's buffer, last-button records.

#include "tests/Frontend/DrawingSupport.hpp"

#include "FEng/FEHash.hpp"
#include "Frontend/FEObjectHelpers.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace Drawing;

namespace {

// Checks the front end's object helpers on objects built in memory: corners, scales, visibility,
// texts, multi-image layers, button records, movie names and hit tests. The fixture calls Start
// before each test, and the tests then make their own objects with Make, At or MakeString. Many
// cases turn on limits, where a text is cut to its buffer or a call on a null object, a bad layer
// or a full table has no effect.
class FEObjectHelpersTest : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
};

// Pos is the object's centre, not its corner, so the expected corners lie half a size away. The
// data block is sized for an image whatever T is.
template <class T> std::unique_ptr<T> At(float x, float y, float w, float h) {
    std::unique_ptr<T> obj(Make<T>(sizeof(FEImageData)));
    obj->GetObjData()->Pos = {x, y, 1};
    obj->GetObjData()->Size = {w, h, 1};
    return obj;
}

TEST_F(FEObjectHelpersTest, GroupTopLeftIsTheChildrensSmallestPlusTheGroupsPosition) {
    std::unique_ptr<FEGroup> empty(Make<FEGroup>(sizeof(FEObjData)));
    empty->GetObjData()->Pos = {7, -3, 1};
    float x = 0, y = 0;
    FE::Object::GetTopLeft(empty.get(), x, y);
    EXPECT_FLOAT_EQ(x, 7);
    EXPECT_FLOAT_EQ(y, -3);

    // A child at (10, 10) of size (20, 20) has its top-left at (0, 0).
    std::unique_ptr<FEGroup> group(Make<FEGroup>(sizeof(FEObjData)));
    group->GetObjData()->Pos = {100, 0, 1};
    // The child is released as it joins the group, so the test's own pointer no longer deletes it.
    FEImage *child = At<FEImage>(10, 10, 20, 20).release();
    group->AddObject(child);
    FE::Object::GetTopLeft(group.get(), x, y);
    EXPECT_FLOAT_EQ(x, 100);
    EXPECT_FLOAT_EQ(y, 0);
    FE::Object::GetBottomRight(group.get(), x, y);
    // The child's far corner is 10 + 20 / 2 = 20 on both axes, and the group's position (100, 0)
    // makes it (120, 20).
    EXPECT_FLOAT_EQ(x, 120);
    EXPECT_FLOAT_EQ(y, 20);

    // A second child further up and left moves the corner.
    group->AddObject(At<FEImage>(-5, 2, 4, 8).release());
    FE::Object::GetTopLeft(group.get(), x, y);
    // The new child's corner is (-5 - 2, 2 - 4) = (-7, -2), which beats the first child's (0, 0);
    // adding the group's 100 gives x = 93.
    EXPECT_FLOAT_EQ(x, 93);
    EXPECT_FLOAT_EQ(y, -2);
}

TEST_F(FEObjectHelpersTest, SetTopLeftThenGetTopLeftGivesThePointBack) {
    // The negative width stands for a mirrored image. The corner must use its absolute value: 15.5
    // + 30 / 2 = 30.5 for the centre, where the signed width would give 0.5.
    auto image = At<FEImage>(0, 0, -30, 12);
    FE::Object::SetTopLeft(image.get(), 15.5f, -4.0f);
    float x = 0, y = 0;
    FE::Object::GetTopLeft(image.get(), x, y);
    EXPECT_FLOAT_EQ(x, 15.5f);
    EXPECT_FLOAT_EQ(y, -4.0f);
    EXPECT_FLOAT_EQ(image->GetObjData()->Pos.x, 30.5f);
    EXPECT_FLOAT_EQ(image->GetObjData()->Pos.z, 1.0f);
}

TEST_F(FEObjectHelpersTest, ScaleIsTheSizeOverTheTextureSize) {
    Loaded textures({White("HELPERS_TEX64", 64, 32)}, {});
    auto image = At<FEImage>(0, 0, 10, 10);
    image->Handle = bStringHash("HELPERS_TEX64");
    image->Flags = 0;
    // The texture is 64 by 32, so scale 1 gives a width of 64 and scale 0.5 a height of 16.
    FE::Object::SetScaleX(image.get(), 1.0f);
    EXPECT_FLOAT_EQ(image->GetObjData()->Size.x, 64.0f);
    EXPECT_NE(image->Flags & FF_DirtyCode, 0u);
    FE::Object::SetScaleY(image.get(), 0.5f);
    EXPECT_FLOAT_EQ(image->GetObjData()->Size.y, 16.0f);
    EXPECT_FLOAT_EQ(FE::Object::GetScaleX(image.get()), 1.0f);
    EXPECT_FLOAT_EQ(FE::Object::GetScaleY(image.get()), 0.5f);

    // The same scale again is no change.
    image->Flags = 0;
    FE::Object::SetScaleX(image.get(), 1.0f);
    EXPECT_EQ(image->Flags & FF_DirtyCode, 0u);
}

TEST_F(FEObjectHelpersTest, VisibilityChangesMarkDirtyOnlyWhenTheStateChanges) {
    auto image = At<FEImage>(0, 0, 1, 1);
    // With no flag set the object is already visible, so showing it must leave the flags alone;
    // hiding it sets bit 1 along with both dirty flags.
    image->Flags = 0;
    FE::Object::SetVisible(image.get());
    EXPECT_EQ(image->Flags, 0u);
    FE::Object::SetInvisible(image.get());
    EXPECT_EQ(image->Flags, 1u | FF_Dirty | FF_DirtyCode);
    FE::Object::SetInvisible(nullptr);
}

TEST_F(FEObjectHelpersTest, PrintfKeepsWhatTheStringsBufferHolds) {
    std::unique_ptr<FEString> s(MakeString(0, "1234567"));
    // Seven characters and the terminator make 8. The full text "abcdef-42" has 9 characters, so
    // Printf returns 9 while the buffer keeps only "abcdef-".
    ASSERT_EQ(s->string.mulBufferLength, 8u);
    const int n = FE::String::Printf(s.get(), "{0:s}-{1:d}", "abcdef", 42);
    EXPECT_EQ(n, 9);
    ASSERT_NE(s->GetString(), nullptr);
    EXPECT_EQ(FEWideString::GetStringLength(s->GetString()), 7u);
    EXPECT_EQ(s->GetString()[0], 'a');
    EXPECT_EQ(s->GetString()[6], '-');
    EXPECT_NE(s->Flags & FEString::FF_GameText, 0u);
    EXPECT_EQ(FE::String::Printf(static_cast<FEObject *>(nullptr), "{0:d}", 1), -1);
    // A localised text is no printf format: its percent signs stay, and a
    // placeholder without its argument prints nothing.
    std::unique_ptr<FEString> wide(MakeString(0, std::string(40, '.').c_str()));
    FE::String::Printf(wide.get(), "100% {0:s}%n{1:d}!", "sure");
    ASSERT_NE(wide->GetString(), nullptr);
    std::string got;
    for (const short *c = wide->GetString(); *c; ++c)
        got.push_back(static_cast<char>(*c));
    EXPECT_EQ(got, "100% sure%n!");

    // A group sets the same text on every string inside it.
    std::unique_ptr<FEGroup> group(Make<FEGroup>(sizeof(FEObjData)));
    FEString *a = MakeString(0, "......");
    FEString *b = MakeString(0, "......");
    group->AddObject(a);
    group->AddObject(b);
    // For a group the result is 0, not a text length as for a single string.
    EXPECT_EQ(FE::String::Printf(group.get(), "x{0:d}", 7), 0);
    for (FEString *child : {a, b}) {
        ASSERT_NE(child->GetString(), nullptr);
        EXPECT_EQ(child->GetString()[0], 'x');
        EXPECT_EQ(child->GetString()[1], '7');
    }
}

// The group callbacks change the string children only, each child cut to
// its own buffer, and go on over every child.
TEST_F(FEObjectHelpersTest, GroupCallbacksSetTextsOnEveryStringChildOnly) {
    std::unique_ptr<FEGroup> group(Make<FEGroup>(sizeof(FEObjData)));
    // Three dots leave room for three characters and the terminator, so "abcdefg" becomes "abc"
    // here and fits whole in the ten-character string.
    FEString *small = MakeString(0, "...");
    FEImage *image = Make<FEImage>(sizeof(FEImageData));
    FEString *large = MakeString(0, "..........");
    group->AddObject(small);
    group->AddObject(image);
    group->AddObject(large);
    // Narrows each character, which is enough for these ASCII texts, and gives an empty string
    // when there is no text.
    auto text = [](FEString *s) {
        std::string got;
        for (const short *c = s->GetString(); c && *c; ++c)
            got.push_back(static_cast<char>(*c));
        return got;
    };
    FEngGroupFEPrintf printf("abcdefg");
    group->ForAllChildren(&printf);
    EXPECT_EQ(text(small), "abc");
    EXPECT_EQ(text(large), "abcdefg") << "a short child does not cut the text for the next";
    EXPECT_NE(large->Flags & FEString::FF_GameText, 0u);
    const short wide[] = {'W', 'x', 0};
    FEngSetGroupString set(wide);
    group->ForAllChildren(&set);
    EXPECT_EQ(text(small), "Wx");
    EXPECT_EQ(text(large), "Wx");
    // A label replaces the game's own text, so it must also clear the FF_GameText flag that the
    // printf callback set.
    FEngSetGroupLanguageHash label(0x12345678u);
    group->ForAllChildren(&label);
    for (FEString *s : {small, large}) {
        EXPECT_EQ(s->LabelHash, 0x12345678u);
        EXPECT_EQ(s->Flags & FEString::FF_GameText, 0u);
    }
    EXPECT_EQ(image->Type, static_cast<uint32_t>(FE_Image));
}

// A multi-image's layers: three textures and mask corners, nothing beyond.
TEST_F(FEObjectHelpersTest, MultiImageLayersHoldTheirTexturesAndMaskCorners) {
    std::unique_ptr<FEMultiImage> mi(Make<FEMultiImage>(sizeof(FEMultiImageData)));
    mi->hTexture[0] = 11;
    mi->hTexture[2] = 33;
    EXPECT_EQ(mi->GetTexture(0), 11u);
    EXPECT_EQ(mi->GetTexture(2), 33u);
    EXPECT_EQ(mi->GetTexture(3), 0xFFFFFFFFu);
    EXPECT_EQ(mi->GetTexture(-1), 0xFFFFFFFFu);
    // Each layer gets its own corners, so a mix-up shows: layer 2 has left 0.2, layer 1 has bottom
    // 0.7 and layer 2 has bottom 0.8.
    for (int layer = 0; layer < 3; ++layer)
        mi->SetUVs(layer, {0.1f * layer, 0.2f}, {0.5f, 0.6f + 0.1f * layer});
    const auto *d = reinterpret_cast<const FEMultiImageData *>(mi->pData);
    EXPECT_FLOAT_EQ(d->TopLeftUV[2].x, 0.2f);
    EXPECT_FLOAT_EQ(d->BottomRightUV[1].y, 0.7f);
    FEVector2 ul{-1, -1}, lr{-1, -1};
    mi->GetUVs(1, ul, lr);
    EXPECT_FLOAT_EQ(ul.x, 0.1f);
    EXPECT_FLOAT_EQ(lr.y, 0.7f);
    // Layer 3 is ignored both ways; the block is left as it was.
    mi->SetUVs(3, {9, 9}, {9, 9});
    FEVector2 untouched{-1, -1}, untouched2{-1, -1};
    mi->GetUVs(3, untouched, untouched2);
    EXPECT_FLOAT_EQ(untouched.x, -1.0f);
    EXPECT_FLOAT_EQ(d->BottomRightUV[2].y, 0.8f);
    // A data block too small for the layers is never written.
    std::unique_ptr<FEMultiImage> small(Make<FEMultiImage>(sizeof(FEImageData)));
    small->SetUVs(0, {9, 9}, {9, 9});
    // Reading is refused as well, so the outputs keep the -1 they have held since before the layer
    // 3 calls.
    small->GetUVs(0, untouched, untouched2);
    EXPECT_FLOAT_EQ(untouched.x, -1.0f);
}

TEST_F(FEObjectHelpersTest, BoundedFormattersNeverWritePastTheirOutput) {
    const std::string longText(1000, 'q');
    // The formatted text is cut to 399 characters before it is hashed, so 1000 letters hash like
    // 399.
    EXPECT_EQ(FE::String::HashString("%s", longText.c_str()), bStringHash(std::string(399, 'q').c_str()));
    EXPECT_EQ(FE::String::HashString("SLOT%d", 3), bStringHash("SLOT3"));

    const unsigned short text[] = {'p', 'a', 's', 's', 0};
    char hidden[3];
    // Three bytes hold two stars and the terminator, and the returned pointer stands on that
    // terminator.
    char *end = FE::String::SNMakeHidden(hidden, sizeof hidden, text);
    EXPECT_STREQ(hidden, "**");
    EXPECT_EQ(end, hidden + 2);

    // LocSPrintf is bounded by its array: the guard bytes after it stay.
    struct {
        char Out[6];
        char Guard[4];
    } into;
    // Both arrays are filled with '#', so a write past Out would show in Guard, which follows it
    // directly.
    std::memset(&into, '#', sizeof into);
    FE::String::LocSPrintf(into.Out, "{0:s}-{1:d}", "abcdef", 42);
    EXPECT_STREQ(into.Out, "abcde");
    EXPECT_EQ(std::string(into.Guard, 4), "####");
}

TEST_F(FEObjectHelpersTest, LastButtonRecordsAreFiftyAndAFullTableStoresNothing) {
    // The table is global, so it is emptied before the test, to have every record free, and again
    // after it.
    gScreenButtonData = ScreenButtonData();
    for (int i = 0; i < ScreenButtonData::kNumRecords; ++i) {
        const std::string name = "Screen" + std::to_string(i) + ".fng";
        FE::Button::SetLastButton(name.c_str(), static_cast<unsigned char>(i));
    }
    // The table is full now, but this screen already has a record, so its button changes from 3 to
    // 77. The lookup below uses other letter case, since FEHashUpper ignores case.
    FE::Button::SetLastButton("Screen3.fng", 77);
    ScreenButtonDatum *d = FE::Button::FindScreenButtonDatum(FEHashUpper("SCREEN3.FNG"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->LastButton, 77);
    FE::Button::SetLastButton("Screen50.fng", 9);
    EXPECT_EQ(FE::Button::FindScreenButtonDatum(FEHashUpper("Screen50.fng")), nullptr);
    gScreenButtonData = ScreenButtonData();
}

TEST_F(FEObjectHelpersTest, MovieNamesAreCutToTheirBlock) {
    std::unique_ptr<FEMovie> movie(Make<FEMovie>(sizeof(FEImageData)));
    // The block proper is 256 bytes, 255 characters and a terminator; the last byte is a guard
    // that must stay '#'.
    char block[257];
    std::memset(block, '#', sizeof block);
    movie->pHandle = block;
    const std::string name(300, 'm');
    FE::Movie::SetMovieName(movie.get(), name.c_str());
    EXPECT_EQ(std::strlen(block), 255u);
    EXPECT_EQ(block[256], '#');
    // The block is a local declared after the movie and so ends first; the movie must not be
    // destroyed still pointing at it.
    movie->pHandle = nullptr;
}

TEST_F(FEObjectHelpersTest, HitTestsUseTheRotatedBounds) {
    // Centred at (100, 50), the image covers x 80 to 120 and y 45 to 55. Turned by 90 degrees it
    // covers x 95 to 105 and y 30 to 70, so (100, 68) comes inside and (119, 54) falls outside.
    auto image = At<FEImage>(100, 50, 40, 10);
    EXPECT_TRUE(FE::Object::TestForIntersection(119, 54, image.get()));
    EXPECT_FALSE(FE::Object::TestForIntersection(100, 60, image.get()));
    FE::Object::SetRotationZ(image.get(), 90.0f);
    EXPECT_TRUE(FE::Object::TestForIntersection(100, 68, image.get()));
    EXPECT_FALSE(FE::Object::TestForIntersection(119, 54, image.get()));
    EXPECT_FALSE(FE::Object::TestForIntersection(0, 0, nullptr));
}

} // namespace
