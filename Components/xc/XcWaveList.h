// Containers of wave sounds: each item holds one wave.
#pragma once

#include <memory>

#include "Components/xc/XcWave.h"
#include "Components/xc/core/XcCustomContainer.h"

class TXcWaveListItem : public TXcListItem {
    TARN_CLASS(TXcWaveListItem, TXcListItem)
public:
    explicit TXcWaveListItem(TComponent* AOwner);

    TXcWave* Wave() const { return FWave.get(); }

    void Clear() override { FWave->Clear(); }
    bool IsEmpty() const override { return FWave->IsEmpty(); }
    uint8_t GetStoreFlags() const override;
    // The header, then, when it says so, the wave (packed when Compressed).
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;
    // From another wave item: its header and its wave.
    void Assign(TPersistent* Source) override;

private:
    std::unique_ptr<TXcWave, TObjectDeleter> FWave;
};

class TXcWaveList : public TXcCustomContainer {
    TARN_CLASS(TXcWaveList, TXcCustomContainer)
public:
    explicit TXcWaveList(TComponent* AOwner);
};
