// DMX output and input over Ethernet protocols. The container "Ethernet Output/Input"
// holds one output object per protocol; an output object (TEtherOutputProtocol) wraps one
// protocol object and sends the blocks of its output area through it: to the protocol's
// standard destination and to its targets, each of which names one address and one block.
// TDmxEtherProtocol is the base of the protocol objects (the "TarnNet DMX Pool" derives
// from it).
//
// The main window creates none of these: they come from object streams (or the settings
// store), by class id. An output object makes its protocol itself, from the class id in
// RefKind, when that class is registered.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tarnnet/Connections.h"

class TDmxTarget;

// The class ids of this unit and of the protocol kinds an output object can stand for.
constexpr uint16_t CI_DmxEtherOutputs = 318;
constexpr uint16_t CI_EtherOutputProtocol = 319;
constexpr uint16_t CI_TarnPoolProtocol = 324;
constexpr uint16_t CI_DmxTarget = 325;
constexpr uint16_t CI_StreamingAcn = 609;

// Field ids.
constexpr uint32_t FI_TransmitStd = 1;   // FK_Bool of an output object
constexpr uint32_t FI_BindIp = 1;        // FK_Text of a protocol
constexpr uint32_t FI_SendIp = 2;        // FK_Text of a protocol
constexpr uint32_t FI_TargetEnabled = 1; // FK_Bool of a target
constexpr uint32_t FI_TargetIp = 1;      // FK_Text of a target: the dotted address
constexpr uint32_t FI_TargetSource = 1;  // FK_ByteKind of a target: the block it sends

// The property frame with an "Output" and an "Input" sheet browser (TSubListPropsFrame),
// as the output objects drive it. The browser sets SubListPropsFrameClass at start, and
// its frame class implements TSubListFrameLink; until then output objects name no frame.
class TSubListFrameLink {
public:
    virtual ~TSubListFrameLink() = default;
    // Stores the frame's object-changed callback, fired with the frame as Sender.
    virtual void SetOnObjectChanged(TNotifyEvent Callback, TObject* Data) = 0;
    // The object the frame is bound to; nil when none.
    virtual TTarnObject* BoundObject() = 0;
    // The root objects of the two sheet browsers (TTarnBrowser.SetRootObject).
    virtual void SetOutputRoot(TTarnObject* Root) = 0;
    virtual void SetInputRoot(TTarnObject* Root) = 0;
};
extern TClass SubListPropsFrameClass;

class TDmxEtherOutputs : public TTarnObject {
    TARN_CLASS(TDmxEtherOutputs, TTarnObject)
public:
    // Set by the first open command (OM_FormNotify of kind 7 with a non-zero argument),
    // which opens the protocol of every child.
    bool Opened() const { return FOpened; }

    // "Ethernet Output/Input", with an empty list of output objects.
    void InitNew() override;
    std::string GetIdText() override;
    // For menu mode 1: "Add Protocol" with one item per protocol kind that no child
    // wraps yet; choosing one adds nothing.
    void BuildPopupMenu(TObject* Browser, uint8_t Mode, TMenuEntry* Items, TSFieldKind FieldKind, uint32_t FieldId,
                        TTarnObject* Target, int32_t Depth, const TMenuContext& Context, intptr_t X) override;
    void Dispatch(TMessage& Message) override;

private:
    bool WrapsKind(uint16_t ClassId);

    bool FOpened = false;
};

class TDmxEtherProtocol : public TDmxAdapter {
    TARN_CLASS(TDmxEtherProtocol, TDmxAdapter)
public:
    // The local addresses to bind the input and the output to.
    const std::string& BindIp() const { return FBindIp; }
    const std::string& SendIp() const { return FSendIp; }
    void SetBindIp(const std::string& Text) { FBindIp = Text; }
    void SetSendIp(const std::string& Text) { FSendIp = Text; }

    // Opens the protocol's sockets; this class has none.
    virtual void Open();

    uint16_t GetParams(TLParamDef& Arr, TParamsOpt& Opt) override;
    // The type icon; a protocol not detected shows icon 1 in place of icon 0.
    int32_t GetImageIndex(int32_t A, int32_t B) override;
    std::string GetDisplayName() override;
    void FieldChanged(TSFieldKind FieldKind, uint32_t FieldId, bool Silent) override;
    bool GetFieldPtr(TSFieldKind FieldKind, uint32_t FieldId, void*& P) override;
    void StoreFields(TSWriter& Writer) override;
    void LoadFields(TSReader& Reader) override;

private:
    std::string FBindIp;
    std::string FSendIp;
};

class TEtherOutputProtocol : public TDmxAdapter {
    TARN_CLASS(TEtherOutputProtocol, TDmxAdapter)
public:
    // Frees the protocol when it owns it.
    ~TEtherOutputProtocol() override;

