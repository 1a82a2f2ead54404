#include "Components/skins/kSkinManager.h"

#include "Components/skins/kMessages.h"
#include "platform/Graphics.h"

TkSkinManager* DefaultSkinManager = nullptr;
bool SkinChangeInProgress = false;

TkSkinManager::TkSkinManager(TComponent* AOwner) : TComponent(AOwner), FSkinData(New<TkSkinData>())
{
    if (!DefaultSkinManager)
        DefaultSkinManager = this;
}

TkSkinManager::~TkSkinManager()
{
    for (TkMaskData& Image : FImages)
        FreeAndNil(Image.Bmp);
    if (DefaultSkinManager == this)
        DefaultSkinManager = nullptr;
}

int TkSkinManager::GetSkinIndex(const std::string& SectionName) const
{
    for (size_t I = 0; I < FSections.size(); ++I)
        if (FSections[I].ClassName == SectionName)
            return static_cast<int>(I);
    return -1;
}

int TkSkinManager::SearchImage(int SectionIndex, const std::string& Section, const std::string& PropertyName,
                               bool TexturesOnly) const
{
    if (SectionIndex < 0 || Section.empty())
        return -1;
    int Index = SectionIndex;
    std::string Name = Section;
    // A PARENTCLASS chain may loop; no chain is longer than the section array.
    for (size_t Step = 0; Step <= FSections.size(); ++Step) {
        for (size_t I = 0; I < FImages.size(); ++I) {
            const TkMaskData& Image = FImages[I];
            if (TexturesOnly && Image.ImgType != itisaTexture)
                continue;
            if (Image.ClassName == Name && Image.PropertyName == PropertyName)
                return static_cast<int>(I);
        }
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

int TkSkinManager::GetMaskIndex(int SectionIndex, const std::string& Section, const std::string& PropertyName) const
{
    return SearchImage(SectionIndex, Section, PropertyName, false);
}

int TkSkinManager::FindMaskIndex(const std::string& Section, const std::string& PropertyName) const
{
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
    return FSkinData && Index >= 0 && static_cast<size_t>(Index) < FSections.size();
}

bool TkSkinManager::IsValidImgIndex(int Index) const
{
    return Index >= 0 && static_cast<size_t>(Index) < FImages.size();
}

TColor TkSkinManager::GetGlobalColor() const
{
    int Index = GetSkinIndex("GLOBALINFO");
    if (!IsValidSkinIndex(Index))
        return ColorToRGB(clBtnFace);
    return ColorToRGB(FSections[static_cast<size_t>(Index)].Color);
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
