/*
 * Holds DMX levels in blocks and groups the blocks into areas. A TDmxBlock keeps the levels of one
 * block of channels, its enabled and receive state, and, on the output side, a list of its
 * sources. A TDmxArea owns its blocks as sub-objects, maps 1-based channel numbers onto them and
 * grows or shrinks them to a given count. Every change of levels, whether from WriteData,
 * SetLevel, the test ramp or disabling, goes through MarkChanged, which stamps the times, reports
 * the change and fires OnChange. InitDmx must run before areas are created if they are to appear
 * in DmxAreaList, and it registers the stream classes.
 */
#include "tarnnet/DmxAreas.h"

#include <algorithm>
#include <cstring>

#include "platform/Graphics.h"
#include "platform/core/Colors.h"
#include "platform/core/DateTime.h"
#include "platform/core/Numbers.h"
#include "platform/core/StringList.h"
#include "tarnnet/Connections.h"
#include "tarnnet/DmxSources.h"
#include "tarnobject/TarnHooks.h"
#include "tarnobject/TarnMenus.h"
#include "tarnobject/core/RealTime.h"
#include "tarnobject/core/SConstants.h"

// Live areas. This stays null until InitDmx runs; each area's constructor adds itself and its
// destructor searches for and removes itself, so an area made before InitDmx is never listed.
std::vector<TDmxArea*>* DmxAreaList = nullptr;

namespace {

// Stream class ids registered by InitDmx; DmxBlockClassId comes from the header.
constexpr uint32_t DmxAreaClassId = 406;
constexpr uint32_t AcnDevsClassId = 419;
constexpr uint32_t DeviceRefClassId = 420;

// Field ids of a block.
constexpr uint32_t FI_BlockNumber = 0;    // FK_Special: the 1-based index
// Ids repeat across kinds (1 is Enabled, Group, BlockId, Source and Content), so every lookup
// below matches the field kind first and the id second.
constexpr uint32_t FI_Enabled = 1;        // FK_Bool
constexpr uint32_t FI_Group = 1;          // FK_Word
constexpr uint32_t FI_Universe = 2;       // FK_Word
constexpr uint32_t FI_Sequence = 3;       // FK_Word
constexpr uint32_t FI_BlockId = 1;        // FK_Byte, FK_ByteKind
constexpr uint32_t FI_SourceKind = 2;     // FK_Byte, FK_ByteKind
constexpr uint32_t FI_Source = 1;         // FK_Text, FK_Special: the source text
constexpr uint32_t FI_RootName = 2;       // FK_Text
constexpr uint32_t FI_Content = 1;        // FK_Graphic

// The popup handler compares the clicked item's Command with this value before it shows the
// content.
constexpr uint16_t ShowContentCommand = 1;
// The "Source" column's own option bit (the browser reads it).
// The level graph's bars.
constexpr TColor ContentBackground = clBlack;
constexpr TColor ContentBar = clYellow;

} // namespace

std::string SourceKindName(uint8_t Kind)
{
    switch (Kind) {
    case 0: return "Any";
    case 1: return "Lightboard";
    case 2: return "DMX Recorder";
    default: return "??";
    }
}

// Reuses Form when one is given, otherwise asks the browser service to create one; when creation
// yields null, nothing is shown.
void ShowOutputForm(TOutputform* Form, bool NoSources, TTarnObject* Obj)
{
    if (!Form)
        Form = ObjectBrowserService().CreateOutputForm(NoSources, Obj);
    if (Form)
        ObjectBrowserService().ShowOutputForm(Form);
}

// ---- TDmxBlock ----

TDmxBlock::TDmxBlock() = default;

// Only blocks created with WithSources get a source list; CreateBlock passes the area's
// IsOutputSide, so input blocks have none.
TDmxBlock* TDmxBlock::Create(bool WithSources)
{
    auto* Block = New<TDmxBlock>();
    Block->EnsureSubObjects();
    if (WithSources)
        Block->SetSourceList(TAcnDevs::Create(Block));
    return Block;
}

void TDmxBlock::BeforeDestruction()
{
    // The block is withdrawn through ForgetDmxSource while it is still fully formed, before the
    // base teardown runs.
    ForgetDmxSource(this);
    inherited::BeforeDestruction();
}

