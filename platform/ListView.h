// The toolkit's list view (the platform's list-view window) as far as code that paints it
// anew needs it: its view style, its columns and its item captions.
//
//   auto* List = New<TListView>(Form);
//   List->SetViewStyle(vsReport);
//   List->AddColumn("Name", 120);
//   List->AddItem("Box 1");
#pragma once

#include <cstdint>
#include <string>

#include "platform/Controls.h"

enum TViewStyle : uint8_t { vsIcon, vsSmallIcon, vsList, vsReport };

class TListView : public TWinControl {
    TARN_CLASS(TListView, TWinControl)
public:
    explicit TListView(TComponent* AOwner);

    TViewStyle ViewStyle() const { return FViewStyle; }
    void SetViewStyle(TViewStyle Value);
    // Both need the window; they are shown at once.
    void AddColumn(const std::string& Caption, int Width);
    void AddItem(const std::string& Caption);

protected:
    void CreateParams(TCreateParams& Params) override;

private:
    TViewStyle FViewStyle = vsIcon;
    int FColumnCount = 0;
};
