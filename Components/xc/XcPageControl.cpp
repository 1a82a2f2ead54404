#include "Components/xc/XcPageControl.h"

#include "Components/xc/XcClass.h"
#include "platform/Themes.h"

void TXcTabSheet::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_ERASEBKGND:
        // A parent background that could not be painted leaves the erase to the sheet, so
        // the page never keeps the pixels of what was there before.
        if (xc::LibraryApplication && xc::LibraryApplication->UseThemes() &&
            ThemeService().DrawThemeParentBackground(Handle(), TWMEraseBkgnd{Message}.DC(), nullptr)) {
            Message.Result = 1;
            return;
        }
        inherited::Dispatch(Message);
        break;
    case WM_THEMECHANGED:
        inherited::Dispatch(Message);
        Invalidate();
        break;
    default: inherited::Dispatch(Message);
    }
}