TDmxBlock::~TDmxBlock()
{
    FreeAndNil(FSources);
}

void TDmxBlock::Dispatch(TMessage& Message)
{
    // Only OM_ObjCommand is handled here; OC_Reset clears the receiving flags and any other
    // command goes to DefaultHandler rather than to the base Dispatch.
    if (Message.Msg != OM_ObjCommand) {
        inherited::Dispatch(Message);
        return;
    }
    if (Message.WParam == OC_Reset)
        ClearReceiveState();
    else
        DefaultHandler(Message);
}

void TDmxBlock::SetSourceList(TAcnDevs* List)
{
    // Passing the current list again must not free it, since it is kept. Any other value frees the
    // old list first, and nullptr simply removes it.
    if (List == FSources)
        return;
    FreeObject(FSources);
    FSources = List;
    if (FSources)
        FSources->SetOwner(this);
}

TDmxArea* TDmxBlock::Area() const
{
    // Null when the block's owner is not an area, so IsOutputSide is false for a loose block.
    return dynamic_cast<TDmxArea*>(Owner());
}

bool TDmxBlock::IsOutputSide() const
{
    TDmxArea* MyArea = Area();
    return MyArea && MyArea->IsOutputSide();
}

// Consumes this block's piece of a packet starting at Offset and advances Offset by up to FSize
// even when the block is disabled, so an area's blocks can be fed in turn. For example, with 600
// bytes and FSize 512, the first block takes 0..511 and moves Offset to 512, the second takes 88
// bytes and moves it to 600, and the third finds nothing left and leaves Offset unchanged.
void TDmxBlock::WriteData(std::span<const uint8_t> Data, int32_t& Offset)
{
    if (Offset < 0)
        return;
    const int64_t Left = static_cast<int64_t>(Data.size()) - Offset;
    if (Left <= 0)
        return;
    const auto Length = static_cast<size_t>(std::min<int64_t>(Left, FSize));
    if (Enabled()) {
        const uint8_t* Piece = Data.data() + Offset;
        // Identical data only counts as received; no change is marked and OnChange does not fire.
        // A short piece compares and copies only Length levels, and the rest keep their old
        // values.
        if (std::memcmp(Piece, FLevels.data(), Length) == 0) {
            FReceiveTime = Now();
        } else {
            std::memcpy(FLevels.data(), Piece, Length);
            MarkChanged(Now());
        }
    }
    Offset += static_cast<int32_t>(Length);
}

uint8_t TDmxBlock::GetLevel(uint16_t Pos) const
{
    // Pos is 0-based; a position outside the block reads as 0.
    return Pos < FSize ? FLevels[Pos] : 0;
}

uint8_t TDmxBlock::GetChannelValue(uint16_t Channel) const
{
    // Channels are 1-based, so channel 1 is position 0 and channel 0 reads as 0.
    return Channel == 0 ? 0 : GetLevel(static_cast<uint16_t>(Channel - 1));
}

// Returns true only when the level actually changes. An equal value still stamps the receive time,
// while an out-of-range position is ignored without a stamp.
bool TDmxBlock::SetLevel(uint16_t Pos, uint8_t Value)
{
    if (Pos >= FSize)
        return false;
    if (FLevels[Pos] == Value) {
        FReceiveTime = Now();
        return false;
    }
    FLevels[Pos] = Value;
    MarkChanged(Now());
    return true;
}

void TDmxBlock::SetChannelValue(uint16_t Channel, uint8_t Value)
{
    if (Channel != 0)
        SetLevel(static_cast<uint16_t>(Channel - 1), Value);
}

// T is 0 when levels are cleared. BD_Levels is reported before OnChange fires.
void TDmxBlock::MarkChanged(TDateTime T)
{
    FChangeTime = T;
    FReceiveTime = T;
    ReportChanges(0, BD_Levels);
    Fire(OnChange, this);
}

