// What the tests of the library's list boxes share: a form with the list on it, text
// measured as 6 pixels a character by 10, and one item painted into a bitmap as the
// list's window would ask for it.
#pragma once

#include <memory>
#include <string>

#include <windows.h>

#include <gtest/gtest.h>

#include "Components/xc/XcCaptionText.h"
#include "platform/ControlMessages.h"
#include "platform/Graphics.h"
#include "platform/ui/Forms.h"
#include "tests/Components/xc/XcApplicationFixture.h"

template <class TList>
class XcListFixture : public XcApplicationFixture {
protected:
    void SetUp() override
    {
        XcApplicationFixture::SetUp();
        FSavedMeasure = CaptionTextMeasure;
        CaptionTextMeasure = [](TFont*, const std::string& Text, TRect& R, uint32_t, int) {
            R = Bounds(R.Left, R.Top, 6 * static_cast<int>(Text.size()), 10);
        };
        Form.reset(New<TForm>(nullptr));
        Form->SetBounds(0, 0, 300, 300);
        List = New<TList>(Form.get());
        List->SetParent(Form.get());
        List->SetBounds(10, 10, 120, 100);
    }
    void TearDown() override
    {
        Form.reset();
        CaptionTextMeasure = FSavedMeasure;
        XcApplicationFixture::TearDown();
    }

    void AddItems(std::initializer_list<const char*> Texts)
    {
        for (const char* Text : Texts)
            List->Items()->Add(Text);
    }

    // Paints item Index in ItemState (ODS_ bits) into a 120 x 16 bitmap; answers the bitmap.
    std::unique_ptr<TBitmap, TObjectDeleter> PaintItem(int Index, UINT ItemState)
    {
        std::unique_ptr<TBitmap, TObjectDeleter> Bitmap(New<TBitmap>());
        Bitmap->SetPixelFormat(pf24bit);
        Bitmap->SetSize(120, 16);
        DRAWITEMSTRUCT Item{};
        Item.CtlType = ODT_LISTBOX;
        Item.itemID = static_cast<UINT>(Index);
        Item.itemAction = ODA_DRAWENTIRE;
        Item.itemState = ItemState;
        Item.hwndItem = List->Handle();
        Item.hDC = Bitmap->Canvas()->Handle();
        Item.rcItem = {0, 0, 120, 16};
        List->Perform(CN_DRAWITEM, 0, reinterpret_cast<intptr_t>(&Item));
        return Bitmap;
    }
    static TColor PixelAt(TBitmap* Bitmap, int X, int Y)
    {
        return static_cast<TColor>(GetPixel(Bitmap->Canvas()->Handle(), X, Y));
    }

    std::unique_ptr<TForm, TObjectDeleter> Form;
    TList* List = nullptr;

private:
    decltype(CaptionTextMeasure) FSavedMeasure;
};
