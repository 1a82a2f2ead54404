#include "Components/skins/engine/kSkinManager.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/core/kSkinUtils.h"
#include "Components/skins/engine/kGlow.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinSystem.h"
#include "Components/skins/engine/kStyleSimply.h"
#include "Components/skins/engine/skDials.h"
#include "Components/skins/engine/skPNG.h"
#include "Components/skins/files/skPngDecoder.h"
#include "Components/skins/files/skSkinPack.h"
#include "platform/Application.h"
#include "platform/Graphics.h"
#include "platform/Jpeg.h"
#include "platform/core/CounterGuard.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FilePaths.h"
#include "platform/core/ImageFiles.h"
#include "platform/core/Streams.h"
#include "platform/core/StringList.h"
#include "platform/core/SysUtils.h"
#include "platform/stdctrls/Menus.h"

TkSkinManager* DefaultSkinManager = nullptr;
bool SkinChangeInProgress = false;
bool SkinLoadingInProgress = false;
bool SkinRemovalInProgress = false;

namespace {
constexpr TColor SkinKeyColor = 0xFF00FF;

// The index of the first record of Items for Section and PropertyName that Accept lets through;
// -1 when there is none.
template <class TRecords, class TAccept = bool (*)(const typename TRecords::value_type&)>
int IndexOfRecord(const TRecords& Items, const std::string& Section, const std::string& PropertyName,
                  TAccept Accept = [](const typename TRecords::value_type&) { return true; })
{
    for (size_t I = 0; I < Items.size(); ++I)
        if (Items[I].ClassName == Section && Items[I].PropertyName == PropertyName && Accept(Items[I]))
            return static_cast<int>(I);
    return -1;
}
// The thread's dialog hook and the manager that holds it; nil while none is installed.
HHOOK DialogHookHandle = nullptr;
TkSkinManager* DialogHookOwner = nullptr;
// Textures of at least this many pixels stay JPEG pictures; smaller ones become bitmaps.
constexpr int64_t MinPatternPixels = 90000;

[[noreturn]] void RaiseTooManySkinPixels()
{
    throw EInvalidGraphic("The skin's images hold more than " + std::to_string(MaxSkinPixels) + " pixels");
}

// The pixels a PNG file's header declares, 0 when it has no readable header; the stream
// is left where it was.
uint64_t DeclaredPngPixels(TStream& Stream)
{
    const int64_t Start = Stream.Position();
    TSkinPngDecoder Header;
    uint64_t Pixels = 0;
    try {
        if (Header.ReadHeaderInfo(&Stream))
            Pixels = uint64_t(Header.Properties().Width) * Header.Properties().Height;
    } catch (const Exception&) {
    }
    Stream.SetPosition(Start);
    return Pixels;
}

// The pixels a BMP file's headers declare, 0 when they are not readable; the stream is
// left where it was.
uint64_t DeclaredBmpPixels(TStream& Stream)
{
    const int64_t Start = Stream.Position();
    std::vector<uint8_t> Head(bmpfile::FileHeaderSize + bmpfile::InfoHeaderSize + 12);
    Head.resize(size_t(std::max(Stream.Read(Head.data(), int32_t(Head.size())), 0)));
    Stream.SetPosition(Start);
    try {
        return bmpfile::DeclaredPixels(Head);
    } catch (const Exception&) {
        return 0;
    }
}

bool ContainsText(const std::string& Value, const char* Upper)
{
    return UpperCase(Value).find(Upper) != std::string::npos;
}

void BroadcastSkinCommand(uint16_t Command, TkSkinManager* Manager)
{
    TMessage Message;
    Message.Msg = SM_SKINCMD;
    Message.WParam = SkinCommandWParam(Command);
    Message.LParam = reinterpret_cast<intptr_t>(Manager);
    BroadcastToForms(Message);
}

// Every pixel but greys and the key colour, of a 24- or 32-bit bitmap.
template <class TChange>
void ChangeBitmapPixels(TBitmap* Bmp, TChange Change)
{
    const int Step = Bmp->PixelFormat() == pf32bit ? 4 : 3;
    for (int Y = 0; Y < Bmp->Height(); ++Y) {
        auto* Pixel = static_cast<uint8_t*>(Bmp->ScanLine(Y));
        for (int X = 0; X < Bmp->Width(); ++X, Pixel += Step) {
            const TColor Color = RGB(Pixel[2], Pixel[1], Pixel[0]);
            if (Color == SkinKeyColor || (Pixel[0] == Pixel[1] && Pixel[1] == Pixel[2]))
                continue;
            const TColor Changed = Change(Color);
            Pixel[0] = GetBValue(Changed);
            Pixel[1] = GetGValue(Changed);
            Pixel[2] = GetRValue(Changed);
        }
    }
}

// The record keeps counts, widths and margins in 16 bits: a value beyond is held at the
// limit, never cut (an ImageCount of 65536 would read as 0).
int16_t ImageField(int Value)
{
    return static_cast<int16_t>(std::clamp(Value, int{INT16_MIN}, int{INT16_MAX}));
}

// The record of the image a descriptor gives, before its bitmap and names.
TkMaskData ImageRecord(const TkImageDescriptor& Descriptor, TkSkinManager* Manager)
{
    TkMaskData Image;
    Image.R = Descriptor.R;
    Image.ImageCount = ImageField(Descriptor.ImageCount);
    Image.MaskType = ImageField(Descriptor.MaskType);
    Image.BorderWidth = ImageField(Descriptor.BorderWidth);
    Image.DrawMode = ImageField(Descriptor.DrawMode);
    Image.ImgType = static_cast<TskImgType>(Descriptor.ImgType);
    Image.Manager = Manager;
    Image.WL = ImageField(Descriptor.WL);
    Image.WT = ImageField(Descriptor.WT);
    Image.WR = ImageField(Descriptor.WR);
    Image.WB = ImageField(Descriptor.WB);
    return Image;
}

// Holds the packed reader's warnings while a skin is read, for the manager to show once the
// change is over: the box's loop may free the manager, which must then be out of its load.
class THeldWarnings : public TSkinPackWarnings {
public:
    explicit THeldWarnings(std::vector<std::string>& Texts) : FTexts(Texts), FShown(SkinPackWarnings())
    {
        SetSkinPackWarnings(this);
    }
    ~THeldWarnings() override { SetSkinPackWarnings(&FShown); }
    THeldWarnings(const THeldWarnings&) = delete;
    THeldWarnings& operator=(const THeldWarnings&) = delete;
    void Warn(const std::string& Text) override { FTexts.push_back(Text); }

private:
    std::vector<std::string>& FTexts;
    TSkinPackWarnings& FShown;
};
}  // namespace

TkSkinManager::TkSkinManager(TComponent* AOwner)
    : TComponent(AOwner),
      FCommonSections(New<TStringList>()),
      FSkinData(New<TkSkinData>()),
      FSkinableMenus(New<TkSkinableMenus>(this))
{
    // Put on a component being designed, the manager is designed too.
    if (HasState(AOwner, csDesigning))
        IncludeState(csDesigning);
    for (auto& Names : FThirdPartyNames)
        Names.reset(New<TStringList>());
    LoadThirdParty(false);
    if (DefaultSkinManager)
        return;
    DefaultSkinManager = this;
    // A designer's manager leaves the program's main window and its dialogs alone. Every
    // Windows the program runs on is of the NT family, so no platform is asked about.
    if (Application && !HasState(this, csDesigning))
        FMainWindowHook = Application->HookMainWindow([this](TMessage& Message) { return HandleMenuMessage(Message); });
}

TkSkinManager::~TkSkinManager()
{
    // The class-name lists are not written back into ThirdParty: both go with the manager.
    SetActive(false);
    // The menu painter goes with the manager: a menu of the application shown later would
    // call it through the handlers it put there.
    FSkinableMenus->SetActive(false);
    RemoveDialogHook();
    FreeMasks();
    FreePatterns();
    if (FMainWindowHook >= 0 && Application)
        Application->UnhookMainWindow(FMainWindowHook);
    if (DefaultSkinManager == this)
        DefaultSkinManager = nullptr;
}

void TkSkinManager::Loaded()
{
    inherited::Loaded();
    if (FSkinDirectory.empty())
        FSkinDirectory = "c:\\Skins";
    if (FMenuSupport.IcoLineSkin.empty())
        FMenuSupport.IcoLineSkin = "ICOLINE";
    LoadThirdParty(false);
    // A name found nowhere left Active on but read no skin: there is none to announce.
    if (FActive && !FSkinName.empty() && FSkinRead)
        SendNewSkin(false);
}

