// Containers of string lists: each item holds one list of strings.
#pragma once

#include <memory>

#include "Components/xc/core/XcCustomContainer.h"
#include "platform/core/StringList.h"

class TXcStringListItem : public TXcListItem {
    TARN_CLASS(TXcStringListItem, TXcListItem)
public:
    explicit TXcStringListItem(TComponent* AOwner);

    TStringList* Items() const { return FItems.get(); }

    void Clear() override { FItems->Clear(); }
    bool IsEmpty() const override { return FItems->Count() == 0; }
    uint8_t GetStoreFlags() const override;
    // The header, then, when it says so, the strings (packed when Compressed).
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;
    // From strings, or from another string item with its header.
    void Assign(TPersistent* Source) override;

private:
    std::unique_ptr<TStringList, TObjectDeleter> FItems;
};

class TXcStringList : public TXcCustomContainer {
    TARN_CLASS(TXcStringList, TXcCustomContainer)
public:
    explicit TXcStringList(TComponent* AOwner);
};
