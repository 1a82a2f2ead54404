/*
 * Holds one loaded skin's sections, images and picture textures, and answers index lookups into
 * them. Lookups that take a section walk its PARENTCLASS chain through SearchParents, which calls
 * a finder with each name in turn. An image's margin falls back from its own margin field to its
 * border width, then to a third of a cell. The first manager made registers itself as
 * DefaultSkinManager and clears that when it is destroyed. SetActiveControl tells the windows
 * under the mouse that it left or entered them, sending skin commands with the manager as LParam.
 */
#include "Components/skins/kSkinManager.h"

#include "Components/skins/kMessages.h"
#include "platform/Graphics.h"

TkSkinManager* DefaultSkinManager = nullptr;
bool SkinChangeInProgress = false;
bool SkinLoading = false;

TkSkinManager::TkSkinManager(TComponent* AOwner) : TComponent(AOwner), FSkinData(New<TkSkinData>())
{
    // A later manager never replaces the default while the first one lives.
    if (!DefaultSkinManager)
        DefaultSkinManager = this;
}

TkSkinManager::~TkSkinManager()
{
    // The manager owns each image's and pattern's bitmap; FreeAndNil leaves the array entries
    // null, not dangling.
    for (TkMaskData& Image : FImages)
        FreeAndNil(Image.Bmp);
    for (TkPatternData& Pattern : FPatterns)
        FreeAndNil(Pattern.Img);
    FreeAndNil(FMasterBitmap);
    if (DefaultSkinManager == this)
        DefaultSkinManager = nullptr;
}

int TkSkinManager::GetSkinIndex(const std::string& SectionName) const
{
    // Linear search by exact name; when names repeat, the first section in array order wins.
    for (size_t I = 0; I < FSections.size(); ++I)
        if (FSections[I].ClassName == SectionName)
            return static_cast<int>(I);
    return -1;
}

template <class TFind>
int TkSkinManager::SearchParents(int SectionIndex, const std::string& Section, TFind Find) const
{
    // A negative index or an empty name ends the search before the finder is ever called.
    if (SectionIndex < 0 || Section.empty())
        return -1;
    int Index = SectionIndex;
    std::string Name = Section;
    // A PARENTCLASS chain may loop; no chain is longer than the section array.
    for (size_t Step = 0; Step <= FSections.size(); ++Step) {
        // The finder is tried on the current name before its parent is looked up, so a section's
        // own entry shadows any entry of its parents.
        int Found = Find(Name);
        if (Found >= 0)
            return Found;
        if (!IsValidSkinIndex(Index))
            return -1;
        const std::string& Parent = FSections[static_cast<size_t>(Index)].ParentClass;
        // A section that names itself as its parent ends the chain here. A longer loop, such as A
        // to B and back to A, ends once Step passes the section count, giving -1.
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
        for (size_t I = 0; I < FImages.size(); ++I) {
            const TkMaskData& Image = FImages[I];
            // With TexturesOnly, an image that is not a texture is skipped even when its names
            // match, so the search goes on to the parent section.
            if (TexturesOnly && Image.ImgType != itisaTexture)
                continue;
            if (Image.ClassName == Name && Image.PropertyName == PropertyName)
                return static_cast<int>(I);
        }
        return -1;
    });
}

int TkSkinManager::GetPatternIndex(int SectionIndex, const std::string& Section, const std::string& PropertyName) const
{
    return SearchParents(SectionIndex, Section, [&](const std::string& Name) {
        for (size_t I = 0; I < FPatterns.size(); ++I)
            if (FPatterns[I].ClassName == Name && FPatterns[I].PropertyName == PropertyName)
                return static_cast<int>(I);
        return -1;
    });
}

int TkSkinManager::GetMaskIndex(int SectionIndex, const std::string& Section, const std::string& PropertyName) const
{
    return SearchImage(SectionIndex, Section, PropertyName, false);
}

int TkSkinManager::FindMaskIndex(const std::string& Section, const std::string& PropertyName) const
{
    // Exact match on this one section only; the first match in array order wins.
    for (size_t I = 0; I < FImages.size(); ++I)
        if (FImages[I].ClassName == Section && FImages[I].PropertyName == PropertyName)
            return static_cast<int>(I);
    return -1;
}

int TkSkinManager::GetTextureIndex(int SectionIndex, const std::string& Section, const std::string& PropertyName) const
{
    return SearchImage(SectionIndex, Section, PropertyName, true);
}

bool TkSkinManager::IsValidSkinIndex(int Index) const
{
    // A manager without skin data reports every section index as not valid.
    return FSkinData && Index >= 0 && static_cast<size_t>(Index) < FSections.size();
}

bool TkSkinManager::IsValidImgIndex(int Index) const
{
    return Index >= 0 && static_cast<size_t>(Index) < FImages.size();
}

void TkSkinManager::SetMasterBitmap(TBitmap* Value)
{
    // Setting the same bitmap again keeps it. A different one frees the old bitmap, and the
    // manager owns the new one from then on.
    if (Value != FMasterBitmap)
        FreeAndNil(FMasterBitmap);
    FMasterBitmap = Value;
}

int TkSkinManager::MaskMargin(int ImageIndex, int16_t TkMaskData::* Margin, bool Across) const
{
    if (!IsValidImgIndex(ImageIndex))
        return 0;
    const TkMaskData& Image = FImages[static_cast<size_t>(ImageIndex)];
    // Example: WL 0 and BorderWidth 0 with a cell width of 90 give 30 for MaskMarginLeft; WL 5
    // gives 5 whatever the border width.
    if (Image.*Margin > 0)
        return Image.*Margin;
    if (Image.BorderWidth > 0)
        return Image.BorderWidth;
    if (Across)
        return Image.ImageCount > 0 ? MaskCellWidth(Image) / 3 : 0;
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
    // GLOBALINFO is looked up by name on every call.
    int Index = GetSkinIndex("GLOBALINFO");
    if (!IsValidSkinIndex(Index))
        return ColorToRGB(clBtnFace);
    return ColorToRGB(FSections[static_cast<size_t>(Index)].Color);
}

void TkSkinManager::SetActiveControl(HWND Wnd)
{
    // The same window again sends nothing, so repeated moves within one window cost no messages.
    if (Wnd == FActiveControl)
        return;
    HWND Previous = FActiveControl;
    FActiveControl = Wnd;
    auto Self = reinterpret_cast<LPARAM>(this);
    // Leave is sent before enter. FActiveControl already holds the new window while the old one
    // handles its leave.
    if (Previous)
        SendMessageA(Previous, SM_SKINCMD, SkinCommandWParam(SMC_MOUSELEAVE), Self);
    if (Wnd)
        SendMessageA(Wnd, SM_SKINCMD, SkinCommandWParam(SMC_MOUSEENTER), Self);
}