void TDmxBlock::SetEnabled(bool On)
{
    if (On == Enabled())
        return;
    // OnEnable handlers can refuse enabling; disabling is never put to them.
    if (On && !FireOr(OnEnable, true, this, true))
        return;
    if (On) {
        TDmxArea* MyArea = Area();
        auto* Connection = MyArea ? dynamic_cast<TConnection*>(MyArea->Owner()) : nullptr;
        // With exclusive blocks, the block with the same index on the connection's other area is
        // switched off first, so a block number is enabled on one side only.
        if (Connection && Connection->ExclusiveBlocks()) {
            const int32_t N = GetIndex();
            if (MyArea == Connection->GetInputArea())
                Connection->EnableOutputBlock(N, false);
            else
                Connection->EnableInputBlock(N, false);
        }
    }
    FEnabled = On ? 1 : 0;
    // MarkChanged, SetReceiveState and the OnEnable handlers can run code that frees this block.
    // Each Alive check stops before members are touched again.
    const TLifeFlag::TWatch Alive = FLife.Watch();
    if (On) {
        SetReceiveState(1);
    } else {
        // Disabling zeroes every level and resets the ramp, so a later enable starts the ramp
        // over; the change is marked with time 0.
        FLevels.fill(0);
        FRampStarted = false;
        FReceiveTime = 0;
        MarkChanged(0);
        if (!Alive())
            return;
        SetReceiveState(0);
    }
    if (!Alive())
        return;
    Fire(OnEnable, this, false);
    if (Alive())
        NotifyFieldChanged(FK_Undefined, 0, true);
}

// States run from 0 to 3: 0 idle, 1 enabled but not receiving, 2 receiving, 3 receiving high.
// Falling from receiving to below 2 first clears the receive time and marks a change. State 1 on a
// disabled block becomes 0, and any value above 3 sets only BS_Receiving, so it reads back as 2.
void TDmxBlock::SetReceiveState(uint8_t State)
{
    if ((StatusFlags & BS_Receiving) && State < 2) {
        const TLifeFlag::TWatch Alive = FLife.Watch();
        FReceiveTime = 0;
        MarkChanged(0);
        if (!Alive())
            return;
    }
    if (State == 0 || (State == 1 && !Enabled())) {
        SetStatus(BS_Receiving | BS_ReceivingHigh, false);
        SetStatus(BS_Idle, true);
        return;
    }
    SetStatus(BS_Receiving, State > 1);
    SetStatus(BS_ReceivingHigh, State == 3);
    SetStatus(BS_Idle, false);
}

uint8_t TDmxBlock::GetReceiveState() const
{
    // ReceivingHigh wins over Receiving, and with neither flag set, Idle decides between 0 and 1.
    if (StatusFlags & BS_ReceivingHigh)
        return 3;
    if (StatusFlags & BS_Receiving)
        return 2;
    return (StatusFlags & BS_Idle) ? 0 : 1;
}

// Unlike SetReceiveState, this leaves BS_Idle alone and marks no change.
void TDmxBlock::ClearReceiveState()
{
    SetStatus(BS_Receiving | BS_ReceivingHigh, false);
}

// Test ramp for enabled blocks with RampOn. The first step fills levels 1, 2, 3, and so on, which
// wrap through the byte cast. Each step lowers every level but the first and moves the old last
// level into position 0, so 1,2,3,… becomes Last,1,2,…: the ramp shifts up one channel per step.
void TDmxBlock::RampStep(TDateTime)
{
    if (!Enabled() || !RampOn())
        return;
    // Any start value gives the same moving ramp; this one starts at the first channel.
    constexpr int RampStart = 0;
    if (!FRampStarted) {
        for (int I = 0; I < DmxBlockSize; ++I)
            FLevels[static_cast<size_t>(I)] = static_cast<uint8_t>(RampStart + I + 1);
    }
    FRampStarted = true;
    const uint8_t Last = FLevels[DmxBlockSize - 1];
    for (size_t I = 1; I < DmxBlockSize; ++I)
        FLevels[I] = static_cast<uint8_t>(FLevels[I] - 1);
    FLevels[0] = Last;
    FReceiveTime = Now();
    MarkChanged(FReceiveTime);
}

// Root name and block name joined by a backslash; DropObjects uses this text as a source.
std::string TDmxBlock::GetPathName()
{
    return GetRootName() + "\\" + GetName();
}

