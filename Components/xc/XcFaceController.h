// TXcFaceController: per state of a control (disabled, error, focused, read-only, hot,
// pressed, modified, normal) a list of settings that replace the control's own look. The
// controls answer the state through the query interfaces below.
#pragma once

#include <memory>

#include "Components/xc/XcCFCSettingObject.h"
#include "Components/xc/XcCFCStateObject.h"
#include "Components/xc/core/XcCustomComponent.h"
#include "platform/core/Colors.h"
#include "platform/core/Interfaces.h"

class TFont;
class TList;
class TXc3DCaption;
class TXcBevel;
class TXcBitmapEffectObject;
class TXcFillObject;

class IXcFaceClient : public virtual IInterface {
public:
    static constexpr TGUID IID{0x9C4D7E21, 0x3A5B, 0x4F86, {0xB1, 0xE9, 0x72, 0xD0, 0xA6, 0xC3, 0xE5, 0x48}};

    virtual bool GetFocusedState() = 0;
    virtual bool GetHotState() = 0;
    virtual bool GetTransparentState() = 0;
    virtual bool GetThemeState() = 0;
    virtual bool GetCtlXPState() = 0;
    virtual bool GetCtl3DState() = 0;
    virtual bool GetEnabledState() = 0;
    virtual TColor GetColorState() = 0;

protected:
    ~IXcFaceClient() = default;
};

class IXcEditState : public virtual IInterface {
public:
    static constexpr TGUID IID{0xE3B85F19, 0x6C2A, 0x4E7D, {0x93, 0xF4, 0x1A, 0x8D, 0x5C, 0x0B, 0x7E, 0x26}};

    virtual bool GetModifiedState() = 0;
    virtual bool GetReadOnlyState() = 0;
    virtual bool GetErrorState() = 0;

protected:
    ~IXcEditState() = default;
};

class IXcPressedState : public virtual IInterface {
public:
    static constexpr TGUID IID{0x2D7F4A98, 0xB13E, 0x4C52, {0x8A, 0x6F, 0xE9, 0xC3, 0x0D, 0x5B, 0x1F, 0x47}};

    virtual bool GetPressedState() = 0;

protected:
    ~IXcPressedState() = default;
};

class TXcFaceController : public TXcCustomComponent {
    TARN_CLASS(TXcFaceController, TXcCustomComponent)
public:
    explicit TXcFaceController(TComponent* AOwner);
    ~TXcFaceController() override;

    void Assign(TPersistent* Source) override;
    // Resolves the state objects' setting names in the pool.
    void Loaded() override;

    TXcCFCSettingObjects* Pool() const { return FPool; }
    TXcCFCStateObjects* States() const { return FStates.get(); }
    void SetStates(TXcCFCStateObjects* Value) { FStates->Assign(Value); }
    const std::vector<TObject*>& Clients() const { return FClients; }
    void AddClient(TObject* Client);
    void RemoveClient(TObject* Client);

    // The state the control is in, from the flags its interfaces answer (a flag whose
    // interface it lacks is false); the first state object of that state, or nil.
    TXcCFCStateObject* GetStateObject(TObject* Control) const;
    // The first setting of the control's state object that is a Class.
    TObject* FindSetting(TObject* Control, TClass Class) const;

    TFont* GetFont(TObject* Control) const;
    TXc3DCaption* GetCaption3D(TObject* Control) const;
    TXcFillObject* GetFill(TObject* Control) const;
    TXcBitmapEffectObject* GetBackFX(TObject* Control) const;
    TXcBevel* GetBevel(TObject* Control) const;
    // The state's settings when there are some, else the control's own answer; an
    // interface the control lacks answers False (clBackground for the colour).
    bool GetTransparent(TObject* Control) const;
    bool GetCtlXP(TObject* Control) const;
    TColor GetColor(TObject* Control) const;
    bool GetThemeState(TObject* Control) const;
    bool GetCtl3D(TObject* Control) const;

    // The form-stream property "Settings": the pool's lines; stored only when it has some.
    bool StoresSettings() const;
    void WriteSettings(TStream* Stream) const { FPool->WriteSettings(Stream); }
    void ReadSettings(TStream* Stream) { FPool->ReadSettings(Stream); }

private:
    TXcCFCSettingObjects* FPool;
    std::unique_ptr<TXcCFCStateObjects, TObjectDeleter> FStates;
    std::vector<TObject*> FClients;
};
