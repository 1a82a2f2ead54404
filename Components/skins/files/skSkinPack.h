// Packed skins: one file (".skz") or one stored stream that holds a whole skin, its
// options text "Options.dat" and its image files, each compressed as one zlib stream.
//
//   "SKzf", int32 N, then N items of: int32 L, L name bytes, int32 U, zlib data of U bytes
//
// (little-endian). The converter unpacks every item into memory; the skin manager reads
// Options as its ini text and looks images up by name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Streams.h"

namespace skzfile {
constexpr char Magic[4] = {'S', 'K', 'z', 'f'};
constexpr char OptionsName[] = "Options.dat";
// Bounds of an item, checked before anything is allocated for it. An item is found by its
// file name, and an empty name or one longer than a Windows path names no file: such a
// record is taken as damage, as a length beyond the data is.
constexpr int32_t MaxNameLength = 260;
constexpr int32_t MaxUnpackedSize = 64 * 1024 * 1024;
// Bound of all items of one packed skin together (a real skin unpacks to a few megabytes).
constexpr int64_t MaxTotalUnpackedSize = int64_t(128) * 1024 * 1024;
}  // namespace skzfile

// Where the reader's warning about data that is not a packed skin goes. Nothing shows it
// until the skin engine's start-up installs its message box.
class TSkinPackWarnings {
public:
    virtual ~TSkinPackWarnings() = default;
    virtual void Warn(const std::string& /*Text*/) {}
};

TSkinPackWarnings& SkinPackWarnings();
// Installs Warnings (not owned) for every later call; nullptr restores the silent default.
void SetSkinPackWarnings(TSkinPackWarnings* Warnings);

struct TskImageItem {
    std::string Name;                                     // as stored
    bool IsBitmap = false;                                // the extension is ".bmp"
    std::unique_ptr<TMemoryStream, TObjectDeleter> Data;  // the unpacked bytes
};

class TskSkinConvertor : public TPersistent {
    TARN_CLASS(TskSkinConvertor, TPersistent)
public:
    ~TskSkinConvertor() override;

    // Reads the packed data from its start, appending to Images. Data that does not start
    // with the magic gives one warning and leaves the converter empty. A breach of the
    // format's bounds raises EReadError "Stream read error", items that together would
    // unpack to more than MaxTotalUnpackedSize EReadError "The packed skin unpacks to more
    // than 128 MB" (before that item is unpacked), bad compressed data
    // EZDecompressionError; the items read before stay. Without packed data it raises
    // EReadError "Stream read error" as well.
    void Load();
    // Frees the items, the options and packed data the converter read itself; a borrowed
    // stream is only forgotten. PackedData is nil afterwards.
    void Clear();

    // The stream Load reads: a stored skin's stream stays its owner's.
    TStream* PackedData() const { return FPackedData; }
    void SetPackedData(TStream* Borrowed);
    // Takes the whole file into a memory stream of the converter's own.
    void LoadPackedFile(const std::string& FileName);

    // The image items read, counted as they are read: the count in the data less the
    // options item would name images that a damaged file does not hold.
    int ImageCount() const { return FImageCount; }
    const std::vector<TskImageItem>& Images() const { return FImages; }
    // The image item of that name, compared without regard to ASCII case; nil when none.
    const TskImageItem* FindImage(const std::string& Name) const;
    // The unpacked options item; nil before loading. Data with more than one is damaged:
    // the first is kept, so that no item further on can replace the skin's description.
    TMemoryStream* Options() const { return FOptions.get(); }

private:
    void LoadItem();

    TStream* FPackedData = nullptr;
    std::unique_ptr<TMemoryStream, TObjectDeleter> FOwnedData;
    int FImageCount = 0;
    std::vector<TskImageItem> FImages;
    std::unique_ptr<TMemoryStream, TObjectDeleter> FOptions;
    int64_t FUnpackedSize = 0;
};

// When FileName exists: clears Convertor (or makes one), loads the file into it and, with
// FreePackedData, frees the file's bytes again (also when loading fails). Otherwise
// Convertor stays as it was.
void LoadSkinPack(const std::string& FileName, std::unique_ptr<TskSkinConvertor, TObjectDeleter>& Convertor,
                  bool FreePackedData);