void TDmxBlock::SetGroup(uint16_t Value)
{
    if (Value == FG)
        return;
    // OnAddressQuery may refuse the new group; the field-change notice goes out either way.
    if (FireOr(OnAddressQuery, true, this, false))
        FG = Value;
    NotifyFieldChanged(FK_Undefined, 0, true);
}

void TDmxBlock::SetUniverse(uint16_t Value)
{
    if (Value == FU)
        return;
    // As in SetGroup, the query may refuse the universe, and the notice still goes out.
    if (FireOr(OnAddressQuery, true, this, false))
        FU = Value;
    NotifyFieldChanged(FK_Undefined, 0, true);
}

void TDmxBlock::SetId(uint8_t Value)
{
    if (Value == FId)
        return;
    FId = Value;
    NotifyFieldChanged(FK_Undefined, 0, true);
}

void TDmxBlock::SetSourceKind(uint8_t Value)
{
    // Values above 2 fall back to 0 ("Any").
    FSourceKind = Value > 2 ? 0 : Value;
}

// ---- TDmxBlock: object framework ----

bool TDmxBlock::GetFieldPtr(TSFieldKind FieldKind, uint32_t FieldId, void*& P)
{
    P = nullptr;
    switch (FieldKind) {
    case FK_Bool:
        if (FieldId == FI_Enabled)
            P = &FEnabled;
        break;
    case FK_Word:
        if (FieldId == FI_Group)
            P = &FG;
        else if (FieldId == FI_Universe)
            P = &FU;
        else if (FieldId == FI_Sequence)
            P = &FS;
        break;
    case FK_Byte:
    case FK_ByteKind:
        if (FieldId == FI_BlockId)
            P = &FId;
        else if (FieldId == FI_SourceKind)
            P = &FSourceKind;
        break;
    default: break;
    }
    // Fields not found here are looked up in the base class.
    return P ? true : inherited::GetFieldPtr(FieldKind, FieldId, P);
}

void TDmxBlock::SetFieldValue(TSFieldKind FieldKind, uint32_t FieldId, const void* Data, bool Notify)
{
    // Enabled and BlockId go through their setters, so OnEnable vetoes, block exclusivity and
    // notifications apply.
    if (FieldKind == FK_Bool && FieldId == FI_Enabled) {
        SetEnabled(*static_cast<const uint8_t*>(Data) != 0);
        return;
    }
    if (FieldKind == FK_Byte && FieldId == FI_BlockId) {
        SetId(*static_cast<const uint8_t*>(Data));
        return;
    }
    // Source text is handed to AddSourceByText instead of being stored in a field.
    if (FieldKind == FK_Text && FieldId == FI_Source) {
        AddSourceByText(this, *static_cast<const std::string*>(Data));
        NotifyFieldChanged(FK_Undefined, 0, true);
        return;
    }
    inherited::SetFieldValue(FieldKind, FieldId, Data, Notify);
    // Group and universe written this way skip SetGroup and SetUniverse's query, so OnAddressQuery
    // is fired afterwards with false.
    if (FieldKind == FK_Word && (FieldId == FI_Group || FieldId == FI_Universe))
        Fire(OnAddressQuery, this, false);
}

std::string TDmxBlock::GetFieldText(TSFieldKind FieldKind, uint32_t FieldId, uint16_t Index, uint16_t Number)
{
    switch (FieldKind) {
    case FK_Special:
        if (FieldId == FI_BlockNumber)
            return std::to_string(GetIndex() + 1);
        if (FieldId == FI_DisplayName)
            return GetPathName();
        if (FieldId == FI_Source)
            return SourceText();
        break;
    case FK_Text:
        if (FieldId == FI_RootName)
            return GetRootName();
        if (FieldId == FI_Source)
            return SourceText();
        break;
    case FK_ByteKind:
        if (FieldId == FI_SourceKind)
            return SourceKindName(FSourceKind);
        break;
    // The content cell has no text; PaintField draws it instead.
    case FK_Graphic: return std::string();
    default: break;
    }
    return inherited::GetFieldText(FieldKind, FieldId, Index, Number);
}

