// DMX areas and blocks. An area is one side of a connection (its output or its input) held
// as an ordered list of blocks, its sub-objects; a block is one DMX512 universe: 512
// channel levels with group, universe and sequence, an enable switch, a receive state and,
// on the output side, a list of source references. Channel c (1-based) of an area lies in
// block (c - 1) div 512 at position (c - 1) mod 512.
//
// Everything here runs on the main thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/LifeFlag.h"
#include "tarnnet/NetObjects.h"

class TAcnDevs;
class TDmxArea;
class TDmxBlock;
class TOutputform;

// Area kinds, a bit set.
constexpr uint8_t AK_Output = 1;   // its blocks carry source lists
constexpr uint8_t AK_Input = 2;    // its blocks receive network data

constexpr uint16_t DmxBlockSize = 512;

// Status bits of a block.
constexpr uint32_t BS_Receiving = 0x01;
constexpr uint32_t BS_ReceivingHigh = 0x02;
constexpr uint32_t BS_Mark = 0x04;   // the area's BlockMark
constexpr uint32_t BS_Idle = 0x08;
// Data bit of a block: its levels changed.
constexpr uint32_t BD_Levels = 0x02;

// Deferred-call codes a block answers.
constexpr uint16_t DC_StampCommand = 1001;
constexpr uint16_t DC_Mark = 1003;
constexpr uint16_t DC_Unmark = 1004;

// "Any", "Lightboard", "DMX Recorder"; "??" for any other kind.
std::string SourceKindName(uint8_t Kind);

// Shows Form, or a new output window of Obj when Form is nil; the object browser service
// (tarnobject/TarnHooks.h) makes and shows the windows, and until the browser installs
// it no window opens.
void ShowOutputForm(TOutputform* Form, bool NoSources, TTarnObject* Obj);

using TDmxBlockEvent = std::function<void(TDmxBlock* Sender)>;
// OnEnable asks with Flag True before a block is enabled (False refuses) and tells with
// False after each change; OnAddressQuery is asked with False before a stored group or
// universe is taken (False refuses) and told after a field write of either.
using TDmxBlockQuery = std::function<bool(TDmxBlock* Sender, bool Flag)>;
using TCreateBlockEvent = std::function<TDmxBlock*()>;

class TDmxBlock : public TTarnnetObject {
    TARN_CLASS(TDmxBlock, TTarnnetObject)
public:
    // The stream constructor's object: 512 channels, no source list.
    TDmxBlock();
    // A new block; WithSources gives it a source list (the output side).
    static TDmxBlock* Create(bool WithSources);
    // Ends every binding of a source reference to this block, so no list keeps it.
    void BeforeDestruction() override;
    ~TDmxBlock() override;
    void Dispatch(TMessage& Message) override;

    TAcnDevs* Sources() const { return FSources; }
    // Stores List and makes the block its owner.
    void SetSourceList(TAcnDevs* List);
    // The owning area; nil for a block outside an area.
    TDmxArea* Area() const;
    bool IsOutputSide() const;

    uint16_t U() const { return FU; }
    uint16_t G() const { return FG; }
    uint16_t S() const { return FS; }
    uint8_t Id() const { return FId; }
    uint8_t SourceKind() const { return FSourceKind; }
    bool Enabled() const { return FEnabled != 0; }
    uint16_t Size() const { return FSize; }
    uint8_t UseCheck() const { return FUseCheck; }
    void SetUseCheck(uint8_t Value) { FUseCheck = Value; }
    bool RampOn() const { return FRampOn != 0; }
    void SetRampOn(bool Value) { FRampOn = Value ? 1 : 0; }
    bool RampStarted() const { return FRampStarted; }
    TDateTime CommandTime() const { return FCommandTime; }
    TDateTime ChangeTime() const { return FChangeTime; }
    // 0 = nothing received yet.
    TDateTime ReceiveTime() const { return FReceiveTime; }
    TDateTime MarkTime() const { return FMarkTime; }
    std::span<const uint8_t> Levels() const { return {FLevels.data(), FSize}; }