    TConnection* Protocol() const { return FProtocol; }
    bool OwnsProtocol() const { return FOwnsProtocol; }
    // Wraps AProtocol (nil for none); an owned protocol is freed with the output object
    // and a previous owned one at once.
    void SetProtocol(TConnection* AProtocol, bool Owns);
    uint16_t RefKind() const { return FRefKind; }
    void SetRefKind(uint16_t Kind) { FRefKind = Kind; }
    bool TransmitStd() const { return FTransmitStd != 0; }
    void SetTransmitStd(bool On) { FTransmitStd = On ? 1 : 0; }

    // With TransmitStd the block goes through the protocol as asked; then once more to
    // each enabled target of this block that has an address.
    void OutputBlock(TDmxArea* Area, int32_t N, uint32_t Ip) override;
    TDmxArea* GetLinkedInputArea() override;
    bool GetNumberRange(bool Flag, uint16_t Value, uint16_t& Min, uint16_t& Max, bool& Out) override;
    int32_t TranslateValue(int32_t A, int32_t B) override;
    int32_t SpareConnFunc(int32_t A, int32_t B) override;
    TComponent* CreateSetupFrame(TComponent* AOwner) override;
    bool HasSetupFrame() override;

    // Shows the output area of the object Frame (a sub-list frame) is bound to in its
    // "Output" sheet and the protocol's input area in its "Input" sheet; a sheet whose
    // side the object lacks, or every sheet of an unbound frame, shows nothing.
    static void ShowAreas(TObject* Frame);

    // ---- Object framework ----
    void GetTypeId(TUniqueRef& Ref) override;
    std::string GetDisplayName() override;
    std::string GetIdText() override;
    int32_t Query(uint8_t Code, TTarnObject* Obj, uint16_t W1, uint16_t W2) override;
    TTarnObject* Traverse(const TTraverseFunc& Func, uint8_t Mode, bool FindFirst) override;
    TClass GetPropsFrameClass() override;
    TComponent* CreatePropsFrame(TComponent* AOwner, TClass FrameClass) override;
    uint16_t GetParams(TLParamDef& Arr, TParamsOpt& Opt) override;
    bool GetFieldPtr(TSFieldKind FieldKind, uint32_t FieldId, void*& P) override;
    void StoreFields(TSWriter& Writer) override;
    // Reading RefKind makes the protocol of that kind when there is none yet.
    void LoadFields(TSReader& Reader) override;
    void LoadRegistry(TRegistry* Reg) override;
    void SaveRegistry(TRegistry* Reg) override;
    // The protocol's settings sit below "Input Object".
    void SaveToStorage(TAppStorage* Storage) override;
    void LoadFromStorage(TAppStorage* Storage) override;

private:
    TDmxTarget* Target(int32_t Index) const;
    // Makes and owns the protocol of class RefKind when there is none and the class is
    // a registered connection class.
    void MakeProtocolOfKind();

    TConnection* FProtocol = nullptr;
    bool FOwnsProtocol = false;
    uint16_t FRefKind = 0;
    uint8_t FTransmitStd = 0;
};

class TDmxTarget : public TTarnObject {
    TARN_CLASS(TDmxTarget, TTarnObject)
public:
    // Network byte order; 0 = none.
    uint32_t Ip() const { return FIp; }
    void SetIp(uint32_t Value);
    // The 0-based block of the output area that the target receives.
    uint8_t SourceIndex() const { return FSourceIndex; }
    void SetSourceIndex(uint8_t Index) { FSourceIndex = Index; }
    bool Enabled() const { return FEnabled != 0; }
    void SetEnabled(bool On) { FEnabled = On ? 1 : 0; }

    uint16_t GetParams(TLParamDef& Arr, TParamsOpt& Opt) override;
    bool GetFieldPtr(TSFieldKind FieldKind, uint32_t FieldId, void*& P) override;
    // An address text that is no dotted address is refused with a beep.
    bool CanSetField(bool IsIncrement, TSFieldKind& FieldKind, void* Data, uint32_t& FieldId) override;
    // The address as a dotted text; empty clears it, a text that is no address changes
    // nothing.
    void SetFieldValue(TSFieldKind FieldKind, uint32_t FieldId, const void* Data, bool Notify) override;
    std::string GetFieldText(TSFieldKind FieldKind, uint32_t FieldId, uint16_t Index, uint16_t Number) override;
    // The blocks of the owner's output area, each with its index; empty without one.
    std::unique_ptr<TStringList, TObjectDeleter> GetFieldStrings(TSFieldKind FieldKind, uint32_t FieldId) override;

private:
    TDmxArea* SourceArea() const;

    uint16_t FWord2 = 0;   // reached only through the field protocol
    uint16_t FWord1 = 0;
    uint32_t FIp = 0;
    uint8_t FSourceIndex = 0;
    uint8_t FEnabled = 0;
};

// The start-up of this unit: InitDmx and the class ids 318 TDmxEtherOutputs, 319
// TEtherOutputProtocol and 325 TDmxTarget ("DMX Target"). Running it again does nothing.
void InitEtherOutputs();