// A single source shows as its root name and source text joined by a backslash.
std::string TDmxBlock::SourceText()
{
    const int32_t Count = FSources ? FSources->GetRefCount() : 0;
    if (Count == 0)
        return "No Source Defined";
    if (Count > 1)
        return "Multiple Sources";
    TDeviceRef* Ref = FSources->GetRef(0);
    return Ref->GetFieldText(FK_Text, FI_RootName, 0, 0) + "\\" + Ref->GetFieldText(FK_Special, FI_Source, 0, 0);
}

std::unique_ptr<TStringList, TObjectDeleter> TDmxBlock::GetFieldStrings(TSFieldKind FieldKind, uint32_t FieldId)
{
    if (FieldKind == FK_ByteKind && FieldId == FI_SourceKind)
        return ListFromTextFunc([](int32_t Index) { return SourceKindName(static_cast<uint8_t>(Index)); }, 0xFF);
    return inherited::GetFieldStrings(FieldKind, FieldId);
}

uint16_t TDmxBlock::GetParams(TLParamDef& Arr, TParamsOpt&)
{
    uint16_t Count = 0;
    AddParam(Arr, Count++, FK_Special, FI_BlockNumber, "Block", 40, 0, 3, 0, nullptr);
    AddParam(Arr, Count++, FK_Bool, FI_Enabled, "Enabled", 50, LP_Editable + LP_CheckImage, 0, 0, nullptr);
    // Only output blocks, which hold a source list, get a Source column. The Content column is
    // FSize pixels wide to match PaintField's one-pixel bar per channel.
    if (IsOutputSide())
        AddParam(Arr, Count++, FK_Special, FI_Source, "Source", 160, SourceColumnOptions, 4, 0, nullptr);
    AddParam(Arr, Count++, FK_Graphic, FI_Content, "Content", FSize, 0, 0, static_cast<int32_t>(BD_Levels), nullptr);
    return Count;
}

// Draws a bar graph inset one pixel at the top and bottom, one bar per channel, limited by both
// the cell width and DmxBlockSize. On a 52 px row the inner height is 50, so level 255 draws 50 px
// and level 128 draws round(25.1) = 25 px.
bool TDmxBlock::PaintField(TCanvas* Canvas, const TRect& Rect, TSFieldKind, uint32_t, int32_t, int32_t)
{
    const TRect Cell{Rect.Left, Rect.Top + 1, Rect.Right, Rect.Bottom - 1};
    Canvas->Brush()->SetColor(ContentBackground);
    Canvas->FillRect(Cell);
    Canvas->Brush()->SetColor(ContentBar);
    const double Scale = Cell.Height() / 255.0;
    const int32_t Bars = std::min<int32_t>(Cell.Width(), DmxBlockSize);
    for (int32_t X = 0; X < Bars; ++X) {
        const auto Height = static_cast<int32_t>(Round(FLevels[static_cast<size_t>(X)] * Scale));
        if (Height > 0)
            Canvas->FillRect({Cell.Left + X, Cell.Bottom - Height, Cell.Left + X + 1, Cell.Bottom});
    }
    return true;
}

int32_t TDmxBlock::GetStateIndex()
{
    // A disabled block shows 4, a receiving block 2 or 3, and an enabled block that is idle or not
    // receiving shows 1.
    if (!Enabled())
        return 4;
    const uint8_t State = GetReceiveState();
    return State == 2 || State == 3 ? State : 1;
}

TTarnObject* TDmxBlock::Traverse(const TTraverseFunc& Func, uint8_t Mode, bool FindFirst)
{
    TTarnObject* Found = inherited::Traverse(Func, Mode, FindFirst);
    // The source list is also walked, with mode bit 0x01 set. With FindFirst its result is used
    // only when the base found nothing; otherwise the base result is returned.
    if ((FindFirst && Found) || !FSources)
        return Found;
    TTarnObject* InSources = FSources->Traverse(Func, static_cast<uint8_t>(Mode | 0x01), FindFirst);
    return FindFirst ? InSources : Found;
}

// LoadFields reads these in exactly this order. Sequence, id and source kind are not written here.
void TDmxBlock::StoreFields(TSWriter& Writer)
{
    inherited::StoreFields(Writer);
    Writer.WriteByte(FStreamByte);
    Writer.WriteByte(FEnabled);
    Writer.WriteByte(FRampOn);
    Writer.WriteByte(FUseCheck);
    Writer.WriteWord(FG);
    Writer.WriteWord(FU);
}