    // Takes the next piece of a received buffer: up to 512 bytes of Data from Offset, and
    // Offset moves past them. A disabled block ignores the data, yet Offset still moves
    // past its share, so the next block gets its own data.
    void WriteData(std::span<const uint8_t> Data, int32_t& Offset);

    // 0-based; 0 at or beyond Size.
    uint8_t GetLevel(uint16_t Pos) const;
    // 1-based; 0 for channel 0 or beyond Size.
    uint8_t GetChannelValue(uint16_t Channel) const;
    // 0-based; an equal value only stamps the receive time and answers False.
    bool SetLevel(uint16_t Pos, uint8_t Value);
    void SetChannelValue(uint16_t Channel, uint8_t Value);
    // Stamps change and receive time, reports the level change, fires OnChange.
    void MarkChanged(TDateTime T);

    void SetEnabled(bool On);
    void SetReceiveState(uint8_t State);
    // 3 receiving high, 2 receiving, 1 enabled and waiting, 0 idle.
    uint8_t GetReceiveState() const;
    void ClearReceiveState();
    // One step of the moving test ramp (enabled blocks with RampOn only).
    void RampStep(TDateTime Time);
    // Watches the block's life: its change's handlers may free it, or its area.
    TLifeFlag::TWatch LifeWatch() const { return FLife.Watch(); }

    // The root name, "\" and the name: what source references find the block by.
    std::string GetPathName();

    // Unchanged values do nothing; otherwise OnAddressQuery may refuse the group or
    // universe, and every call notifies.
    void SetGroup(uint16_t Value);
    void SetUniverse(uint16_t Value);
    void SetSequence(uint16_t Value) { FS = Value; }
    void SetId(uint8_t Value);
    // Kinds above 2 are stored as 0.
    void SetSourceKind(uint8_t Value);

    TDmxBlockQuery OnEnable;
    TDmxBlockQuery OnAddressQuery;
    TDmxBlockEvent OnChange;

    // ---- Object framework ----
    bool GetFieldPtr(TSFieldKind FieldKind, uint32_t FieldId, void*& P) override;
    void SetFieldValue(TSFieldKind FieldKind, uint32_t FieldId, const void* Data, bool Notify) override;
    std::string GetFieldText(TSFieldKind FieldKind, uint32_t FieldId, uint16_t Index, uint16_t Number) override;
    std::unique_ptr<TStringList, TObjectDeleter> GetFieldStrings(TSFieldKind FieldKind, uint32_t FieldId) override;
    uint16_t GetParams(TLParamDef& Arr, TParamsOpt& Opt) override;
    // The level graph of the "Content" column, whatever field is asked.
    bool PaintField(TCanvas* Canvas, const TRect& Rect, TSFieldKind FieldKind, uint32_t FieldId, int32_t Index,
                    int32_t X) override;
    int32_t GetStateIndex() override;
    TTarnObject* Traverse(const TTraverseFunc& Func, uint8_t Mode, bool FindFirst) override;
    void StoreFields(TSWriter& Writer) override;
    void LoadFields(TSReader& Reader) override;
    void StoreSubObjects(TSWriter& Writer) override;
    void LoadSubObjects(TSReader& Reader) override;
    void BuildPopupMenu(TObject* Browser, uint8_t Mode, TMenuEntry* Items, TSFieldKind FieldKind, uint32_t FieldId,
                        TTarnObject* Target, int32_t Depth, const TMenuContext& Context, intptr_t X) override;
    // A block dragged from the other side is taken as a source: the output-side block of
    // the two gets the input-side block's path as a source text.
    TTarnObject* CanDrop(TTarnObject* Source, uint16_t& Actions, uint8_t State, TDropInfo& Info) override;
    TTarnObject* DropObjects(TTarnObject* Source, TTarnObject* DropTarget, uint8_t Mode,
                             const TDropInfo& Info) override;
    void DeferredCall(uint16_t Code, int32_t Value) override;

private:
    void ShowContent();
    std::string SourceText();

