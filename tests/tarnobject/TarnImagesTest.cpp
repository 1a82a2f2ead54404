/*
 * Tests the image data module and TypeImageIndex. The first test creates a TImagedata and checks
 * its four icon lists by count and 16×16 size. It also checks that the global Imagedata points at
 * the module and is cleared when the module is freed. The second test builds objects by type code,
 * name, switch value and alt flag, and compares the index TypeImageIndex returns; 255 is the
 * result for unmatched cases and for nullptr.
 */
#include "tarnobject/TarnImages.h"

#include "platform/ImageList.h"
#include "tarnobject/TarnObject.h"

#include <gtest/gtest.h>

namespace {
// A network object of a given type code, with a switch in its (FK_Bool, 1) field.
class TTypedObject : public TTarnObject {
public:
    uint8_t Switch = 0;
    // This exposes Switch as the (FK_Bool, 1) field, so TypeImageIndex can read it. Any other
    // field goes to the base class.
    bool GetFieldPtr(TSFieldKind FieldKind, uint32_t FieldId, void*& P) override
    {
        if (FieldKind == FK_Bool && FieldId == 1) {
            P = &Switch;
            return true;
        }
        return TTarnObject::GetFieldPtr(FieldKind, FieldId, P);
    }
};
}

TEST(TarnImages, TheDataModuleHoldsTheFourListsOfSixteenPixelIcons)
{
    InitTarnObject();
    auto* Data = New<TImagedata>(nullptr);
    EXPECT_EQ(Imagedata, Data);
    struct Case {
        TImageList* List;
        int Count;
    };
    for (const Case& C : {Case{Data->TarnNetImages, 54}, Case{Data->PelagoImages, 5}, Case{Data->StateImages, 49},
                          Case{Data->ImageList1, 3}}) {
        ASSERT_NE(C.List, nullptr);
        EXPECT_EQ(C.List->Count(), C.Count);
        EXPECT_EQ(C.List->Width(), 16);
        EXPECT_EQ(C.List->Height(), 16);
    }
    Data->Free();
    // Freeing the module resets the global pointer.
    EXPECT_EQ(Imagedata, nullptr);
}

TEST(TarnImages, TypeImageIndexMapsTypeCodesToObjectIcons)
{
    InitTarnObject();
    struct Case {
        uint32_t Type;
        const char* Name;
        uint8_t Switch;
        bool Alt;
        uint8_t Expected;
    };
    // For type 702 the name chooses the icon, and "hog" and "Console" get 255 just as the unknown
    // type 999 does. For 717 the switch chooses between 49 and 48. For 10107 the alt flag chooses
    // between 35 and 34.
    const Case Cases[] = {
        {603, "", 0, false, 50},        {604, "", 0, false, 50},          {999, "", 0, false, 255},
        {318, "", 0, false, 0},         {705, "", 0, false, 8},           {301, "", 0, false, 44},
        {702, "Hog Wyg", 0, false, 28}, {702, "Horizon", 0, false, 29},   {702, "Wyg", 0, false, 15},
        {702, "Avo", 0, false, 14},     {702, "hog", 0, false, 255},      {702, "Console", 0, false, 255},
        {717, "", 1, false, 49},        {717, "", 0, false, 48},          {10107, "", 0, true, 35},
        {10107, "", 0, false, 34},      {10103, "", 0, false, 37},        {801, "", 0, false, 18},
    };
    for (const Case& C : Cases) {
        auto* Obj = New<TTypedObject>();
        Obj->SetClassId(C.Type);
        Obj->SetName(C.Name);
        Obj->Switch = C.Switch;
        EXPECT_EQ(TypeImageIndex(Obj, C.Alt), C.Expected) << C.Type << " " << C.Name;
        Obj->Free();
    }
    EXPECT_EQ(TypeImageIndex(nullptr, false), 255);
}