void TDmxBlock::LoadFields(TSReader& Reader)
{
    inherited::LoadFields(Reader);
    FStreamByte = Reader.ReadByte();
    // Enabled and ramp are normalized to 0 or 1 on load.
    FEnabled = Reader.ReadByte() != 0 ? 1 : 0;
    FRampOn = Reader.ReadByte() != 0 ? 1 : 0;
    FUseCheck = Reader.ReadByte();
    FG = Reader.ReadWord();
    FU = Reader.ReadWord();
}

void TDmxBlock::StoreSubObjects(TSWriter& Writer)
{
    inherited::StoreSubObjects(Writer);
    Writer.Put(FSources);
}

void TDmxBlock::LoadSubObjects(TSReader& Reader)
{
    inherited::LoadSubObjects(Reader);
    // SetSourceList frees any list the block already had, such as the one Create made.
    SetSourceList(Reader.GetAs<TAcnDevs>());
}

void TDmxBlock::BuildPopupMenu(TObject* Browser, uint8_t Mode, TMenuEntry* Items, TSFieldKind FieldKind,
                               uint32_t FieldId, TTarnObject* Target, int32_t Depth, const TMenuContext& Context,
                               intptr_t X)
{
    inherited::BuildPopupMenu(Browser, Mode, Items, FieldKind, FieldId, Target, Depth, Context, X);
    // The "Show Block content" item is added only in modes 1 and 3.
    if (!Items || (Mode != 1 && Mode != 3))
        return;
    AddMenuItem(Browser, dynamic_cast<TComponent*>(Browser), ShowContentCommand, "Show Block content", Items, 0,
                [this](TObject* Sender) {
                    auto* Item = dynamic_cast<TTarnMenuItem*>(Sender);
                    if (Item && Item->Command == ShowContentCommand)
                        ShowContent();
                });
}

TTarnObject* TDmxBlock::CanDrop(TTarnObject* Source, uint16_t& Actions, uint8_t, TDropInfo&)
{
    // Only a block from the opposite side may be dropped, and the drop fetches a reference.
    auto* Dragged = dynamic_cast<TDmxBlock*>(Source);
    if (!Dragged || Dragged->IsOutputSide() == IsOutputSide())
        return nullptr;
    Actions = DA_FetchReference;
    return this;
}

TTarnObject* TDmxBlock::DropObjects(TTarnObject* Source, TTarnObject* DropTarget, uint8_t Mode,
                                    const TDropInfo& Info)
{
    auto* Dropped = dynamic_cast<TDmxBlock*>(Source);
    if (!Dropped)
        return inherited::DropObjects(Source, DropTarget, Mode, Info);
    // Whichever block is dragged, the output-side one receives the input-side block's path as its
    // source. Two blocks on the same side change nothing, yet this is still returned.
    if (IsOutputSide() && !Dropped->IsOutputSide()) {
        std::string Path = Dropped->GetPathName();
        SetFieldChecked(true, FK_Text, FI_Source, &Path, 0, 0);
    } else if (Dropped->IsOutputSide() && !IsOutputSide()) {
        std::string Path = GetPathName();
        Dropped->SetFieldChecked(true, FK_Text, FI_Source, &Path, 0, 0);
    }
    return this;
}

void TDmxBlock::ShowContent()
{
    // Reuses an open form for this block; NoSources is set for blocks without a source list.
    ShowOutputForm(ObjectBrowserService().FindOutputForm(this), FSources == nullptr, this);
}

void TDmxBlock::DeferredCall(uint16_t Code, int32_t Value)
{
    switch (Code) {
    case DC_StampCommand: FCommandTime = Now(); break;
    case DC_Mark: FMarkTime = Now(); break;
    case DC_Unmark: FMarkTime = 0; break;
    default: break;
    }
    // The time stamps are taken before the base handles the same code.
    inherited::DeferredCall(Code, Value);
}

// ---- TDmxArea ----

TDmxArea::TDmxArea()
{
    if (DmxAreaList)
        DmxAreaList->push_back(this);
}