void TkSkinManager::SetSkinnedPopups(bool Value)
{
    if (Value == FSkinnedPopups)
        return;
    FSkinnedPopups = Value;
    // A designer's menus are its own, as are its main window and dialogs.
    if (Value && IsDefault() && !HasState(this, csDesigning))
        FSkinableMenus->HookAllMenus(FSkinData->Active);
}

namespace {
// A posted message may carry any address: only an item of the application's menus is
// taken, found by comparing addresses without reading the one given.
TMenuItem* FindMenuItem(TMenuItem* Root, const void* Item)
{
    if (Root == Item)
        return Root;
    for (int I = 0; I < Root->Count(); ++I)
        if (TMenuItem* Found = FindMenuItem(Root->Items(I), Item))
            return Found;
    return nullptr;
}

TMenuItem* FindProgramMenuItem(TComponent* Owner, const void* Item)
{
    for (int I = 0; I < Owner->ComponentCount(); ++I) {
        TComponent* Each = Owner->Components(I);
        TMenuItem* Found = nullptr;
        if (auto* Menu = dynamic_cast<TMenu*>(Each))
            Found = FindMenuItem(Menu->Items(), Item);
        else if (auto* Loose = dynamic_cast<TMenuItem*>(Each))
            Found = FindMenuItem(Loose, Item);
        if (!Found)
            Found = FindProgramMenuItem(Each, Item);
        if (Found)
            return Found;
    }
    return nullptr;
}

// The platform menu that shows the sub-items of Item; nil when it has none.
HMENU SubmenuOf(TMenuItem* Item)
{
    if (!Item->Parent()) {
        TMenu* Menu = Item->GetParentMenu();
        return Menu ? Menu->Handle() : nullptr;
    }
    HMENU Parent = SubmenuOf(Item->Parent());
    if (!Parent)
        return nullptr;
    int Position = 0;
    for (int I = 0; I < Item->MenuIndex(); ++I)
        Position += Item->Parent()->Items(I)->Visible() ? 1 : 0;
    return GetSubMenu(Parent, Position);
}

// The popup window showing the item's parent menu: the window under the centre of the
// first item's rectangle; nil when the menu is not on the screen. The platform keeps no
// window of its own for the popups it shows (each has a passing owner), so the second
// attempt names the application's window.
HWND PopupWindowOf(TMenuItem* Item)
{
    if (!Item->Parent())
        return nullptr;
    HMENU Menu = SubmenuOf(Item->Parent());
    RECT R{};
    if (!Menu || (!GetMenuItemRect(nullptr, Menu, 0, &R) &&
                  !(Application && GetMenuItemRect(Application->Handle(), Menu, 0, &R))))
        return nullptr;
    return WindowFromPoint({(R.left + R.right) / 2, (R.top + R.bottom) / 2});
}
}  // namespace

bool TkSkinManager::HandleMenuMessage(TMessage& Message)
{
    if (!FSkinnedPopups)
        return false;
    switch (Message.Msg) {
    case WM_THEMECHANGED: return true;
    case SM_MENUPOPUPITEM: {
        TMenuItem* Item = Application ? FindProgramMenuItem(Application, TSMMenuPopup{Message}.Item()) : nullptr;
        if (HWND Popup = Item ? PopupWindowOf(Item) : nullptr)
            FSkinableMenus->PaintPopupBackground(Popup);
        return true;
    }
    case SM_MENUPOPUPWND:
        if (HWND Popup = TSMMenuPopup{Message}.PopupWnd(); IsWindow(Popup))
            FSkinableMenus->PaintPopupBackground(Popup);
        return true;
    default: return false;
    }
}

void TkSkinManager::InstallDialogHook()
{
    if (!IsDefault() || FDialogHookInstalled || HasState(this, csDesigning))
        return;
    FDialogHookInstalled = true;
    // A manager that was the default before may still hold the thread's hook, which serves
    // whichever manager is the default: the new default takes it over. A second hook would
    // be lost when the old manager's removal unhooked the one handle they shared.
    if (DialogHookOwner) {
        DialogHookOwner->FDialogHookInstalled = false;
        DialogHookOwner = this;
        return;
    }
    DialogHookHandle = SetWindowsHookExA(WH_CBT, &CBTHookProc, nullptr, GetCurrentThreadId());
    DialogHookOwner = this;
}

void TkSkinManager::RemoveDialogHook()
{
    // Only the default manager installs the hook; one that has stopped being the default
    // since still removes its own.
    if (!FDialogHookInstalled)
        return;
    ClearMenuWindowArray();
    if (DialogHookHandle)
        UnhookWindowsHookEx(DialogHookHandle);
    DialogHookHandle = nullptr;
    DialogHookOwner = nullptr;
    HookedDialogs().clear();
    FDialogHookInstalled = false;
}

int TkSkinManager::GetSkinIndex(const std::string& SectionName) const
{
    for (size_t I = 0; I < FSections.size(); ++I)
        if (FSections[I].ClassName == SectionName)
            return static_cast<int>(I);
    return -1;
}

template <class TFind>
int TkSkinManager::SearchParents(int SectionIndex, const std::string& Section, TFind Find) const
{
    if (SectionIndex < 0 || Section.empty())
        return -1;
    int Index = SectionIndex;
    std::string Name = Section;
    // A PARENTCLASS chain may loop; a loaded skin has none longer than MaxParentDepth.
    for (size_t Step = 0; Step <= MaxParentDepth; ++Step) {
        int Found = Find(Name);
        if (Found >= 0)
            return Found;
        if (!IsValidSkinIndex(Index))
            return -1;
        const std::string& Parent = FSections[static_cast<size_t>(Index)].ParentClass;
        if (Parent.empty() || Parent == Name)
            return -1;
        Index = GetSkinIndex(Parent);
        if (Index < 0)
            return -1;
        Name = Parent;
    }
    return -1;
}

int TkSkinManager::SearchImage(int SectionIndex, const std::string& Section, const std::string& PropertyName,
                               bool TexturesOnly) const
{
    return SearchParents(SectionIndex, Section, [&](const std::string& Name) {
        return IndexOfRecord(FImages, Name, PropertyName,
                             [&](const TkMaskData& Image) { return !TexturesOnly || Image.ImgType == itisaTexture; });
    });
}

int TkSkinManager::GetPatternIndex(int SectionIndex, const std::string& Section, const std::string& PropertyName) const
{
    return SearchParents(SectionIndex, Section, [&](const std::string& Name) {
        return IndexOfRecord(FPatterns, Name, PropertyName);
    });
}

int TkSkinManager::GetMaskIndex(int SectionIndex, const std::string& Section, const std::string& PropertyName) const
{
    return SearchImage(SectionIndex, Section, PropertyName, false);
}

int TkSkinManager::FindMaskIndex(const std::string& Section, const std::string& PropertyName) const
{
    return IndexOfRecord(FImages, Section, PropertyName);
}

int TkSkinManager::GetTextureIndex(int SectionIndex, const std::string& Section, const std::string& PropertyName) const
{
    return SearchImage(SectionIndex, Section, PropertyName, true);
}

bool TkSkinManager::IsValidSkinIndex(int Index) const
{
    return FSkinData && Index >= 0 && static_cast<size_t>(Index) < FSections.size();
}

bool TkSkinManager::IsValidImgIndex(int Index) const
{
    return Index >= 0 && static_cast<size_t>(Index) < FImages.size();
}

void TkSkinManager::SetMasterBitmap(TBitmap* Value)
{
    if (Value != FMasterBitmap)
        FreeAndNil(FMasterBitmap);
    FMasterBitmap = Value;
}

int TkSkinManager::MaskMargin(int ImageIndex, int16_t TkMaskData::*Margin, bool Across) const
{
    if (!IsValidImgIndex(ImageIndex))
        return 0;
    const TkMaskData& Image = FImages[static_cast<size_t>(ImageIndex)];
    if (Image.*Margin > 0)
        return Image.*Margin;
    if (Image.BorderWidth > 0)
        return Image.BorderWidth;
    // A third of a state cell; an image without a count is one cell wide.
    if (Across)
        return (Image.R.Right - Image.R.Left) / (3 * (Image.ImageCount == 0 ? 1 : Image.ImageCount));
    return MaskCellHeight(Image) / 3;
}

int TkSkinManager::MaskMarginLeft(int ImageIndex) const
{
    return MaskMargin(ImageIndex, &TkMaskData::WL, true);
}

int TkSkinManager::MaskMarginTop(int ImageIndex) const
{
    return MaskMargin(ImageIndex, &TkMaskData::WT, false);
}

