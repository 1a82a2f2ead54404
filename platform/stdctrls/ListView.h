// The toolkit's list view (the platform's list-view window) as far as code that paints it
// anew needs it: its view style, its small images, its columns (with an image each) and
// its item captions.
//
//   auto* List = New<TListView>(Form);
//   List->SetViewStyle(vsReport);
//   List->AddColumn("Name", 120);
//   List->AddItem("Box 1");
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/Controls.h"

class TCustomImageList;

enum TViewStyle : uint8_t { vsIcon, vsSmallIcon, vsList, vsReport };

class TListView : public TWinControl {
    TARN_CLASS(TListView, TWinControl)
public:
    explicit TListView(TComponent* AOwner);

    TViewStyle ViewStyle() const { return FViewStyle; }
    void SetViewStyle(TViewStyle Value);
    // The images of the small-icon view and of the column header; not owned.
    TCustomImageList* SmallImages() const { return FSmallImages; }
    void SetSmallImages(TCustomImageList* Value);
    // Both need the window; they are shown at once. A column with an ImageIndex of 0 or
    // more shows that small image in its header.
    void AddColumn(const std::string& Caption, int Width, int ImageIndex = -1);
    void AddItem(const std::string& Caption);

protected:
    void CreateParams(TCreateParams& Params) override;

private:
    TViewStyle FViewStyle = vsIcon;
    TCustomImageList* FSmallImages = nullptr;
    int FColumnCount = 0;
};