    TAcnDevs* FSources = nullptr;
    uint16_t FU = 0;
    uint16_t FG = 0;
    uint16_t FS = 0;
    TDateTime FCommandTime = 0;
    std::array<uint8_t, DmxBlockSize> FLevels{};
    TDateTime FChangeTime = 0;
    TDateTime FReceiveTime = 0;
    uint8_t FEnabled = 0;
    uint8_t FRampOn = 0;
    bool FRampStarted = false;
    uint16_t FSize = DmxBlockSize;
    uint8_t FUseCheck = 0;
    TDateTime FMarkTime = 0;
    uint8_t FStreamByte = 0;   // kept for the object stream only
    uint8_t FId = 0;
    uint8_t FSourceKind = 0;
    // OnChange and OnEnable's telling report a change: their handlers may free the block,
    // or its area.
    TLifeFlag FLife;
};

class TDmxArea : public TTarnObject {
    TARN_CLASS(TDmxArea, TTarnObject)
public:
    // The stream constructor's object; joins DmxAreaList.
    TDmxArea();
    // A new area of Kind with Count blocks.
    static TDmxArea* Create(uint8_t Kind, int32_t Count);
    // Frees the blocks, then leaves DmxAreaList.
    ~TDmxArea() override;

    uint8_t Kind() const { return FKind; }
    bool IsOutputSide() const { return (FKind & AK_Output) != 0; }
    bool IsInputSide() const { return (FKind & AK_Input) != 0; }

    // 0-based; nil outside the list.
    TDmxBlock* GetBlock(int32_t Index) const;
    int32_t GetBlockCount() const;
    // The sum of the blocks' sizes.
    int32_t GetChannelCount() const;
    // 1-based across the blocks; channel 0 or beyond the blocks reads 0 and writes nothing.
    uint8_t GetChannelValue(uint16_t Channel) const;
    void SetChannelValue(uint16_t Channel, uint8_t Value);
    bool IsBlockEnabled(uint8_t Index) const;
    void SetBlockEnabled(uint8_t Index, bool On);

    uint8_t BlockUseCheck() const { return FBlockUseCheck; }
    bool BlockMark() const { return FBlockMark != 0; }
    // Store the value and copy it to every block.
    void SetBlockUseCheck(uint8_t Value);
    void SetBlockMark(bool Value);
    // OnCreateBlock when assigned, else a block with sources on the output side.
    TDmxBlock* CreateBlock();

    // New blocks are appended (named after the connection or the area, numbered from 1)
    // or the last ones freed; after a change of the count the sources are resolved again.
    virtual void SetBlockCount(int32_t Count);
    virtual void ResizeAndResolve(int32_t Count);

    // Handed to each new block as its OnChange.
    TDmxBlockEvent OnBlockChange;
    TCreateBlockEvent OnCreateBlock;

    // A loaded area binds the source references that name its blocks or that its blocks hold.
    void Load(TSReader& Reader) override;
    void Store(TSWriter& Writer) override;
    void StoreFields(TSWriter& Writer) override;
    void LoadFields(TSReader& Reader) override;
    TTarnObject* CreateSubObject(uint16_t ClassIndex) override;

private:
    // The name of block Number (1-based): after the connection or the area it belongs to.
    std::string BlockName(int32_t Number);

    uint8_t FKind = 0;
    std::array<uint8_t, 2> FStreamBytes{};   // kept for the object stream only
    uint8_t FBlockUseCheck = 0;
    uint8_t FBlockMark = 0;
};

// 0 for no area, else 1 + the highest receive state among its blocks.
uint8_t AreaState(TDmxArea* Area);

// Every living area in creation order; owns nothing. Created by InitDmx.
extern std::vector<TDmxArea*>* DmxAreaList;

// The start-up of this unit: InitNetObjects, DmxAreaList, and the class ids 401 TDmxBlock
// ("DMX Block"), 406 TDmxArea, 419 TAcnDevs and 420 TDeviceRef. Running it again does
// nothing.
void InitDmx();