TDmxArea* TDmxArea::Create(uint8_t Kind, int32_t Count)
{
    // Kind is stored before SetBlockCount, since CreateBlock consults IsOutputSide to decide
    // whether each block gets sources.
    auto* Area = New<TDmxArea>();
    Area->FKind = Kind;
    Area->EnsureSubObjects();
    Area->SetBlockCount(Count);
    return Area;
}

TDmxArea::~TDmxArea()
{
    // All blocks are freed while a TGateGuard is held, before the area leaves DmxAreaList.
    if (TSCollection* Blocks = SubObjects()) {
        TGateGuard Gate;
        Blocks->FreeAll();
    }
    if (DmxAreaList) {
        auto Found = std::find(DmxAreaList->begin(), DmxAreaList->end(), this);
        if (Found != DmxAreaList->end())
            DmxAreaList->erase(Found);
    }
}

TDmxBlock* TDmxArea::GetBlock(int32_t Index) const
{
    // Null for any sub-object that is not a block.
    return dynamic_cast<TDmxBlock*>(GetSubObject(Index));
}

int32_t TDmxArea::GetBlockCount() const
{
    // A negative sub-object count reads as 0 blocks.
    return std::max(GetSubCount(), 0);
}

// Adds up each block's Size, which need not equal DmxBlockSize for every block.
int32_t TDmxArea::GetChannelCount() const
{
    int32_t Count = 0;
    for (int32_t I = 0; I < GetBlockCount(); ++I) {
        if (TDmxBlock* Block = GetBlock(I))
            Count += Block->Size();
    }
    return Count;
}

uint8_t TDmxArea::GetChannelValue(uint16_t Channel) const
{
    if (Channel == 0)
        return 0;
    // Assumes every block spans DmxBlockSize channels: channel DmxBlockSize+1 maps to block 1,
    // position 0. A missing block reads 0 and ignores writes.
    const int32_t K = Channel - 1;
    TDmxBlock* Block = GetBlock(K / DmxBlockSize);
    return Block ? Block->GetLevel(static_cast<uint16_t>(K % DmxBlockSize)) : 0;
}

void TDmxArea::SetChannelValue(uint16_t Channel, uint8_t Value)
{
    if (Channel == 0)
        return;
    const int32_t K = Channel - 1;
    if (TDmxBlock* Block = GetBlock(K / DmxBlockSize))
        Block->SetLevel(static_cast<uint16_t>(K % DmxBlockSize), Value);
}

// The byte index reaches only blocks 0..255.
bool TDmxArea::IsBlockEnabled(uint8_t Index) const
{
    TDmxBlock* Block = GetBlock(Index);
    return Block && Block->Enabled();
}

void TDmxArea::SetBlockEnabled(uint8_t Index, bool On)
{
    if (TDmxBlock* Block = GetBlock(Index))
        Block->SetEnabled(On);
}

void TDmxArea::SetBlockUseCheck(uint8_t Value)
{
    // Kept so that blocks created later get it too, and applied to the existing blocks now.
    FBlockUseCheck = Value;
    for (int32_t I = 0; I < GetBlockCount(); ++I) {
        if (TDmxBlock* Block = GetBlock(I))
            Block->SetUseCheck(Value);
    }
}

void TDmxArea::SetBlockMark(bool Value)
{
    FBlockMark = Value ? 1 : 0;
    for (int32_t I = 0; I < GetBlockCount(); ++I) {
        if (TDmxBlock* Block = GetBlock(I))
            Block->SetStatus(BS_Mark, Value);
    }
}

TDmxBlock* TDmxArea::CreateBlock()
{
    // An OnCreateBlock handler may supply the block; otherwise a default one is made, with sources
    // on the output side.
    return FireOrElse(OnCreateBlock, [this] { return TDmxBlock::Create(IsOutputSide()); });
}

// A connection owns its area without listing it as a sub-object, so the connection's name is used:
// "Net.DmxBlock.3". An area listed by its owner uses its own name, and an unowned one gives
// "DmxBlock.3".
std::string TDmxArea::BlockName(int32_t Number)
{
    const std::string Suffix = "DmxBlock." + std::to_string(Number);
    TTarnObject* Holder = Owner();
    if (!Holder)
        return Suffix;
    // A connection's area is no sub-object of it: its blocks carry the connection's name.
    const std::string Prefix = Holder->IndexOfSub(this) < 0 ? Holder->GetName() : GetName();
    return Prefix + "." + Suffix;
}

