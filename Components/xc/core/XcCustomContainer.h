// Containers of items: a container owns an ordered list of item components, streams them
// (with an offset table in container files) and tells its listeners of every change. The
// generic part of the image, bitmap, wave and string lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Components/xc/core/XcBaseController.h"
#include "Components/xc/core/XcCustomComponent.h"
#include "Components/xc/core/XcPathPrefix.h"

class TStream;

// Flags of an item's stored header.
constexpr uint8_t ihCompressed = 0x01;
constexpr uint8_t ihDescription = 0x02;
constexpr uint8_t ihIdent = 0x04;
// String, wave and bitmap items: the item's data follows the header.
constexpr uint8_t ihHasData = 0x08;

class TXcListItem : public TXcCustomComponent {
    TARN_CLASS(TXcListItem, TXcCustomComponent)
public:
    explicit TXcListItem(TComponent* AOwner) : TXcCustomComponent(AOwner) {}

    // From another item: the stored header.
    void Assign(TPersistent* Source) override;

    bool Compressed() const { return FCompressed; }
    void SetCompressed(bool Value);
    // Stored with at most 255 characters.
    const std::string& Description() const { return FDescription; }
    void SetDescription(const std::string& Value);
    int16_t Ident() const { return FIdent; }
    void SetIdent(int16_t Value);

    virtual void Clear() {}
    virtual bool IsEmpty() const { return false; }
    virtual void LoadFromStream(TStream*) {}
    virtual void SaveToStream(TStream*) {}
    virtual uint8_t GetStoreFlags() const;

    // The flags byte, then the description and identifier it announces. ReadHeader
    // answers the flags.
    uint8_t ReadHeader(TStream* Stream);
    void WriteHeader(TStream* Stream);
    void CopyHeader(const TXcListItem* Source);

    // Also the owning container's OnChange, with the item as Sender.
    void Changed() override;

private:
    bool FCompressed = false;
    std::string FDescription;
    int16_t FIdent = 0;
};

// Container kinds: the kind of a container file, in the order of their signatures.
enum TXcContainerKind : uint8_t {
    ckImageList,
    ckBitmapList,
    ckWaveList,
    ckStringList,
    ckGraphicList,
    ckRichTextList,
    ckUnknown,
};

class TXcCustomContainer : public TXcBaseController {
    TARN_CLASS(TXcCustomContainer, TXcBaseController)
public:
    explicit TXcCustomContainer(TComponent* AOwner) : TXcBaseController(AOwner) {}
    ~TXcCustomContainer() override;

    void Assign(TPersistent* Source) override;

    virtual int Count() const { return static_cast<int>(FItems.size()); }
    virtual bool IsEmpty() const { return FItems.empty(); }
    // nullptr outside 0..Count-1.
    virtual TXcListItem* GetItem(int Index) const;
    // Replaces the items by those of Stream: a count, with WithOffsets the offset table
    // (skipped), then each item's stream form. Counts that the bytes left cannot hold
    // raise EReadError before anything is made.
    virtual void LoadItems(TStream* Stream, bool WithOffsets);
    // The count, with WithOffsets a table of the items' absolute positions, then the items.
    virtual void SaveItems(TStream* Stream, bool WithOffsets);

    // Appends Item (the container takes it over), or a new item of ItemClass for
    // nullptr; answers its index.
    int AddItem(TXcListItem* Item);
    void ClearItems();
    // Appends a copy of every item of Source.
    void CopyItems(const TXcCustomContainer* Source);
    // Tells OnChange that Item changed, with Item as Sender; held while the container is locked.
    void ItemChanged(TXcListItem* Item);

    TClass ItemClass() const { return FItemClass; }
    bool DefaultCompressed() const { return FDefaultCompressed; }
    void SetDefaultCompressed(bool Value) { FDefaultCompressed = Value; }
    TXcContainerKind ContainerKind() const { return FContainerKind; }
    uint8_t SourceSelector() const { return FSource; }
    void SetSourceSelector(uint8_t Value) { FSource = Value; }
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& Value) { FFileName = Value; }
    TXcPathPrefix PathPrefix() const { return FPathPrefix; }
    void SetPathPrefix(TXcPathPrefix Value) { FPathPrefix = Value; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Sets what a concrete container holds. The first container of each file kind
    // registers its item class by name, so that a text can name it; ckUnknown registers
    // nothing.
    void SetItemClass(TClass Class, TXcContainerKind Kind);

private:
    TClass FItemClass = TXcListItem::StaticClass();
    TXcContainerKind FContainerKind = ckImageList;
    std::vector<TXcListItem*> FItems;
    bool FDefaultCompressed = false;
    uint8_t FSource = 0;
    std::string FFileName;
    TXcPathPrefix FPathPrefix = ppProgram;
};

// "iml", "bmp", "wav", "txt", "*", "rtf", with a leading dot when asked.
std::string GetContainerFileExt(TXcContainerKind Kind, bool WithDot);
// The 9-byte signature of a kind: length byte 8, seven characters, a zero byte.
void WriteContainerSignature(TStream* Stream, TXcContainerKind Kind);
// Reads signature, count and (for a known kind, into Offsets when given) the offset
// table at the stream's position; ckUnknown for an unknown signature. A count that the
// bytes left cannot hold raises EReadError.
TXcContainerKind ReadContainerHeader(TStream* Stream, int& Count, std::vector<int32_t>* Offsets);
// The same for a file, opened for reading (others may read it too).
TXcContainerKind ReadContainerFileHeader(const std::string& FileName, int& Count, std::vector<int32_t>* Offsets);
// Lets Item load itself from its offset; False without an offset for Index.
bool LoadContainerItemAt(TStream* Stream, const std::vector<int32_t>* Offsets, int Index, TXcListItem* Item);
// Loads item Index of a container file of Kind; without Offsets the file's own table is
// read, and a file of another kind raises Exception "Cannot open file <name>".
void LoadContainerItemFromFile(const std::string& FileName, TXcContainerKind Kind, const std::vector<int32_t>* Offsets,
                               int Index, TXcListItem* Item);
