// The background a container offers its transparent children (IXcBackground), the
// visual-style switch of the library's controls (IXcCtlXPControl), and the lookups every
// control makes through them.
#pragma once

#include <windows.h>

#include "platform/core/Interfaces.h"
#include "platform/core/Types.h"

class TBitmap;
class TCanvas;
class TComponent;
class TControl;
class TCustomForm;

class IXcBackground : public virtual IInterface {
public:
    static constexpr TGUID IID{0x5A2E9C14, 0x7B3F, 0x4D61, {0x9E, 0x08, 0xC4, 0xA1, 0xF7, 0xB2, 0xD8, 0x35}};

    // Nil when the container offers none.
    virtual TBitmap* GetBackgroundImage() = 0;
    virtual bool HasBackgroundImage() = 0;
    // Copies into Canvas at R the background under this object, Origin being R's place in
    // this object; True when handled.
    virtual bool DrawBackgroundPart(TCanvas* Canvas, const TRect& R, uint16_t Flags, TPoint Origin) = 0;
    virtual bool IsSeeThrough() = 0;
    virtual void MapToBackground(TPoint P, TPoint& Q) = 0;
    virtual HPALETTE GetBackgroundPalette() = 0;
    // Repaint after the background moved, and tell the children.
    virtual void RefreshBackground() = 0;
    virtual TControl* GetChildAt(int Index) = 0;
    virtual int GetChildCount() = 0;

protected:
    ~IXcBackground() = default;
};

class IXcCtlXPControl : public virtual IInterface {
public:
    static constexpr TGUID IID{0xB6E19D43, 0x5F7C, 0x4A28, {0x9D, 0x3B, 0x0C, 0x8E, 0x2F, 0x6A, 0x5D, 0x71}};

    virtual bool GetCtlXP() = 0;
    virtual void SetCtlXP(bool Value) = 0;
    virtual bool ThemeSupported() = 0;

protected:
    ~IXcCtlXPControl() = default;
};

// The reference counting of a component that answers interfaces: none, the owner frees it.
class TXcUncountedInterfaces : public virtual IInterface {
public:
    int32_t AddRef() override { return -1; }
    int32_t Release() override { return -1; }

protected:
    ~TXcUncountedInterfaces() = default;
};

// The interface I of Object when it answers it; nil for nil.
template <class I>
TInterfacePtr<I> SupportsInterface(TObject* Object)
{
    return Supports<I>(dynamic_cast<IInterface*>(Object));
}

// The first component owned by Form that is no control and offers a background.
TInterfacePtr<IXcBackground> FindFormBackgroundProvider(TCustomForm* Form);
// On a form, its provider's image; else the parent's when it offers one; else nil.
TBitmap* GetParentBackgroundImage(TControl* Control);
// False unless Control offers the interface itself. On a form, whether its provider has
// an image; else whether Control is see-through and its parent offers an image.
bool HasParentBackgroundImage(TControl* Control);
// P in the background image: nested containers add up their offsets.
void MapControlToBackground(TControl* Control, TPoint P, TPoint& Q);
// The palette of the parent's background image when the control shows it, else 0.
HPALETTE GetParentBackgroundPalette(TControl* Control);
// RefreshBackground for every child of Source (or of Control) that offers a background,
// Control itself excepted.
void NotifyBackgroundChildren(TControl* Control, TControl* Source);
void NotifyBackgroundChildren(TControl* Control);
// Every component owned by Form with the visual-style switch takes Value.
void SetFormCtlXP(TCustomForm* Form, bool Value);