int TkSkinManager::MaskMarginRight(int ImageIndex) const
{
    return MaskMargin(ImageIndex, &TkMaskData::WR, true);
}

int TkSkinManager::MaskMarginBottom(int ImageIndex) const
{
    return MaskMargin(ImageIndex, &TkMaskData::WB, false);
}

TColor TkSkinManager::GetGlobalColor() const
{
    int Index = GetSkinIndex("GLOBALINFO");
    if (!IsValidSkinIndex(Index))
        return ColorToRGB(clBtnFace);
    return ColorToRGB(FSections[static_cast<size_t>(Index)].Color);
}

TColor TkSkinManager::GetGlobalFontColor() const
{
    const int Index = GetSkinIndex("GLOBALINFO");
    return IsValidSkinIndex(Index) ? ColorToRGB(FSections[static_cast<size_t>(Index)].FontColor[0]) : SkinKeyColor;
}

TColor TkSkinManager::GetHotColor() const
{
    const int Index = GetSkinIndex("GLOBALINFO");
    return ColorToRGB(IsValidSkinIndex(Index) ? FSections[static_cast<size_t>(Index)].HotColor : clWindow);
}

TColor TkSkinManager::GetEditFontColor() const
{
    const int Index = GetSkinIndex("EDIT");
    return IsValidSkinIndex(Index) ? ColorToRGB(FSections[static_cast<size_t>(Index)].HotFontColor[0]) : SkinKeyColor;
}

namespace {
bool IsMenuColor(TColor Color)
{
    return Color != -1 && Color != SkinKeyColor && Color != 0xFFFFFF;
}
}  // namespace

TColor TkSkinManager::GetMenuHighlightColor() const
{
    const int Index = GetSkinIndex("MENUITEM");
    if (IsValidSkinIndex(Index) && IsMenuColor(FSections[static_cast<size_t>(Index)].HotColor))
        return ColorToRGB(FSections[static_cast<size_t>(Index)].HotColor);
    return ColorToRGB(clHighlight);
}

TColor TkSkinManager::GetMenuHighlightTextColor() const
{
    const int Index = GetSkinIndex("MENUITEM");
    if (IsValidSkinIndex(Index)) {
        const TkGeneralData& Item = FSections[static_cast<size_t>(Index)];
        if (IsMenuColor(Item.HotFontColor[0]) && Item.HotFontColor[0] != 0 && IsMenuColor(Item.HotColor))
            return ColorToRGB(Item.HotFontColor[0]);
    }
    return ColorToRGB(clHighlightText);
}

TPoint TkSkinManager::GetMaskCellSize(int ImageIndex) const
{
    if (!IsValidImgIndex(ImageIndex))
        return {0, 0};
    const TkMaskData& Image = FImages[static_cast<size_t>(ImageIndex)];
    // An image of its own is measured by its counts too, not always as three cells over mask
    // rows: an image file named with other counts (a PNG carrying its transparency in its
    // alpha has no mask rows) is drawn a cell of those, and a glyph centred by the fixed
    // shape would stand off its place. The usual image files are three cells over mask rows,
    // for which both measures agree.
    if (Image.Bmp && Image.ImageCount <= 0)
        return {Image.Bmp->Width() / 3, Image.Bmp->Height() / 2};
    return {Image.ImageCount > 0 ? MaskCellWidth(Image) : 0, MaskCellHeight(Image)};
}

void TkSkinManager::SetActiveControl(HWND Wnd)
{
    if (Wnd == FActiveControl)
        return;
    HWND Previous = FActiveControl;
    FActiveControl = Wnd;
    auto Self = reinterpret_cast<LPARAM>(this);
    if (Previous)
        SendMessageA(Previous, SM_SKINCMD, SkinCommandWParam(SMC_MOUSELEAVE), Self);
    if (Wnd)
        SendMessageA(Wnd, SM_SKINCMD, SkinCommandWParam(SMC_MOUSEENTER), Self);
}

void TkSkinManager::SetSkinDirectory(const std::string& Value)
{
    if (Value == FSkinDirectory)
        return;
    FSkinDirectory = Value;
    FSkinData->SkinPath = GetFullSkinDirectory();
}

std::string TkSkinManager::GetFullSkinDirectory() const
{
    return ResolveSkinDirectory(FSkinDirectory, GetAppPath());
}

void TkSkinManager::GetSkinNames(TStringList* List, int SkinTypes, std::string& FirstName) const
{
    FirstName.clear();
    List->Clear();
    std::vector<std::string> Names;
    for (int I = 0; I < FInternalSkins->Count(); ++I)
        Names.push_back(FInternalSkins->Items(I)->Name);
    if (!Names.empty())
        FirstName = Names.front();
    const std::string Folder = AddSlash(GetFullSkinDirectory());
    TkSearchRec Search;
    if (!Folder.empty() && DirectoryExists(Folder) &&
        FindFirstEntry(Folder + "*.*", FILE_ATTRIBUTE_DIRECTORY, Search) == 0) {
        do {
            if (Search.Name.empty() || Search.Name[0] == '.')
                continue;
            const bool IsFolder = (Search.Attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
            if (IsFolder && SkinTypes != 1 && FileExists(Folder + Search.Name + "\\" + skzfile::OptionsName))
                Names.push_back(Search.Name);
            else if (!IsFolder && SkinTypes != 0 && ExtractFileExt(Search.Name) == ".skz")
                // Only the extension goes: a listed name with dots in it loads its own file.
                Names.push_back(ChangeFileExt(Search.Name, ""));
            else
                continue;
            if (FirstName.empty())
                FirstName = Names.back();
        } while (FindNextEntry(Search) == 0);
        FindCloseEntry(Search);
    }
    for (const std::string& Name : Names)
        List->Add(Name);
    List->Sort();
}

std::string TkSkinManager::SkinInfo() const
{
    if (!FSkinData->Active)
        return "N/A";
    char Text[32];
    std::snprintf(Text, sizeof Text, "%.15g", FSkinData->Version);
    return Text;
}

void TkSkinManager::SetSkinName(const std::string& Value)
{
    FSkinName = Value;
    if (!FActive)
        return;
    // The handler may free the manager: the change then ends with it.
    const TLifeFlag::TWatch Alive = LifeWatch();
    Fire(OnBeforeChange, this);
    if (!Alive())
        return;
    FSkinData->Active = false;
    try {
        // No fade starts until the new skin, or its removal, has been announced.
        TFlagGuard Loading(SkinLoadingInProgress);
        if (LoadSkinOrClear())
            SendNewSkin(true);
        else
            SendRemoveSkin();
    } catch (...) {
        // A caller that holds something back from OnBeforeChange gives it back here, also
        // when the skin fails.
        if (Alive() && ShowHeldWarnings())
            Fire(OnAfterChange, this);
        throw;
    }
    // The fade-in of the forms runs their paint handlers, which may free the manager too.
    if (Alive() && ShowHeldWarnings())
        Fire(OnAfterChange, this);
}

bool TkSkinManager::ShowHeldWarnings()
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    std::vector<std::string> Texts;
    Texts.swap(FHeldWarnings);
    for (const std::string& Text : Texts) {
        SkinPackWarnings().Warn(Text);
        if (!Alive())
            return false;
    }
    return true;
}

bool TkSkinManager::BeingLoaded() const
{
    return HasState(this, csLoading) || HasState(this, csReading);
}

void TkSkinManager::SetIsDefault(bool Value)
{
    if (!Value && DefaultSkinManager)
        return;
    DefaultSkinManager = this;
    if (!FSkinData->Active) {
        SendRemoveSkin();
        return;
    }
    // The forms' fade-in runs their paint handlers, which may free the manager.
    const TLifeFlag::TWatch Alive = LifeWatch();
    SendNewSkin(true);
    if (Alive())
        RepaintForms();
}

void TkSkinManager::ClearSkin()
{
    FDescription.reset();
    FConvertor.reset();
    SkinChangeInProgress = false;
    SendRemoveSkin();
}

void TkSkinManager::SetActive(bool Value)
{
    if (Value == FActive)
        return;
    FActive = Value;
    if (Value) {
        SetSkinName(FSkinName);
        return;
    }
    // The forms' handlers run by the removal may free the manager.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (!BeingLoaded())
        SendRemoveSkin();
    if (Alive())
        UpdateCommonIndexes();
}

void TkSkinManager::SetHueOffset(int Value)
{
    if (Value == FHueOffset)
        return;
    FHueOffset = Value;
    ReloadColours();
}

void TkSkinManager::SetSaturation(int Value)
{
    if (Value == FSaturation)
        return;
    FSaturation = Value;
    ReloadColours();
}

