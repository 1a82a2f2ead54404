#include "Components/skins/engine/skDataTreeWnd.h"

#include <memory>

#include "Components/DataTreeview/BaseDataTree.h"
#include "Components/DataTreeview/DataTreeHeader.h"
#include "Components/DataTreeview/core/DataTreeCore.h"
#include "Components/skins/engine/kBlendGraph.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kConst.h"
#include "Components/skins/engine/kDCScopes.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "platform/ControlMessages.h"
#include "platform/Graphics.h"

namespace {
const TkGeneralData* TreeSectionOf(const TkCommonData* Data)
{
    TkSkinManager* Manager = Data ? Data->GetSkinManager() : nullptr;
    if (!Manager || !Manager->IsValidSkinIndex(Data->SkinIndex))
        return nullptr;
    return &Manager->Sections()[static_cast<size_t>(Data->SkinIndex)];
}

TObject* TreeHeaderOf(const TskMainWnd* Subclass)
{
    const TControl* Owner = Subclass->SkinData ? Subclass->SkinData->OwnerControl : nullptr;
    return TObjectProperties::Get(Owner, "Header").value_or(nullptr);
}

TDTHeaderOptions HeaderOptionsOf(const TObject* Header)
{
    return TDTHeaderOptions::FromBits(static_cast<uint32_t>(TOrdinalProperties::Get(Header, "Options").value_or(0)));
}

void SetHeaderOwnerDraw(TObject* Header, bool OwnerDraw)
{
    TDTHeaderOptions Options = HeaderOptionsOf(Header);
    if (OwnerDraw)
        Options.Include(hoOwnerDraw);
    else
        Options.Exclude(hoOwnerDraw);
    TOrdinalProperties::Set(Header, "Options", static_cast<int32_t>(Options.Bits()));
}

void SetFontColorProp(TObject* Instance, const char* Name, TColor Color)
{
    if (auto* Font = dynamic_cast<TFont*>(TObjectProperties::Get(Instance, Name).value_or(nullptr)))
        Font->SetColor(Color);
}

template <class Object, class Value>
void RegisterOrdinalProp(const char* Name, Value (Object::*Getter)() const, void (Object::*Setter)(Value))
{
    TOrdinalProperties::Register(
        Object::StaticClass(), Name,
        {[Getter](const TObject* O) { return static_cast<int32_t>((static_cast<const Object*>(O)->*Getter)()); },
         [Setter](TObject* O, int32_t V) { (static_cast<Object*>(O)->*Setter)(static_cast<Value>(V)); }});
}

// A column's caption: one line, vertically centred, shortened with an ellipsis.
constexpr uint32_t HeaderTextFormat = DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER;
}  // namespace

void RegisterDataTreeProperties()
{
    static bool Registered = false;
    if (Registered)
        return;
    Registered = true;
    TObjectProperties::Register(
        TBaseDataTree::StaticClass(), "Header",
        {[](const TObject* T) -> TObject* { return static_cast<const TBaseDataTree*>(T)->Header(); }, {}});
    TAdvancedHeaderDrawProperties::Register(
        TBaseDataTree::StaticClass(), "OnAdvancedHeaderDraw",
        {[](const TObject* T) { return static_cast<const TBaseDataTree*>(T)->OnAdvancedHeaderDraw; },
         [](TObject* T, TDTAdvancedHeaderPaintEvent E) { static_cast<TBaseDataTree*>(T)->OnAdvancedHeaderDraw = E; }});
    THeaderQueryProperties::Register(TBaseDataTree::StaticClass(), "OnHeaderDrawQueryElements",
                                     {[](const TObject* T) {
                                          return static_cast<const TBaseDataTree*>(T)->OnHeaderDrawQueryElements;
                                      },
                                      [](TObject* T, TDTHeaderPaintQueryElementsEvent E) {
                                          static_cast<TBaseDataTree*>(T)->OnHeaderDrawQueryElements = E;
                                      }});
    TOrdinalProperties::Register(
        TDTHeader::StaticClass(), "Options",
        {[](const TObject* H) { return static_cast<int32_t>(static_cast<const TDTHeader*>(H)->Options().Bits()); },
         [](TObject* H, int32_t V) {
             static_cast<TDTHeader*>(H)->SetOptions(TDTHeaderOptions::FromBits(static_cast<uint32_t>(V)));
         }});
    RegisterOrdinalProp<TDTHeader, int>("Height", &TDTHeader::Height, &TDTHeader::SetHeight);
    RegisterOrdinalProp<TDTHeader, TColor>("Color", &TDTHeader::Background, &TDTHeader::SetBackground);
    RegisterOrdinalProp<TDTHeader, TSortDirection>("SortDirection", &TDTHeader::SortDirection,
                                                   &TDTHeader::SetSortDirection);
    TObjectProperties::Register(TDTHeader::StaticClass(), "Font",
                                {[](const TObject* H) -> TObject* { return static_cast<const TDTHeader*>(H)->Font(); },
                                 {}});
}