// Negative counts become 0. An unchanged count returns at once without resolving sources, which is
// what ResizeAndResolve adds.
void TDmxArea::SetBlockCount(int32_t Count)
{
    Count = std::max(Count, 0);
    int32_t N = GetBlockCount();
    if (Count == N)
        return;
    EnsureSubObjects();
    while (N < Count) {
        TDmxBlock* Block = CreateBlock();
        if (!Block)
            break;
        Block->SetStatus(BS_Mark, BlockMark());
        Block->SetUseCheck(FBlockUseCheck);
        ++N;
        // Sequence is the block's 1-based number, so it equals N after the increment.
        Block->SetSequence(static_cast<uint16_t>(N));
        Block->OnChange = OnBlockChange;
        Block->SetName(BlockName(N));
        if (TAcnDevs* Sources = Block->Sources())
            Sources->SetName(Block->GetName() + " DMX Sources");
        // A refused add frees the new block and stops growing, leaving fewer blocks than asked
        // for.
        if (!AddSubObject(Block, false)) {
            Block->Free();
            break;
        }
    }
    while (N > Count) {
        // Blocks are deleted from the end. If a deletion leaves the count unchanged, the loop
        // stops rather than spinning.
        DeleteChildAt(N - 1, true);
        if (GetBlockCount() == N)
            break;
        N = GetBlockCount();
    }
    ResolveDmxSources(this);
}

void TDmxArea::ResizeAndResolve(int32_t Count)
{
    SetBlockCount(Count);
    ResolveDmxSources(this);
}

void TDmxArea::Load(TSReader& Reader)
{
    inherited::Load(Reader);
    // The area's raw bytes follow the base data; sources are resolved once the blocks are loaded.
    Reader.Read(FStreamBytes.data(), static_cast<int32_t>(FStreamBytes.size()));
    ResolveDmxSources(this);
}

void TDmxArea::Store(TSWriter& Writer)
{
    inherited::Store(Writer);
    Writer.Write(FStreamBytes.data(), static_cast<int32_t>(FStreamBytes.size()));
}

void TDmxArea::StoreFields(TSWriter& Writer)
{
    inherited::StoreFields(Writer);
    // Kind, a zero long word, use check and mark, in the order LoadFields reads them; the long
    // word is read back and discarded.
    Writer.WriteByte(FKind);
    Writer.WriteLongWord(0);
    Writer.WriteByte(FBlockUseCheck);
    Writer.WriteByte(FBlockMark);
}

void TDmxArea::LoadFields(TSReader& Reader)
{
    inherited::LoadFields(Reader);
    FKind = Reader.ReadByte();
    Reader.ReadLongWord();
    FBlockUseCheck = Reader.ReadByte();
    FBlockMark = Reader.ReadByte() != 0 ? 1 : 0;
}

TTarnObject* TDmxArea::CreateSubObject(uint16_t)
{
    // Loading builds blocks the same way as resizing, and the class id is ignored.
    return CreateBlock();
}

// Returns 0 without an area, otherwise 1 plus the highest block receive state. An empty area gives
// 1; blocks in states 1 and 3 give 4.
uint8_t AreaState(TDmxArea* Area)
{
    if (!Area)
        return 0;
    uint8_t Highest = 0;
    for (int32_t I = 0; I < Area->GetBlockCount(); ++I) {
        if (TDmxBlock* Block = Area->GetBlock(I))
            Highest = std::max(Highest, Block->GetReceiveState());
    }
    return static_cast<uint8_t>(1 + Highest);
}

// Runs once: later calls return at once. InitNetObjects is run first, then the area list is
// created before the four stream classes are registered.
void InitDmx()
{
    static bool Done = false;
    if (Done)
        return;
    Done = true;
    InitNetObjects();
    DmxAreaList = new std::vector<TDmxArea*>();
    RegisterSobjClass<TDmxBlock>(DmxBlockClassId, "DMX Block");
    RegisterSobjClass<TDmxArea>(DmxAreaClassId);
    RegisterSobjClass<TAcnDevs>(AcnDevsClassId);
    RegisterSobjClass<TDeviceRef>(DeviceRefClassId);
}