void TkSkinManager::ReloadColours()
{
    // A manager being built has read its skin without announcing it yet: the skin takes
    // the new colours all the same, or Loaded would announce it without them.
    if (!FActive || !FSkinRead)
        return;
    const bool Announced = FSkinData->Active;
    const TLifeFlag::TWatch Alive = LifeWatch();
    // The arrays are emptied and read again: a control that paints meanwhile (under a box
    // shown while the skin is read) finds no skin rather than a half-read one.
    FSkinData->Active = false;
    bool Found = false;
    try {
        TFlagGuard Loading(SkinLoadingInProgress);
        Found = LoadSkinOrClear();
    } catch (...) {
        ShowHeldWarnings();
        throw;
    }
    if (!Found) {
        SendRemoveSkin();
    } else {
        FSkinData->Active = Announced;
        if (!BeingLoaded())
            RepaintForms();
    }
    // The forms' fade-in runs their paint handlers, which may free the manager.
    if (Alive())
        ShowHeldWarnings();
}

// A skin that fails to load leaves nothing behind, and the error goes on to the caller,
// naming the skin: the readers' own words ("Stream read error") do not say what was read.
bool TkSkinManager::LoadSkinOrClear()
{
    try {
        return LoadSkin();
    } catch (Exception& E) {
        E.SetMessage("The skin \"" + FSkinName + "\" cannot be read: " + E.Message());
        ClearSkin();
        throw;
    } catch (...) {
        ClearSkin();
        throw;
    }
}

bool TkSkinManager::LoadSkin()
{
    const THeldWarnings Held(FHeldWarnings);
    FSkinRead = false;
    FSkinPixels = 0;
    FDescription.reset();
    FConvertor.reset();
    FreeMasks();
    FreePatterns();
    FSections.clear();
    FStoredSkin = nullptr;
    const std::string Folder = AddSlash(GetFullSkinDirectory());
    // Packed skins are ".skz" files everywhere: loaded, listed and reloaded by that name.
    const std::string Packed = Folder + FSkinName + ".skz";
    const std::string Options = Folder + FSkinName + "\\" + skzfile::OptionsName;
    if (FileExists(Packed))
        LoadPackedSkin(Packed);
    else if (FileExists(Options))
        LoadFolderSkin(Options);
    else
        LoadStoredSkin();
    const bool Found = FDescription || FStoredSkin;
    if (Found)
        ReadSkin();
    FDescription.reset();
    FConvertor.reset();
    FStoredSkin = nullptr;
    FSkinRead = Found;
    return Found;
}

// The description of the skin from its options: a text longer than a description may be
// is refused before it is copied.
void TkSkinManager::ReadDescription(TStream& Options)
{
    if (Options.Size() > static_cast<int64_t>(MaxDescriptionSize))
        RaiseDescriptionTooLarge();
    std::string Text(static_cast<size_t>(Options.Size()), '\0');
    Options.SetPosition(0);
    Options.ReadBuffer(Text.data(), static_cast<int32_t>(Text.size()));
    FDescription = std::make_unique<TkSkinDescription>();
    FDescription->SetText(std::move(Text));
}

void TkSkinManager::LoadPackedSkin(const std::string& FileName)
{
    LoadSkinPack(FileName, FConvertor, true);
    // A file that is not a packed skin has been reported by the reader; no skin then.
    if (!FConvertor || !FConvertor->Options())
        return;
    ReadDescription(*FConvertor->Options());
    FSkinData->SkinPath = AddSlash(GetFullSkinDirectory());
}

void TkSkinManager::LoadFolderSkin(const std::string& OptionsFile)
{
    std::unique_ptr<TFileStream, TObjectDeleter> Options(New<TFileStream>(OptionsFile, fmOpenRead | fmShareDenyWrite));
    ReadDescription(*Options);
    FSkinData->SkinPath = AddSlash(GetFullSkinDirectory()) + FSkinName + "\\";
}

void TkSkinManager::LoadStoredSkin()
{
    FSkinData->SkinPath.clear();
    int Index = FInternalSkins->IndexOfName(FSkinName);
    if (Index < 0) {
        // Nothing by that name anywhere: the skin goes, and Active stays on so that the
        // next name set is loaded (common sections set before the name load an empty one).
        if (FInternalSkins->Count() == 0)
            return;
        Index = 0;
        FSkinName = FInternalSkins->Items(0)->Name;
    }
    const TkStoredSkin* Skin = FInternalSkins->Items(Index);
    if (Skin->Data->Size() == 0) {
        FStoredSkin = Skin;
        return;
    }
    FConvertor.reset(New<TskSkinConvertor>());
    FConvertor->SetPackedData(Skin->Data.get());
    FConvertor->Load();
    if (TMemoryStream* Options = FConvertor->Options())
        ReadDescription(*Options);
}

void TkSkinManager::CountSkinPixels(int Width, int Height)
{
    FSkinPixels += uint64_t(std::max(Width, 0)) * uint64_t(std::max(Height, 0));
    if (FSkinPixels > MaxSkinPixels)
        RaiseTooManySkinPixels();
}

void TkSkinManager::ReadSkin()
{
    LoadAllMasks();
    LoadAllPatterns();
    LoadAllGeneralData();
}

namespace {
// A file of the skin: a name with a drive stands alone, any other is in the skin's folder.
std::string SkinFilePath(const std::string& SkinPath, const std::string& Name)
{
    return Name.find(':') != std::string::npos ? Name : SkinPath + Name;
}

// A picture of the common sections' files; nil when the file is missing or unreadable.
template <class TGraphicClass>
std::unique_ptr<TGraphicClass, TObjectDeleter> LoadCommonGraphic(const std::string& SkinPath, const std::string& Name)
{
    const std::string Path = SkinFilePath(SkinPath, Name);
    if (!FileExists(Path))
        return nullptr;
    std::unique_ptr<TGraphicClass, TObjectDeleter> Graphic(New<TGraphicClass>());
    try {
        Graphic->LoadFromFile(Path);
    } catch (const Exception&) {
        return nullptr;
    }
    return Graphic;
}
}  // namespace

TStream* TkSkinManager::OpenSkinFile(const std::string& Name,
                                     std::unique_ptr<TMemoryStream, TObjectDeleter>& Owned) const
{
    if (FConvertor) {
        const TskImageItem* Item = FConvertor->FindImage(Name);
        if (!Item)
            return nullptr;
        Item->Data->SetPosition(0);
        return Item->Data.get();
    }
    const std::string Path = SkinFilePath(FSkinData->SkinPath, Name);
    if (!FileExists(Path))
        return nullptr;
    Owned.reset(New<TMemoryStream>());
    Owned->LoadFromFile(Path);
    return Owned.get();
}

TBitmap* TkSkinManager::LoadImageFile(const std::string& Name, bool Png, bool Keep32) const
{
    std::unique_ptr<TMemoryStream, TObjectDeleter> Owned;
    TStream* Stream = OpenSkinFile(Name, Owned);
    if (!Stream)
        return nullptr;
    // A few bytes of PNG, or of a one-bit BMP, can make a huge picture: its size is counted
    // from its header before it is decoded.
    if (FSkinPixels + (Png ? DeclaredPngPixels(*Stream) : DeclaredBmpPixels(*Stream)) > MaxSkinPixels)
        RaiseTooManySkinPixels();
    std::unique_ptr<TBitmap, TObjectDeleter> Bmp(Png ? New<TSkinPngGraphic>() : New<TBitmap>());
    // An image that does not decode is skipped like a missing one.
    try {
        Bmp->LoadFromStream(Stream);
    } catch (const Exception&) {
        return nullptr;
    }
    if (Bmp->Width() <= 0 || Bmp->Height() <= 0)
        return nullptr;
    if (Png) {
        // White turns clear in PNGs with alpha only. One without alpha is opaque: widened to
        // 32 bits, where painters and window regions read alpha 0 as clear, it is given
        // alpha 255 but on its key-colour pixels, which stay see-through as in a bitmap.
        ClearWhitePixels(Bmp.get());
        if (Bmp->PixelFormat() != pf32bit) {
            Bmp->SetPixelFormat(pf32bit);
            OpaqueExceptColour(Bmp.get(), static_cast<uint32_t>(SkinKeyColor));
        }
    } else if (!Keep32) {
        Bmp->SetPixelFormat(pf24bit);
    }
    return Bmp.release();
}

