/*
 * Wraps the platform list-view window. The constructor sets a default size and the window colour.
 * CreateParams turns the stored view style into window style bits, so a window made later still
 * gets that style. The image list, columns and items are sent as list-view messages through
 * Handle().
 */
#include "platform/stdctrls/ListView.h"

#include <commctrl.h>

#include "platform/ImageList.h"
#include "platform/stdctrls/ComCtrls.h"

namespace {
// Indexed by TViewStyle, so this array must list its bits in the enum's order: vsIcon,
// vsSmallIcon, vsList, vsReport.
constexpr DWORD ViewStyleBits[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
}

TListView::TListView(TComponent* AOwner) : TWinControl(AOwner)
{
    InitCommonControl(ICC_LISTVIEW_CLASSES);
    SetBounds(0, 0, 250, 150);
    // The list is erased with its colour around its items, which the system paints on the
    // window's: a window's colour, not its parent's.
    SetColor(clWindow);
    SetParentColor(false);
}

void TListView::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    CreateSubClass(Params, WC_LISTVIEWA);
    // FViewStyle indexes ViewStyleBits, so a window created after SetViewStyle starts in the
    // stored view.
    Params.Style |= ViewStyleBits[FViewStyle];
    Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TListView::SetViewStyle(TViewStyle Value)
{
    FViewStyle = Value;
    if (!HandleAllocated())
        return;
    const LONG_PTR Style = GetWindowLongPtrA(FHandle, GWL_STYLE);
    // Only the LVS_TYPEMASK bits are replaced and every other style bit is kept. Switching from
    // vsIcon to vsReport clears LVS_ICON and sets LVS_REPORT.
    SetWindowLongPtrA(FHandle, GWL_STYLE, (Style & ~static_cast<LONG_PTR>(LVS_TYPEMASK)) | ViewStyleBits[Value]);
}

void TListView::SetSmallImages(TCustomImageList* Value)
{
    FSmallImages = Value;
    SendMessageA(Handle(), LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(Value ? Value->Handle() : nullptr));
}

void TListView::AddColumn(const std::string& Caption, int Width, int ImageIndex)
{
    // A local copy, because pszText takes a non-const pointer.
    std::string Text = Caption;
    LVCOLUMNA Column{};
    Column.mask = LVCF_TEXT | LVCF_WIDTH;
    Column.cx = Width;
    Column.pszText = Text.data();
    if (ImageIndex >= 0) {
        Column.mask |= LVCF_IMAGE | LVCF_FMT;
        Column.fmt = LVCFMT_LEFT | LVCFMT_IMAGE;
        Column.iImage = ImageIndex;
    }
    // FColumnCount counts the columns added here and gives each new one the next index, so columns
    // appear in call order.
    SendMessageA(Handle(), LVM_INSERTCOLUMNA, static_cast<WPARAM>(FColumnCount++), reinterpret_cast<LPARAM>(&Column));
}

void TListView::AddItem(const std::string& Caption)
{
    std::string Text = Caption;
    LVITEMA Item{};
    Item.mask = LVIF_TEXT;
    // The current item count is used as the index, which appends the item at the end.
    Item.iItem = static_cast<int>(SendMessageA(Handle(), LVM_GETITEMCOUNT, 0, 0));
    Item.pszText = Text.data();
    SendMessageA(Handle(), LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&Item));
}
