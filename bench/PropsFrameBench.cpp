// The all-properties frame for objects of 50, 200 and 500 parameters: building it, the
// rebuild after one change notice of the object, and the GDI and USER objects it holds;
// beside as many plain edit and static windows made directly, filled once and refilled.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "GdiTiming.h"
#include "browser/AllPropsFrame.h"
#include "platform/Application.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/Forms.h"
#include "tarnobject/Dirty.h"
#include "tarnobject/ObjNotify.h"
#include "tarnobject/TarnImages.h"
#include "tarnobject/TarnObject.h"

namespace {

using namespace bench;

// An object with Count byte parameters, one field each.
class TManyParams : public TRealTime {
    TARN_CLASS(TManyParams, TRealTime)
public:
    std::vector<uint8_t> Values;

    uint16_t GetParams(TLParamDef& Arr, TParamsOpt&) override
    {
        for (size_t I = 0; I < Values.size(); ++I)
            AddParam(Arr, static_cast<uint16_t>(I), FK_Byte, static_cast<uint32_t>(I + 1),
                     "Parameter " + std::to_string(I + 1), 60, LP_Editable, 0, 0, this);
        return static_cast<uint16_t>(Values.size());
    }
    bool GetFieldPtr(TSFieldKind FieldKind, uint32_t Id, void*& P) override
    {
        // Only byte fields with ids 1 to Values.size() are answered here; id 0 and everything else
        // fall to the base class. Id 1, for example, yields the address of Values[0].
        if (FieldKind != FK_Byte || Id == 0 || Id > Values.size())
            return inherited::GetFieldPtr(FieldKind, Id, P);
        P = &Values[Id - 1];
        return true;
    }
};

struct TFigures {
    double BuildMs = 0;
    double RebuildMs = 0;
    DWORD Gdi = 0;
    DWORD User = 0;
    DWORD Windows = 0;
};

// Counts the current process's GDI or USER objects, as chosen by Kind.
DWORD GuiObjects(DWORD Kind)
{
    return GetGuiResources(GetCurrentProcess(), Kind);
}

TFigures BenchFrame(TForm* Form, TManyParams* Obj)
{
    TFigures F;
    // Baselines are taken before the build loop, so the GDI and USER deltas below also include
    // anything the timed frames left behind.
    const DWORD Gdi = GuiObjects(GR_GDIOBJECTS), User = GuiObjects(GR_USEROBJECTS);
    F.BuildMs = MsPerCall([&] {
        auto* Frame = New<TallPropsFrm>(Form);
        Frame->SetParent(Form);
        Frame->SetObject(Obj);
        Frame->HandleNeeded();
        Frame->Free();
    });
    auto* Frame = New<TallPropsFrm>(Form);
    Frame->SetAlign(alClient);
    Frame->SetParent(Form);
    Frame->SetObject(Obj);
    // Lets the kept frame handle its queued messages before its objects and windows are counted.
    Application->ProcessMessages();
    F.Gdi = GuiObjects(GR_GDIOBJECTS) - Gdi;
    F.User = GuiObjects(GR_USEROBJECTS) - User;
    F.Windows = WindowsBelow(Form->Handle());
    uint8_t Level = 0;
    F.RebuildMs = MsPerCall([&] {
        // Each call stores a new first value before the notice. Level is uint8_t, so after 255 it
        // wraps to 0, and two calls in a row never store the same value.
        Obj->Values[0] = ++Level;
        Obj->NotifyFieldChanged(FK_Undefined, 0, false);
    });
    Frame->Free();
    return F;
}

TFigures BenchPlainWindows(TForm* Form, int Count)
{
    TFigures F;
    std::vector<HWND> Edits;
    auto Make = [&] {
        // Only the edits of the current set are kept, for the refill loop.
        Edits.clear();
        for (int I = 0; I < Count; ++I) {
            // Rows are 23 pixels apart: row 2 starts at 48, its label at 51 and its edit at 49.
            const int Top = I * 23 + 2;
            CreateWindowExA(0, "STATIC", ("Parameter " + std::to_string(I + 1)).c_str(), WS_CHILD | WS_VISIBLE, 2,
                            Top + 3, 96, 13, Form->Handle(), nullptr, nullptr, nullptr);
            Edits.push_back(CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "5", WS_CHILD | WS_VISIBLE, 101, Top + 1, 204,
                                            21, Form->Handle(), nullptr, nullptr, nullptr));
        }
    };
    auto DestroyAll = [&] {
        // Destroys the form's first child until none is left, so every child of the form goes, not
        // only those Make created.
        while (HWND Child = GetWindow(Form->Handle(), GW_CHILD))
            DestroyWindow(Child);
    };
    const DWORD Gdi = GuiObjects(GR_GDIOBJECTS), User = GuiObjects(GR_USEROBJECTS);
    F.BuildMs = MsPerCall([&] {
        Make();
        DestroyAll();
    });
    Make();
    F.Gdi = GuiObjects(GR_GDIOBJECTS) - Gdi;
    F.User = GuiObjects(GR_USEROBJECTS) - User;
    F.Windows = WindowsBelow(Form->Handle());
    int Level = 0;
    F.RebuildMs = MsPerCall([&] {
        // One text serves all edits per call; the 257th call, for example, writes 1.
        const std::string Text = IntToStr(++Level % 256);
        for (HWND Edit : Edits)
            SetWindowTextA(Edit, Text.c_str());
    });
    DestroyAll();
    return F;
}

void Bench(int Count)
{
    auto* Form = New<TForm>(Application);
    Form->SetBounds(0, 0, 360, 600);
    Form->Show();
    auto* Obj = New<TManyParams>();
    // Every parameter starts at 5, the text the plain edits start with.
    Obj->Values.assign(static_cast<size_t>(Count), 5);
    const TFigures Frame = BenchFrame(Form, Obj);
    const TFigures Plain = BenchPlainWindows(Form, Count);
    std::printf("%d parameters\n", Count);
    // Ratios are frame over plain windows, so above 1 the frame is slower.
    std::printf("  build            frame %9.3f ms   plain windows %9.3f ms   ratio %6.2f\n", Frame.BuildMs,
                Plain.BuildMs, Frame.BuildMs / Plain.BuildMs);
    std::printf("  rebuild (notice) frame %9.3f ms   plain refill  %9.3f ms   ratio %6.2f\n", Frame.RebuildMs,
                Plain.RebuildMs, Frame.RebuildMs / Plain.RebuildMs);
    std::printf("  objects          frame GDI %5lu USER %5lu windows %5lu   plain GDI %5lu USER %5lu windows %5lu\n",
                static_cast<unsigned long>(Frame.Gdi), static_cast<unsigned long>(Frame.User),
                static_cast<unsigned long>(Frame.Windows), static_cast<unsigned long>(Plain.Gdi),
                static_cast<unsigned long>(Plain.User), static_cast<unsigned long>(Plain.Windows));
    Obj->Free();
    Form->Free();
}

}  // namespace

int main()
{
    CreateApplication();
    InitTarnObject();
    New<TImagedata>(nullptr);
    OpenNotifyWindow();
    InitDirty();
    // Each size gets a fresh form and object from Bench.
    for (int Count : {50, 200, 500})
        Bench(Count);
    CloseNotifyWindow();
    FreeObject(Imagedata);
    DestroyApplication();
    return 0;
}