void TkSkinManager::AddImage(const std::string& Section, const std::string& Key, const std::string& Value)
{
    std::optional<TkImageDescriptor> Descriptor = ParseImageDescriptor(Value);
    if (!Descriptor)
        return;
    std::unique_ptr<TBitmap, TObjectDeleter> Own;
    if (Descriptor->Form == TkDescriptorForm::File || Descriptor->Form == TkDescriptorForm::PlainBmp) {
        const bool Png = Descriptor->Form == TkDescriptorForm::File && ContainsText(Descriptor->FileName, ".PNG");
        Own.reset(LoadImageFile(Descriptor->FileName, Png, Descriptor->ImgType == itisaTexture));
        if (!Own)
            return;
        CountSkinPixels(Own->Width(), Own->Height());
        Descriptor->R = {0, 0, Own->Width(), Own->Height()};
    } else if (!FMasterBitmap || !DescriptorRectFits(Descriptor->R, FMasterBitmap->Width(), FMasterBitmap->Height())) {
        // Painters would read beyond the master bitmap (or from none): no image, the plain look.
        return;
    }
    CompleteMargins(*Descriptor);
    TkMaskData Image = ImageRecord(*Descriptor, this);
    Image.Bmp = Own.release();
    Image.ClassName = Descriptor->UpperNames ? UpperCase(Section) : Section;
    Image.PropertyName = Descriptor->UpperNames ? UpperCase(Key) : Key;
    FImages.push_back(Image);
}

void TkSkinManager::LoadAllMasks()
{
    FreeMasks();
    if (!FDescription) {
        if (FStoredSkin)
            LoadStoredMasks(*FStoredSkin);
        AddCommonImages();
        return;
    }
    std::unique_ptr<TBitmap, TObjectDeleter> Master(New<TBitmap>());
    const std::string MasterName = FDescription->ReadString("GLOBALINFO", "MASTERBITMAP", "");
    std::unique_ptr<TMemoryStream, TObjectDeleter> Owned;
    if (TStream* Stream = MasterName.empty() ? nullptr : OpenSkinFile(MasterName, Owned)) {
        if (FSkinPixels + DeclaredBmpPixels(*Stream) > MaxSkinPixels)
            RaiseTooManySkinPixels();
        try {
            Master->LoadFromStream(Stream);
        } catch (const Exception&) {
            Master.reset(New<TBitmap>());
        }
    }
    CountSkinPixels(Master->Width(), Master->Height());
    Master->SetPixelFormat(pf24bit);
    Master->SetTransparentColor(SkinKeyColor);
    Master->SetTransparent(true);
    SetMasterBitmap(Master.release());
    // An empty master bitmap is none: no rectangle of it can be painted.
    if (FMasterBitmap->Width() == 0)
        FreeAndNil(FMasterBitmap);
    for (const std::string& Section : FDescription->SectionNames())
        FDescription->ForEachKey(Section, [&](std::string_view Key, std::string_view Value) {
            if (!Value.empty() && IsImageKey(Section, std::string(Key)))
                AddImage(Section, std::string(Key), std::string(Value));
        });
    AddCommonImages();
}

void TkSkinManager::LoadAllPatterns()
{
    FreePatterns();
    if (!FDescription) {
        if (FStoredSkin)
            LoadStoredPatterns(*FStoredSkin);
        AddCommonPatterns();
        return;
    }
    for (const std::string& Section : FDescription->SectionNames())
        FDescription->ForEachKey(Section, [&](std::string_view KeyText, std::string_view ValueText) {
            const std::string Key(KeyText);
            const std::string Value(ValueText);
            if (!ContainsText(Value, ".JPG") && !ContainsText(Value, ".JPEG"))
                return;
            std::unique_ptr<TMemoryStream, TObjectDeleter> Owned;
            TStream* Stream = OpenSkinFile(Value, Owned);
            if (!Stream)
                return;
            std::unique_ptr<TJPEGImage, TObjectDeleter> Jpeg(New<TJPEGImage>());
            try {
                Jpeg->LoadFromStream(Stream);
            } catch (const Exception&) {
                return;
            }
            if (Jpeg->Width() <= 0)
                return;
            CountSkinPixels(Jpeg->Width(), Jpeg->Height());
            if (static_cast<int64_t>(Jpeg->Width()) * Jpeg->Height() >= MinPatternPixels) {
                FPatterns.push_back({Jpeg.release(), UpperCase(Section), UpperCase(Key)});
                return;
            }
            TBitmap* Bmp = CreateBmp24(Jpeg->Width(), Jpeg->Height());
            Bmp->Canvas()->Draw(0, 0, Jpeg.get());
            TkMaskData Image;
            Image.Bmp = Bmp;
            Image.ClassName = UpperCase(Section);
            Image.PropertyName = UpperCase(Key);
            Image.R = {0, 0, Bmp->Width(), Bmp->Height()};
            Image.ImgType = itisaTexture;
            Image.Manager = this;
            FImages.push_back(Image);
        });
    AddCommonPatterns();
}

void TkSkinManager::LoadAllGeneralData()
{
    FSections.clear();
    if (!FDescription) {
        if (FStoredSkin)
            LoadStoredGeneralData(*FStoredSkin);
        return;
    }
    const TkSkinDescription& D = *FDescription;
    TkSkinData& Data = *FSkinData;
    const std::string Version = D.ReadString("GLOBALINFO", "VERSION", "0");
    char* End = nullptr;
    Data.Version = std::strtod(Version.c_str(), &End);
    if (End == Version.c_str())
        Data.Version = 0;
    Data.Author = D.ReadString("GLOBALINFO", "AUTHOR", "");
    Data.Description = D.ReadString("GLOBALINFO", "DESCRIPTION", "");
    auto Global = [&](const char* Key, int Default) { return D.ReadInteger("GLOBALINFO", Key, Default); };
    // These are converted from their text: a value that is no integer ends the load.
    auto GlobalText = [&](const char* Key, const char* Default) {
        return StrToInt(D.ReadString("GLOBALINFO", Key, Default));
    };
    Data.Shadow1Color = Global("SHADOW1COLOR", 0);
    Data.Shadow1Offset = GlobalText("SHADOW1OFFSET", "0");
    Data.Shadow1Blur = GlobalText("SHADOW1BLUR", "-1");
    Data.Shadow1Transparency = GlobalText("SHADOW1TRANSPARENCY", "0");
    Data.BorderColor = Global("BORDERCOLOR", 0);
    Data.BISpacing = Global("BISPACE", 0);
    Data.BIVAlign = Global("BIVALIGN", 0);
    Data.BIRightMargin = Global("BIRIGHT", 0);
    Data.BILeftMargin = Global("BILEFT", 0);
    Data.BICloseGlowCount = GlobalText("BICONCLOSEGLOW", "0");
    Data.BICloseGlowMargin = GlobalText("BICONCLOSEGLOWMARGIN", "0");
    Data.BIMaxGlowCount = GlobalText("BICONMAXGLOW", "0");
    Data.BIMaxGlowMargin = GlobalText("BICONMAXGLOWMARGIN", "0");
    Data.BIMinGlowCount = GlobalText("BICONMINGLOW", "0");
    Data.BIMinGlowMargin = GlobalText("BICONMINGLOWMARGIN", "0");
    WarnOldSkinVersion();

    FSections.clear();
    for (const std::string& Name : D.SectionNames()) {
        auto Int = [&](const char* Key, int Default) { return D.ReadInheritedInteger(Name, Key, Default); };
        auto Bool = [&](const char* Key) { return UpperCase(D.ReadInheritedString(Name, Key, "FALSE")) == "TRUE"; };
        TkGeneralData Section;
        Section.ClassName = Name;
        Section.ParentClass = D.ReadString(Name, "PARENTCLASS", "");
        // A system colour's code is taken as its RGB at once: the hue and saturation change
        // and the painters need a colour.
        Section.Color = ColorToRGB(Int("COLOR", 0xFFFFFF));
        Section.ReservedBoolean = Bool("RESERVEDBOOLEAN");
        Section.GiveOwnFont = Bool("GIVEOWNFONT");
        Section.Glow = Int("GLOW", 0);
        Section.GlowMargin = Int("GLOWMARGIN", 0);
        Section.FontColor = {Int("FONTCOLOR", 0), Int("TCLEFT", -1), Int("TCTOP", -1), Int("TCRIGHT", -1),
                             Int("TCBOTTOM", -1)};
        Section.HotFontColor = {Int("HOTFONTCOLOR", 0), Int("HOTTCLEFT", -1), Int("HOTTCTOP", -1),
                                Int("HOTTCRIGHT", -1), Int("HOTTCBOTTOM", -1)};
        Section.Transparency = Int("TRANSPARENCY", 0);
        Section.GradientPercent = Int("GRADIENTPERCENT", 0);
        Section.GradientData = D.ReadInheritedString(Name, "GRADIENTDATA", " ");
        if (Section.GradientData != " ")
            PrepareGradArray(Section.GradientData, Section.GradientArray);
        Section.ImagePercent = Int("IMAGEPERCENT", 0);
        Section.ShowFocus = Bool("SHOWFOCUS");
        Section.FadingEnabled = Bool("FADINGENABLED");
        Section.FadingIterations = Int("FADINGITERATIONS", 5);
        Section.HotColor = Int("HOTCOLOR", 0xFFFFFF);
        Section.HotTransparency = Int("HOTTRANSPARENCY", 0);
        Section.HotGradientPercent = Int("HOTGRADIENTPERCENT", 0);
        Section.HotGradientData = D.ReadInheritedString(Name, "HOTGRADIENTDATA", "");
        if (Section.HotGradientData != " ")
            PrepareGradArray(Section.HotGradientData, Section.HotGradientArray);
        Section.HotImagePercent = Int("HOTIMAGEPERCENT", 0);
        FSections.push_back(std::move(Section));
    }
    FinishSections();
}

