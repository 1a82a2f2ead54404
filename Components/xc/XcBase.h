// The library's collection base, the value ranges of its settings, and the release of a
// control's window handles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Component.h"

class TWinControl;

// Value ranges of the library's settings (inclusive).
using TXcAngle = uint16_t;          // 0..360
using TXcDDArrowSize = uint8_t;     // 2..10
using TXcBevelWidth = uint8_t;      // 0..50
using TXcBorderWidth = uint8_t;     // 0..255
using TXcColorCount = uint8_t;      // 2..236
using TXcPercent = uint8_t;         // 0..100
using TXcTimerInterval = uint16_t;  // 1..65535 ms

class TXcCollection;

// An item belongs to the collection it was made in and leaves it when freed.
class TXcCollectionItem : public TPersistent {
    TARN_CLASS(TXcCollectionItem, TPersistent)
public:
    explicit TXcCollectionItem(TXcCollection* Collection);
    ~TXcCollectionItem() override;

    TXcCollection* Collection() const { return FCollection; }
    int Index() const;
    // The item's name where a list of the collection's items shows it: the name given, else
    // the item's class name, so that no item goes without one.
    std::string DisplayName() const;
    void SetDisplayName(const std::string& Value) { FDisplayName = Value; }

private:
    friend class TXcCollection;
    TXcCollection* FCollection;
    std::string FDisplayName;
};

// A collection that owns its items and knows the object that owns it (the platform has
// no owned collection of its own); the library's collections derive from it.
class TXcCollection : public TPersistent {
    TARN_CLASS(TXcCollection, TPersistent)
public:
    // Frees the items, the last first.
    ~TXcCollection() override;

    TPersistent* Owner() const { return FOwner; }
    int Count() const { return static_cast<int>(FItems.size()); }
    // A bad index raises EListError "List index out of bounds (<i>)".
    TXcCollectionItem* Items(int Index) const;
    template <class T>
    T* Add()
    {
        return New<T>(this);
    }
    void Delete(int Index);
    void Clear();

protected:
    explicit TXcCollection(TPersistent* AOwner) : FOwner(AOwner) {}

private:
    friend class TXcCollectionItem;
    TPersistent* FOwner;
    std::vector<TXcCollectionItem*> FItems;
};

// Destroys the window of a windowed control and those of its windowed children; they
// are made again when needed.
void ReleaseControlHandle(TWinControl* Control);
