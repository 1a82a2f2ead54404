// The skin engine's command message. One window message carries every skin command:
// the command code in the high word of WParam, a flag or small argument in its low word,
// and in LParam the skin manager concerned, a record address or 0, as the command says.
// A window that does not know the message answers 0, which every sender takes as "not
// handled".
#pragma once

#include <cstdint>

#include "platform/core/ObjectModel.h"

class TkSkinManager;

// The same number in every process; the message is never registered by name.
constexpr uint32_t SM_SKINCMD = 0xA100;

constexpr uint16_t SMC_SETNEWSKIN = 1;
constexpr uint16_t SMC_REMOVESKIN = 2;
constexpr uint16_t SMC_REFRESH = 3;
constexpr uint16_t SMC_GETPROVIDER = 4;
constexpr uint16_t SMC_CHILDPAINTING = 5;
constexpr uint16_t SMC_PARENTPAINTED = 6;
constexpr uint16_t SMC_ISSKINNED = 7;
constexpr uint16_t SMC_SETUPDATING = 8;
constexpr uint16_t SMC_SETKEEPCACHE = 9;
constexpr uint16_t SMC_GETUPDATING = 10;
constexpr uint16_t SMC_GETPARTLYPAINTED = 11;
constexpr uint16_t SMC_INVALIDATEIFTRANSPARENT = 12;
constexpr uint16_t SMC_INVALIDATESECTION = 13;
constexpr uint16_t SMC_MENUBORDER = 14;
constexpr uint16_t SMC_STOPFADING = 16;
constexpr uint16_t SMC_INVALIDATECACHE = 17;
constexpr uint16_t SMC_REPAINTNOW = 18;
constexpr uint16_t SMC_HASCOMPLEXBG = 19;
constexpr uint16_t SMC_PARENTCHANGED = 20;
constexpr uint16_t SMC_GETBGCOLOR = 21;
constexpr uint16_t SMC_SETPARTLYPAINTED = 22;
constexpr uint16_t SMC_PREPARECACHE = 23;
constexpr uint16_t SMC_DRAWFADEFRAME = 24;
constexpr uint16_t SMC_ADAPTCONTROL = 25;
constexpr uint16_t SMC_GETSKININDEX = 26;
constexpr uint16_t SMC_GETSKINMANAGER = 27;
constexpr uint16_t SMC_MOUSEENTER = 29;
constexpr uint16_t SMC_MOUSELEAVE = 30;
constexpr uint16_t SMC_BEGINUPDATE = 31;
constexpr uint16_t SMC_ENDUPDATE = 32;
constexpr uint16_t SMC_GETBG = 34;
constexpr uint16_t SMC_GETDISABLEDKIND = 35;
constexpr uint16_t SMC_FLAGS = 36;
constexpr uint16_t SMC_BEFORESCROLL = 51;
constexpr uint16_t SMC_AFTERSCROLL = 52;
constexpr uint16_t SMC_GETAPPLICATION = 60;
constexpr uint16_t SMC_GETCLIENTOFFSET = 61;

constexpr uintptr_t SkinCommandWParam(uint16_t Command, uint16_t Low = 0)
{
    return (static_cast<uintptr_t>(Command) << 16) | Low;
}
constexpr uint16_t SkinCommandOf(uintptr_t WParam) { return static_cast<uint16_t>(WParam >> 16); }
constexpr uint16_t SkinCommandLow(uintptr_t WParam) { return static_cast<uint16_t>(WParam); }

// The message number is the same in every process and lies outside the range that the
// platform marshals, so another program can send it with any LParam. A command whose
// LParam points to a record is therefore honoured only while a sender of this process
// lends that record for that command: the lender lives exactly as long as the send.
class TkLentRecord {
public:
    TkLentRecord(uint16_t Command, const void* Record);
    ~TkLentRecord();
    TkLentRecord(const TkLentRecord&) = delete;
    TkLentRecord& operator=(const TkLentRecord&) = delete;

    intptr_t LParam() const { return reinterpret_cast<intptr_t>(FRecord); }

private:
    uint16_t FCommand;
    const void* FRecord;
};

// True while a sender of this process lends the record at LParam for the command.
bool IsLentRecord(uint16_t Command, intptr_t LParam);

// SM_SKINCMD read in place over the message record that the handler received.
struct TSMSkinCmd {
    TMessage& Message;
    uint16_t Command() const { return SkinCommandOf(Message.WParam); }
    // The flag or small argument that goes with the command.
    uint16_t Low() const { return SkinCommandLow(Message.WParam); }
    // LParam as a number: a flag or a count, as the command says.
    intptr_t Param() const { return Message.LParam; }
    // SMC_BEFORESCROLL and SMC_AFTERSCROLL: the scroll code (SB_*) of the bar that scrolls,
    // in the low word; the scroll message is in the high word. Both travel in LParam, as the
    // skinned scroll bars send them, and WParam's low word stays 0.
    int32_t ScrollCode() const { return static_cast<int32_t>(Message.LParam & 0xFFFF); }
    // LParam names Manager: the broadcast is that manager's (nil equals nil).
    bool Names(const TkSkinManager* Manager) const { return Message.LParam == reinterpret_cast<intptr_t>(Manager); }
    // The record that a sender of this process lends with the command; nil for none, and
    // for an address that nobody here lent.
    template <class T>
    T* Lent() const
    {
        return IsLentRecord(Command(), Message.LParam) ? reinterpret_cast<T*>(Message.LParam) : nullptr;
    }
    void SetResult(intptr_t Value) { Message.Result = Value; }
};

// The message is SM_SKINCMD with that command.
inline bool IsSkinCommand(const TMessage& Message, uint16_t Command)
{
    return Message.Msg == SM_SKINCMD && SkinCommandOf(Message.WParam) == Command;
}