void TkSkinManager::WarnOldSkinVersion() const
{
    if (!HasState(this, csDesigning) || FSkinData->Version >= 6)
        return;
    ShowMessageBox("",
                   "You use an old version of \"" + FSkinName +
                       "\" skin, please update a skins to latest or ask the skin maker for upgrading of existing "
                       "skin.\r\n\r\nThis notification occurs in design-time only for your information and will not "
                       "occur in real-time.",
                   mtInformation, -1, -1, {mbOK});
}

void TkSkinManager::FinishSections()
{
    AddCommonSections();
    ApplyHueOffset(FHueOffset);
    ApplySaturation(FSaturation);
    UpdateSectionImageIndexes();
}

void TkSkinManager::LoadStoredMasks(const TkStoredSkin& Skin)
{
    if (Skin.MasterBitmap->Width() > 0) {
        CountSkinPixels(Skin.MasterBitmap->Width(), Skin.MasterBitmap->Height());
        TBitmap* Master = New<TBitmap>();
        Master->Assign(Skin.MasterBitmap.get());
        Master->SetPixelFormat(pf24bit);
        Master->SetTransparentColor(SkinKeyColor);
        Master->SetTransparent(true);
        SetMasterBitmap(Master);
    }
    for (const TkSkinImage& Item : Skin.Images) {
        TkImageDescriptor Descriptor;
        Descriptor.ImageCount = Item.ImageCount;
        Descriptor.MaskType = Item.MaskType;
        if (Item.ImageCount == 0) {
            Descriptor.ImageCount = 3;
            Descriptor.MaskType = 1;
        }
        // As for a description: painters know 0 or 1 mask row, and read only inside the
        // master bitmap, so other images give none.
        if (Descriptor.MaskType != 0 && Descriptor.MaskType != 1)
            continue;
        Descriptor.BorderWidth = Item.BorderWidth;
        Descriptor.WL = Item.WL;
        Descriptor.WT = Item.WT;
        Descriptor.WR = Item.WR;
        Descriptor.WB = Item.WB;
        Descriptor.ComputeMargins = Item.WL == 0 && Item.WT == 0 && Item.WR == 0 && Item.WB == 0;
        TBitmap* Own = nullptr;
        if (!Item.Name.empty() && Item.Image->Width() > 0) {
            CountSkinPixels(Item.Image->Width(), Item.Image->Height());
            Own = New<TBitmap>();
            Own->Assign(Item.Image.get());
            Own->SetPixelFormat(pf24bit);
            Descriptor.R = {0, 0, Own->Width(), Own->Height()};
        } else {
            Descriptor.R = {Item.Left, Item.Top, Item.Right, Item.Bottom};
            if (!FMasterBitmap || !DescriptorRectFits(Descriptor.R, FMasterBitmap->Width(), FMasterBitmap->Height()))
                continue;
        }
        Descriptor.DrawMode = Item.StretchMode;
        Descriptor.ImgType = Item.ImgType;
        CompleteMargins(Descriptor);
        TkMaskData Image = ImageRecord(Descriptor, this);
        Image.Bmp = Own;
        Image.ClassName = UpperCase(Item.SectionName);
        Image.PropertyName = UpperCase(Item.PropertyName);
        FImages.push_back(Image);
    }
}

void TkSkinManager::LoadStoredPatterns(const TkStoredSkin& Skin)
{
    for (const TkSkinPattern& Item : Skin.Patterns) {
        const TJPEGImage* Source = Item.Image.get();
        if (Source->Empty())
            for (const TkSkinPattern& Other : Skin.Patterns)
                if (&Other != &Item && Other.Name == Item.Name && !Other.Image->Empty()) {
                    Source = Other.Image.get();
                    break;
                }
        if (Source->Empty())
            continue;
        CountSkinPixels(Source->Width(), Source->Height());
        TJPEGImage* Copy = New<TJPEGImage>();
        Copy->Assign(const_cast<TJPEGImage*>(Source));
        FPatterns.push_back({Copy, UpperCase(Item.SectionName), UpperCase(Item.PropertyName)});
    }
}

namespace {
// Five integers separated by blanks; any other text gives the plain font colours.
std::array<TColor, 5> StoredFontColors(const std::string& Text)
{
    std::array<TColor, 5> Colors{0, -1, -1, -1, -1};
    std::array<TColor, 5> Read{};
    size_t Count = 0;
    size_t Start = Text.find_first_not_of(' ');
    while (Start != std::string::npos) {
        const size_t End = std::min(Text.find(' ', Start), Text.size());
        int32_t Value = 0;
        if (Count == Read.size() || !TryStrToInt(Text.substr(Start, End - Start), Value))
            return Colors;
        Read[Count++] = Value;
        Start = Text.find_first_not_of(' ', End);
    }
    return Count == Read.size() ? Read : Colors;
}
}  // namespace

void TkSkinManager::LoadStoredGeneralData(const TkStoredSkin& Skin)
{
    TkSkinData& Data = *FSkinData;
    Data.Version = Skin.Version;
    Data.Author = Skin.Author;
    Data.Description = Skin.Description;
    Data.Shadow1Color = Skin.Shadow1Color;
    Data.Shadow1Offset = Skin.Shadow1Offset;
    Data.Shadow1Blur = Skin.Shadow1Blur;
    Data.Shadow1Transparency = Skin.Shadow1Transparency;
    Data.BorderColor = Skin.BorderColor;
    WarnOldSkinVersion();
    FSections.clear();
    for (const TkSkinGeneral& Item : Skin.GeneralData) {
        TkGeneralData Section;
        Section.ClassName = Item.SectionName;
        Section.ParentClass = Item.ParentClass;
        Section.Color = Item.Color;
        Section.ReservedBoolean = Item.ReservedBoolean;
        Section.GiveOwnFont = Item.GiveOwnFont;
        Section.Glow = Item.GlowCount;
        Section.GlowMargin = Item.GlowMargin;
        Section.Transparency = Item.Transparency;
        Section.GradientPercent = Item.GradientPercent;
        Section.ImagePercent = Item.ImagePercent;
        Section.GradientData = Item.GradientData;
        PrepareGradArray(Section.GradientData, Section.GradientArray);
        Section.ShowFocus = Item.ShowFocus;
        Section.FadingEnabled = Item.FadingEnabled;
        Section.FadingIterations = Item.FadingIterations;
        Section.HotColor = Item.HotColor;
        Section.HotTransparency = Item.HotTransparency;
        Section.HotGradientPercent = Item.HotGradientPercent;
        Section.HotGradientData = Item.HotGradientData;
        PrepareGradArray(Section.HotGradientData, Section.HotGradientArray);
        Section.HotImagePercent = Item.HotImagePercent;
        Section.FontColor = StoredFontColors(Item.FontColor);
        Section.HotFontColor = StoredFontColors(Item.HotFontColor);
        FSections.push_back(std::move(Section));
    }
    FinishSections();
}

void TkSkinManager::FreeMasks()
{
    for (auto Image = FImages.rbegin(); Image != FImages.rend(); ++Image)
        FreeAndNil(Image->Bmp);
    FImages.clear();
    FreeAndNil(FMasterBitmap);
}

void TkSkinManager::FreePatterns()
{
    for (auto Pattern = FPatterns.rbegin(); Pattern != FPatterns.rend(); ++Pattern)
        FreeAndNil(Pattern->Img);
    FPatterns.clear();
}