TskDataTreeViewWnd::TskDataTreeViewWnd(HWND Handle, bool RepaintFrame, const std::string& Section,
                                       TkSkinManager* Manager, TkCommonData* Data)
    : TskEditWnd(Handle, RepaintFrame, Section, Manager, Data)
{
    // StoreDefaults, which runs after construction, reads the tree by name.
    RegisterDataTreeProperties();
}

void TskDataTreeViewWnd::StoreDefaults()
{
    inherited::StoreDefaults();
    TControl* Owner = SkinData->OwnerControl;
    TObject* Colors = TObjectProperties::Get(Owner, "VETColors").value_or(nullptr);
    for (size_t I = 0; I < VETColorNames.size(); ++I)
        SavedVETColors[I] = TOrdinalProperties::Get(Colors, VETColorNames[I]);
    if (TObject* Header = TreeHeaderOf(this); TOrdinalProperties::Has(Header, "Options"))
        SavedOwnerDraw = HeaderOptionsOf(Header).Contains(hoOwnerDraw);
}

void TskDataTreeViewWnd::ApplySkinParams()
{
    inherited::ApplySkinParams();
    TControl* Owner = SkinData->OwnerControl;
    TkSkinManager* Manager = SkinData->GetSkinManager();
    const TkGeneralData* Section = TreeSectionOf(SkinData);
    if (!Owner || !Manager || !Section)
        return;
    TObject* Colors = TObjectProperties::Get(Owner, "VETColors").value_or(nullptr);
    for (const char* Name : VETColorNames)
        SetColorPropIfPresent(Colors, Name, Section->HotFontColor[0]);
    if (TAdvancedHeaderDrawProperties::Has(Owner, "OnAdvancedHeaderDraw") &&
        !TAdvancedHeaderDrawProperties::Get(Owner, "OnAdvancedHeaderDraw").value_or(nullptr)) {
        TAdvancedHeaderDrawProperties::Set(Owner, "OnAdvancedHeaderDraw",
                                           [this](TDTHeader*, THeaderPaintInfo& Info, THeaderPaintElements Elements) {
                                               PaintHeader(Info, Elements);
                                           });
        OwnHeaderDraw = true;
    }
    if (THeaderQueryProperties::Has(Owner, "OnHeaderDrawQueryElements") &&
        !THeaderQueryProperties::Get(Owner, "OnHeaderDrawQueryElements").value_or(nullptr)) {
        THeaderQueryProperties::Set(Owner, "OnHeaderDrawQueryElements",
                                    [this](TDTHeader*, THeaderPaintInfo&, THeaderPaintElements& Elements) {
                                        QueryHeaderElements(Elements);
                                    });
        OwnHeaderQuery = true;
    }
    TObject* Header = TreeHeaderOf(this);
    if (Header)
        SetHeaderOwnerDraw(Header, true);
    if (TObject* InfoColumn = TObjectProperties::Get(Owner, "PaintInfoColumn").value_or(nullptr)) {
        SetColorPropIfPresent(InfoColumn, "Color", Manager->GetGlobalColor());
        TOrdinalProperties::Set(InfoColumn, "Style", 1);
    }
    SetColorPropIfPresent(Header, "Color", Manager->GetHotColor());
    SetFontColorProp(Header, "Font", Manager->GetGlobalFontColor());
    RedrawWindow(WndHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
    TOrdinalProperties::Set(Owner, "Themed", 0);
}

void TskDataTreeViewWnd::RestoreDefaults()
{
    inherited::RestoreDefaults();
    TControl* Owner = SkinData ? SkinData->OwnerControl : nullptr;
    if (!Owner || IsDestroying(Owner))
        return;
    TObject* Colors = TObjectProperties::Get(Owner, "VETColors").value_or(nullptr);
    for (size_t I = 0; I < VETColorNames.size(); ++I)
        if (SavedVETColors[I])
            SetColorPropIfPresent(Colors, VETColorNames[I], static_cast<TColor>(*SavedVETColors[I]));
    // Only the handlers the subclass put there go: the tree's own stay.
    if (OwnHeaderDraw)
        TAdvancedHeaderDrawProperties::Set(Owner, "OnAdvancedHeaderDraw", nullptr);
    if (OwnHeaderQuery)
        THeaderQueryProperties::Set(Owner, "OnHeaderDrawQueryElements", nullptr);
    OwnHeaderDraw = OwnHeaderQuery = false;
    TObject* Header = TreeHeaderOf(this);
    if (Header && SavedOwnerDraw)
        SetHeaderOwnerDraw(Header, *SavedOwnerDraw);
    // The skin turned the themed look off, whatever columns the tree has.
    TOrdinalProperties::Set(Owner, "Themed", 1);
    if (TObject* InfoColumn = TObjectProperties::Get(Owner, "PaintInfoColumn").value_or(nullptr))
        SetColorPropIfPresent(InfoColumn, "Color", clBtnFace);
    // The skin recoloured the header of every tree, so every tree gets the plain header back.
    SetColorPropIfPresent(Header, "Color", clBtnFace);
    SetFontColorProp(Header, "Font", clBtnText);
}

void TskDataTreeViewWnd::QueryHeaderElements(THeaderPaintElements& Elements)
{
    if (!PaintLocked && IsSkinnedNow())
        Elements = SkinnedHeaderElements;
}

void TskDataTreeViewWnd::PaintHeader(THeaderPaintInfo& PaintInfo, THeaderPaintElements Elements)
{
    if (PaintLocked || !IsSkinnedNow() || !PaintInfo.TargetCanvas)
        return;
    if (PaintInfo.Column) {
        PaintColumn(PaintInfo, Elements);
        return;
    }
    const TkGeneralData* Section = TreeSectionOf(SkinData);
    const TColor Fill = SkinData->CustomColor() || !Section ? EditColor : Section->Color;
    FillDC(PaintInfo.TargetCanvas->Handle(), PaintInfo.PaintRectangle, Fill);
}

void TskDataTreeViewWnd::PaintColumn(THeaderPaintInfo& PaintInfo, THeaderPaintElements Elements)
{
    // The tree's own manager paints its header, as it paints the rest of the tree; the
    // default manager may hold another skin.
    TkSkinManager* Manager = SkinData->GetSkinManager();
    const TRect& R = PaintInfo.PaintRectangle;
    if (!Manager || R.Width() <= 0 || R.Height() <= 0)
        return;
    const int State = PaintInfo.IsDownIndex ? 2 : PaintInfo.IsHoverIndex ? 1 : 0;
    HDC Target = PaintInfo.TargetCanvas->Handle();
    std::unique_ptr<TBitmap, TObjectDeleter> Bmp(CreateBmp24(R.Width(), R.Height()));
    if (Elements.Contains(hpeBackground)) {
        const TColor Under = SkinData->OwnerControl ? SkinData->OwnerControl->Color() : EditColor;
        // A see-through column shows the tree's own image where the header lies in it.
        TBitmap* Cache = SkinData->CacheBmp.get();
        PaintSectionByName(Bmp.get(), "COLHEADER", "BUTTON", State, Manager, Point(LeftEdge + R.Left, LeftEdge + R.Top),
                           Under, Cache ? Cache->Canvas()->Handle() : nullptr);
        BitBlt(Target, R.Left, R.Top, R.Width(), R.Height(), Bmp->Canvas()->Handle(), 0, 0, SRCCOPY);
        return;
    }
    BitBlt(Bmp->Canvas()->Handle(), 0, 0, R.Width(), R.Height(), Target, R.Left, R.Top, SRCCOPY);
    int Section = Manager->GetSkinIndex("COLHEADER");
    if (!Manager->IsValidSkinIndex(Section))
        Section = Manager->GetSkinIndex("BUTTON");
    TObject* Header = TreeHeaderOf(this);
    // Only the sorted column shows the arrow, though every column is asked for one.
    if (Elements.Contains(hpeSortGlyph) && PaintInfo.ShowSortGlyph) {
        const char* Arrow =
            TOrdinalProperties::Get(Header, "SortDirection").value_or(0) ? "SCROLLBTNTOP" : "SCROLLBTNBOTTOM";
        const int Glyph = Manager->GetMaskIndex(Manager->GetSkinIndex(Arrow), Arrow, "GLYPHMASK");
        if (Manager->IsValidImgIndex(Glyph)) {
            const TkMaskData& Mask = Manager->Images()[static_cast<size_t>(Glyph)];
            const int GlyphHeight = Mask.R.Height() / (Mask.MaskType + 1);
            PaintGlyphMask(Bmp.get(), Point(PaintInfo.SortGlyphPos.X - R.Left, (R.Height() - GlyphHeight) / 2), State,
                           1, Mask, MakeCacheInfo(Bmp.get(), 0, 0));
        }
    }
    // The text is written once, whenever the tree asks for it, in the one format of a
    // column's text. The second writing with the drop mark's element is left out: that
    // element asks for a mark the tree draws itself, and would write the text twice, or
    // where no text was asked.
    if (Elements.Contains(hpeText)) {
        TCanvas* Canvas = Bmp->Canvas();
        Canvas->Font()->Assign(PaintInfo.TargetCanvas->Font());
        TRect TextR = PaintInfo.TextRectangle;
        OffsetRect(TextR, -R.Left, -R.Top);
        WriteSectionText(Canvas, WideToAnsi(PaintInfo.Column->Text()), true, TextR, HeaderTextFormat, Section, State,
                         Manager);
    }
    BitBlt(Target, R.Left, R.Top, R.Width(), R.Height(), Bmp->Canvas()->Handle(), 0, 0, SRCCOPY);
}

int TskDataTreeViewWnd::HeaderHeightShown() const
{
    const TObject* Header = TreeHeaderOf(this);
    if (!HeaderOptionsOf(Header).Contains(hoVisible))
        return 0;
    return TOrdinalProperties::Get(Header, "Height").value_or(0);
}

void TskDataTreeViewWnd::PaintNonClient()
{
    UpdateWndGeometry(WndHandle, ParentHandle, WindowRect, PosInParent, WindowSize, ParentWindowRect);
    SkinData->Updating = SkinData->IsUpdating();
    if (SkinData->Updating || !PrepareCache() || !FillTransparentCorners(SkinData, 0, this))
        return;
    const TOwnDC DC(WndHandle, true, TOwnDCKind::Window, TOwnDCLayout::AsWindow);
    // The tree prints its header strip with the rest of its non-client area; the skin's
    // frame and bars go over the rest afterwards. The header's drawing asks the owner's
    // handlers, which may free the tree (this subclass leaves the window then), its form or
    // the form's skin (this subclass with either): no frame is painted then.
    WPARAM WParam = reinterpret_cast<WPARAM>(DC.DC());
    LPARAM LParam = PRF_NONCLIENT;
    const TLifeFlag::TWatch Alive = LifeWatch();
    CallPrevWndProc(WndHandle, WM_PRINT, WParam, LParam);
    if (Alive() && !Detached)
        PaintFrame(DC.DC());
}

// A frame and bars the skin leaves to the system (a skin without those sections) come from
// the tree's own print, which draws them on the screen through the window's DC; a print into
// a memory DC under the platform's print has none of them, so such a print shows the header
// and rows as the screen does but not the system's frame and bars.
void TskDataTreeViewWnd::PrintTree(TMessage& Message)
{
    HDC DC = TWMPrint{Message}.DC();
    SkinData->Updating = false;
    if (!PrepareCache())
        return;
    POINT Old{};
    OffsetViewportOrgEx(DC, LeftEdge, LeftEdge + HeaderHeightShown(), &Old);
    WPARAM WParam = Message.WParam;
    LPARAM LParam = 0;
    // The tree's own print asks its owner for each cell (OnGetText) and its header's drawing,
    // which may free the form's skin, and this subclass with it, or the tree (this subclass
    // leaves the window then, its state naming the freed tree).
    const TLifeFlag::TWatch Alive = LifeWatch();
    CallPrevWndProc(WndHandle, WM_PRINTCLIENT, WParam, LParam);
    SetViewportOrgEx(DC, Old.x, Old.y, nullptr);
    if (!Alive() || Detached)
        return;
    PassOn(Message);
    if (Alive() && !Detached && FillTransparentCorners(SkinData, 0, this))
        PaintFrame(DC);
}

void TskDataTreeViewWnd::WndProc(TMessage& Message)
{
    if (!IsSkinnedNow()) {
        inherited::WndProc(Message);
        return;
    }
    switch (Message.Msg) {
    case WM_ERASEBKGND: return;
    case WM_NCPAINT:
        if (!IsWindowVisible(WndHandle))
            break;
        PaintNonClient();
        return;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        TskScrollBar* Bar = Message.Msg == WM_VSCROLL ? VertBar.get() : HorzBar.get();
        if (Bar && TWMScroll{Message}.ScrollCode() == SB_THUMBTRACK) {
            SCROLLINFO Info = Bar->ScrollInfo;
            Info.cbSize = sizeof(Info);
            Info.fMask = SIF_ALL;
            Info.nPos = Info.nTrackPos;
            SetScrollInfo(WndHandle, Message.Msg == WM_VSCROLL ? SB_VERT : SB_HORZ, &Info, FALSE);
        }
        break;
    }
    case WM_PRINT: PrintTree(Message); return;
    default: break;
    }
    inherited::WndProc(Message);
}