void TkSkinManager::UpdateSectionImageIndexes()
{
    // Each section's parent and each of the five images are found by name once, not by a
    // scan at every step of every chain.
    const std::array<const char*, 5> Keys = {"BORDERSMASK", "IMGTOPLEFT", "IMGTOPRIGHT", "IMGBTMLEFT", "IMGBTMRIGHT"};
    std::unordered_map<std::string, int> SectionIndex;
    for (size_t I = 0; I < FSections.size(); ++I)
        SectionIndex.emplace(FSections[I].ClassName, static_cast<int>(I));
    std::unordered_map<std::string, int> ImageIndex;
    for (size_t I = 0; I < FImages.size(); ++I)
        if (std::find(Keys.begin(), Keys.end(), FImages[I].PropertyName) != Keys.end())
            ImageIndex.emplace(FImages[I].ClassName + '\n' + FImages[I].PropertyName, static_cast<int>(I));
    for (size_t I = 0; I < FSections.size(); ++I) {
        TkGeneralData& Section = FSections[I];
        if (Section.ClassName == "GLOBALINFO")
            continue;
        const std::vector<int> Chain = ParentChain(static_cast<int>(I), SectionIndex);
        std::array<int32_t*, 5> Fields = {&Section.BorderIndex, &Section.ImgTL, &Section.ImgTR, &Section.ImgBL,
                                          &Section.ImgBR};
        for (size_t K = 0; K < Keys.size(); ++K) {
            *Fields[K] = -1;
            for (const int Index : Chain) {
                const auto Found = ImageIndex.find(FSections[static_cast<size_t>(Index)].ClassName + '\n' + Keys[K]);
                if (Found != ImageIndex.end()) {
                    *Fields[K] = Found->second;
                    break;
                }
            }
        }
    }
}

std::vector<int> TkSkinManager::ParentChain(int Index, const std::unordered_map<std::string, int>& SectionIndex) const
{
    std::vector<int> Chain = {Index};
    for (;;) {
        const TkGeneralData& Last = FSections[static_cast<size_t>(Chain.back())];
        if (Last.ParentClass.empty() || Last.ParentClass == Last.ClassName)
            break;
        const auto Parent = SectionIndex.find(Last.ParentClass);
        if (Parent == SectionIndex.end() || std::find(Chain.begin(), Chain.end(), Parent->second) != Chain.end())
            break;
        if (Chain.size() > MaxParentDepth)
            RaiseParentChainTooLong(FSections[static_cast<size_t>(Index)].ClassName);
        Chain.push_back(Parent->second);
    }
    return Chain;
}

template <class TChange>
void TkSkinManager::ChangeColors(TChange Change)
{
    if (FMasterBitmap)
        ChangeBitmapPixels(FMasterBitmap, Change);
    for (TkMaskData& Image : FImages) {
        if (!Image.Bmp)
            continue;
        if (Image.Bmp->PixelFormat() != pf32bit)
            Image.Bmp->SetPixelFormat(pf24bit);
        ChangeBitmapPixels(Image.Bmp, Change);
    }
    auto Some = [&](TColor& Color) {
        if (Color != -1)
            Color = Change(Color);
    };
    for (TkGeneralData& Section : FSections) {
        Section.Color = Change(Section.Color);
        Section.HotColor = Change(Section.HotColor);
        for (TColor& Color : Section.FontColor)
            Some(Color);
        for (TColor& Color : Section.HotFontColor)
            Some(Color);
        for (TkGradArray* Bands : {&Section.GradientArray, &Section.HotGradientArray})
            for (TkGradBand& Band : *Bands) {
                Band.Color1 = Change(Band.Color1);
                Band.Color2 = Change(Band.Color2);
            }
    }
    FSkinData->Shadow1Color = Change(FSkinData->Shadow1Color);
    FSkinData->BorderColor = Change(FSkinData->BorderColor);
}

void TkSkinManager::ApplyHueOffset(int Delta)
{
    if (Delta != 0)
        ChangeColors([Delta](TColor Color) { return ChangeHue(Delta, Color); });
}

void TkSkinManager::ApplySaturation(int Amount)
{
    if (Amount != 0)
        ChangeColors([Amount](TColor Color) { return ChangeSaturation(Color, -(Amount % 101)); });
}

void TkSkinManager::SendNewSkin(bool Repaint)
{
    // A manager being built announces its skin once, when it is loaded.
    if (BeingLoaded())
        return;
    HideAllGlows();
    // A designer shows its forms as they are, without holding their redraw.
    TFormsRedrawHold Held(this, Repaint && !HasState(this, csDesigning));
    FSkinableMenus->SetSkinBorderWidth(-1);
    FSkinData->Active = false;
    // The forms' handlers run as they take the skin (a menu's OnChange, say) may free the
    // manager: the change ends with it.
    const TLifeFlag::TWatch Alive = LifeWatch();
    {
        const TFlagGuard Changing(SkinChangeInProgress);
        UpdateCommonIndexes();
        BroadcastSkinCommand(SMC_SETNEWSKIN, this);
    }
    if (!Alive())
        return;
    FSkinData->Active = true;
    InstallDialogHook();
    if (Repaint) {
        RepaintForms();
        // The repaint has let the forms draw again.
        Held.Release();
    }
}

void TkSkinManager::SendRemoveSkin()
{
    // Lowered also when a control fails while it hears the removal: the subclasses take
    // skin commands while it is up.
    TFlagGuard Removing(SkinRemovalInProgress);
    HideAllGlows();
    RemoveDialogHook();
    FSkinData->Active = false;
    // A form's handler run as it gives its skin back may free the manager, which has then
    // freed its images itself.
    const TLifeFlag::TWatch Alive = LifeWatch();
    BroadcastSkinCommand(SMC_REMOVESKIN, this);
    if (!Alive())
        return;
    FreeMasks();
    FreePatterns();
    FSections.clear();
    FSkinRead = false;
}

void TkSkinManager::RepaintForms()
{
    // Forms fade only at run time.
    if (!HasState(this, csDesigning))
        BroadcastSkinCommand(SMC_STOPFADING, this);
    // The forms' paint handlers may free the manager.
    const TLifeFlag::TWatch Alive = LifeWatch();
    {
        const TFormsRedrawHold Held(this, !BeingLoaded());
        BroadcastSkinCommand(SMC_REFRESH, this);
    }
    if (!Alive())
        return;
    if (AnimationWindow && AnimationWindow->HandleAllocated())
        SendMessageA(AnimationWindow->Handle(), SM_SKINCMD, SkinCommandWParam(SMC_REFRESH),
                     reinterpret_cast<LPARAM>(this));
    for (HWND Dialog : VisibleHookedDialogs())
        RedrawWindow(Dialog, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void TkSkinManager::SetCommonSections(const TStrings* Value)
{
    std::string Text;
    for (int I = 0; I < Value->Count(); ++I) {
        const std::string& Line = Value->Strings(I);
        Text += Line.empty() || Line[0] == ';' ? Line : DeleteChars(Line, ' ');
        Text += "\r\n";
    }
    FCommonSections->SetText(Text);
    SetSkinName(FSkinName);
}

namespace {
// A value of the common text into Value: "-1" and "?" count as missing and leave it.
bool CommonValue(const TkSkinDescription& Common, const std::string& Section, const char* Key, std::string& Value)
{
    const std::string Given = Common.ReadString(Section, Key, "?");
    if (Given == "?" || Given == "-1")
        return false;
    Value = Given;
    return true;
}

bool CommonInteger(const TkSkinDescription& Common, const std::string& Section, const char* Key, int32_t& Value)
{
    std::string Text;
    if (!CommonValue(Common, Section, Key, Text))
        return false;
    if (Text.size() >= 3 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X'))
        Text = "$" + Text.substr(2);
    return TryStrToInt(Text, Value);
}
}  // namespace

void TkSkinManager::AddCommonSections()
{
    if (FCommonSections->Count() == 0)
        return;
    TkSkinDescription Common;
    Common.SetText(FCommonSections->Text());
    for (const std::string& Name : Common.SectionNames()) {
        if (GetSkinIndex(Name) >= 0)
            continue;
        std::string ParentName = "-1";
        CommonValue(Common, Name, "PARENTCLASS", ParentName);
        ParentName = UpperCase(ParentName);
        TkGeneralData Section;
        Section.Color = 0xFFFFFF;
        Section.HotColor = 0xFFFFFF;
        Section.FadingIterations = 5;
        Section.GradientData = " ";
        for (const TkGeneralData& Each : FSections)
            if (UpperCase(Each.ClassName) == ParentName) {
                Section = Each;
                break;
            }
        Section.ClassName = Name;
        Section.ParentClass = ParentName;
        Section.BorderIndex = Section.ImgTL = Section.ImgTR = Section.ImgBL = Section.ImgBR = -1;
        auto Int = [&](const char* Key, int32_t& Field) { CommonInteger(Common, Name, Key, Field); };
        auto Bool = [&](const char* Key, bool& Field) {
            std::string Text;
            if (CommonValue(Common, Name, Key, Text))
                Field = UpperCase(Text) == "TRUE";
        };
        auto Gradient = [&](const char* Key, std::string& Text, TkGradArray& Bands) {
            if (!CommonValue(Common, Name, Key, Text))
                return;
            Bands.clear();
            if (Text != " ")
                PrepareGradArray(Text, Bands);
        };
        Int("COLOR", Section.Color);
        Bool("RESERVEDBOOLEAN", Section.ReservedBoolean);
        Bool("GIVEOWNFONT", Section.GiveOwnFont);
        Int("GLOW", Section.Glow);
        Int("GLOWMARGIN", Section.GlowMargin);
        const char* const FontKeys[] = {"FONTCOLOR", "TCLEFT", "TCTOP", "TCRIGHT", "TCBOTTOM"};
        const char* const HotFontKeys[] = {"HOTFONTCOLOR", "HOTTCLEFT", "HOTTCTOP", "HOTTCRIGHT", "HOTTCBOTTOM"};
        for (size_t I = 0; I < Section.FontColor.size(); ++I) {
            Int(FontKeys[I], Section.FontColor[I]);
            Int(HotFontKeys[I], Section.HotFontColor[I]);
        }
        Int("TRANSPARENCY", Section.Transparency);
        Int("GRADIENTPERCENT", Section.GradientPercent);
        Gradient("GRADIENTDATA", Section.GradientData, Section.GradientArray);
        Int("IMAGEPERCENT", Section.ImagePercent);
        Bool("SHOWFOCUS", Section.ShowFocus);
        Bool("FADINGENABLED", Section.FadingEnabled);
        Int("FADINGITERATIONS", Section.FadingIterations);
        Int("HOTCOLOR", Section.HotColor);
        Int("HOTTRANSPARENCY", Section.HotTransparency);
        Int("HOTGRADIENTPERCENT", Section.HotGradientPercent);
        Gradient("HOTGRADIENTDATA", Section.HotGradientData, Section.HotGradientArray);
        Int("HOTIMAGEPERCENT", Section.HotImagePercent);
        FSections.push_back(std::move(Section));
    }
}

void TkSkinManager::AddCommonImages()
{
    if (FCommonSections->Count() == 0)
        return;
    TkSkinDescription Common;
    Common.SetText(FCommonSections->Text());
    for (const std::string& Section : Common.SectionNames()) {
        if (SameText(Section, "GLOBALINFO"))
            continue;
        Common.ForEachKey(Section, [&](std::string_view KeyText, std::string_view ValueText) {
            const std::string Key(KeyText);
            const std::string Value(ValueText);
            if (!FMasterBitmap || Value.find('#') == std::string::npos) {
                if (!ContainsText(Value, ".BMP"))
                    return;
                auto Bmp = LoadCommonGraphic<TBitmap>(FSkinData->SkinPath, Value);
                if (!Bmp || Bmp->Width() < 1)
                    return;
                CountSkinPixels(Bmp->Width(), Bmp->Height());
                Bmp->SetPixelFormat(pf24bit);
                TkImageDescriptor Descriptor;
                Descriptor.R = {0, 0, Bmp->Width(), Bmp->Height()};
                Descriptor.ImageCount = 3;
                Descriptor.MaskType = 1;
                Descriptor.ComputeMargins = true;
                CompleteMargins(Descriptor);
                TkMaskData Image = ImageRecord(Descriptor, this);
                Image.Bmp = Bmp.release();
                Image.ClassName = UpperCase(Section);
                Image.PropertyName = UpperCase(Key);
                FImages.push_back(Image);
            } else if (Value != "#") {
                AddImage(Section, Key, Value);
            }
        });
    }
}

void TkSkinManager::AddCommonPatterns()
{
    if (FCommonSections->Count() == 0)
        return;
    TkSkinDescription Common;
    Common.SetText(FCommonSections->Text());
    for (const std::string& Section : Common.SectionNames())
        Common.ForEachKey(Section, [&](std::string_view Key, std::string_view Value) {
            if (!ContainsText(std::string(Value), ".JPG") && !ContainsText(std::string(Value), ".JPEG"))
                return;
            auto Jpeg = LoadCommonGraphic<TJPEGImage>(FSkinData->SkinPath, std::string(Value));
            if (!Jpeg || Jpeg->Width() <= 0)
                return;
            CountSkinPixels(Jpeg->Width(), Jpeg->Height());
            FPatterns.push_back({Jpeg.release(), UpperCase(Section), UpperCase(std::string(Key))});
        });
}

void TkSkinManager::LoadThirdParty(bool Reset)
{
    for (int I = 0; I < ThirdPartyCategoryCount; ++I) {
        if (Reset || FThirdParty->GetByIndex(I).empty())
            FThirdParty->SetByIndex(I, ThirdPartyDefaults[static_cast<size_t>(I)]);
        FThirdPartyNames[static_cast<size_t>(I)]->SetText(FThirdParty->GetByIndex(I));
    }
}

void TkSkinManager::SaveThirdParty()
{
    for (int I = 0; I < ThirdPartyCategoryCount; ++I)
        FThirdParty->SetByIndex(I, FThirdPartyNames[static_cast<size_t>(I)]->Text());
}

void TkSkinManager::UpdateCommonIndexes()
{
    TkCommonIndexes& C = FCommonIndexes;
    C = TkCommonIndexes();
    auto Short = [](int Index) { return static_cast<int16_t>(Index); };
    C.GlobalInfo = Short(GetSkinIndex("GLOBALINFO"));
    if (C.GlobalInfo >= 0) {
        const char* const Boxes[] = {"BOXCHECKED",  "BOXUNCHECKED", "BOXGRAYED",      "RADIOCHECKED", "RADIOUNCHECKED",
                                     "RADIOGRAYED", "SMALLCHECKED", "SMALLUNCHECKED", "SMALLGRAYED"};
        for (size_t I = 0; I < C.CheckBoxes.size(); ++I)
            C.CheckBoxes[I] = Short(GetMaskIndex(C.GlobalInfo, "GLOBALINFO", Boxes[I]));
    }
    C.ComboBtn = Short(GetSkinIndex("COMBOBTN"));
    C.ComboBtnBorder = Short(FindMaskIndex("COMBOBTN", "BORDERSMASK"));
    C.ComboBtnPattern = Short(GetTextureIndex(C.ComboBtn, "COMBOBTN", "PATTERN"));
    C.ComboBtnHotPattern = Short(GetTextureIndex(C.ComboBtn, "COMBOBTN", "HOTPATTERN"));
    C.ComboBoxGlyph = Short(FindMaskIndex("COMBOBOX", "GLYPHMASK"));
    const char* const Tabs[] = {"TABTOP", "TABBOTTOM", "TABLEFT", "TABRIGHT"};
    for (size_t I = 0; I < C.Tabs.size(); ++I) {
        C.Tabs[I] = Short(GetSkinIndex(Tabs[I]));
        C.TabBorders[I] = Short(GetMaskIndex(C.Tabs[I], Tabs[I], "BORDERSMASK"));
    }
    const char* const Parts[] = {"SCROLLBTNTOP",  "SCROLLBTNBOTTOM", "SCROLLBTNLEFT", "SCROLLBTNRIGHT", "SCROLLSLIDERV",
                                 "SCROLLSLIDERH", "SCROLLBAR1H",     "SCROLLBAR1V",   "SCROLLBAR2H",    "SCROLLBAR2V"};
    for (size_t I = 0; I < C.ScrollParts.size(); ++I) {
        TkCommonIndexes::TScrollPart& Part = C.ScrollParts[I];
        Part.Section = Short(GetSkinIndex(Parts[I]));
        Part.Border = Short(GetMaskIndex(Part.Section, Parts[I], "BORDERSMASK"));
        Part.Pattern = Short(GetMaskIndex(Part.Section, Parts[I], "PATTERN"));
        Part.HotPattern = Short(GetMaskIndex(Part.Section, Parts[I], "HOTPATTERN"));
        if (I < 6 && Part.Section >= 0)
            Part.Glyph = Short(GetMaskIndex(Part.Section, Parts[I], "GLYPHMASK"));
    }
}
