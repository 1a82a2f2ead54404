// The column sets of the browser frame. With columns every row shows the parameter list
// of its own object: the frame keeps one column set per class and parameter-list shape
// (TColumndefs), each a list of column definitions (TColumnDef) that copy the parameters,
// in a cache (TColumnColl). The header shows the set of the focused row; every other row
// is laid out and painted from its own set through the header's columns class
// (TMyColumns), which the frame's header class (TMyHeader) makes.
//
// Widths and positions are kept unscaled (zoom 100 %) and scaled when used. A set takes
// the captions, fields and options of the object asked last, but keeps its widths, so a
// width the user set stays for the whole class.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Components/DataTreeview/DataTreeHeader.h"
#include "tarnobject/TarnObject.h"
#include "tarnobject/core/FieldKinds.h"
#include "tarnobject/core/SObjects.h"

class TTarnBrowser;

// Options of a parameter that only the browser reads (LP_LevelBar and LP_CheckImage of
// the framework are read here too; LP_CheckImage also shows the title as the cell's hint).
constexpr int32_t LP_RefImage = 0x0100;       // the cell shows the image of the referenced object
constexpr int32_t LP_BoldText = 0x0200;
constexpr int32_t LP_NoHeaderImage = 0x0800;
constexpr int32_t LP_RefOrOwnImage = 0x2000;  // the referenced object's image, else the object's own
constexpr int32_t LP_TitleHint = 0x10000;     // the title is the cell's hint
// The height of an LP_LevelBar cell's bar at its bottom, which an editor of the cell
// leaves visible.
constexpr int LevelBarHeight = 2;

// The text parameter P shows in the row of object S: the parameter's own object gives it
// when it has one. A value shown plus one reads the field's value, but only where the
// object has a text for the cell at all: a cell it leaves empty stays empty.
std::string ParamCellText(TTarnObject* S, const TLParam& P, const TParamsOpt& Opt);

// One column: a full copy of one parameter.
class TColumnDef : public TSobject {
    TARN_CLASS(TColumnDef, TSobject)
public:
    explicit TColumnDef(const TLParam& AParam) : Param(AParam) {}

    TLParam Param;
    // The widths of the columns before it in its set.
    int32_t Position = 0;
};

// What tells two sets apart: the objects' class, the number of parameters and the
// read-out's 16-bit option word.
struct TColumnSetKey {
    TClass ObjClass = nullptr;
    uint16_t ParamCount = 0;
    uint16_t OptionKey = 0;
};

// The column set of one class; owns its definitions.
class TColumndefs : public TSCollection {
    TARN_CLASS(TColumndefs, TSCollection)
public:
    // One definition per parameter of Arr; the sort column is the one the other sets of
    // the class share, else the read-out's Selected.
    TColumndefs(TTarnBrowser* ABrowser, const TColumnSetKey& AKey, const TLParamDef& Arr, const TParamsOpt& Opt);

    TTarnBrowser* Browser;
    TColumnSetKey Key;
    // The column indices a header click may sort by.
    std::vector<uint16_t> SortableColumns;
    // Shared by every set of the class; -1 = none.
    int32_t SortColumn = -1;

    TClass ObjClass() const { return Key.ObjClass; }
    // Nil out of range.
    TColumnDef* Def(int32_t Index);
    // Takes a fresh parameter list: missing definitions are appended, surplus ones
    // removed, every definition takes everything but its width.
    void UpdateFrom(const TLParamDef& Arr, int32_t Count);
    void ComputePositions();
    bool IsSortable(int32_t Column) const;
};

// The frame's cache of column sets, sorted by class, option word and parameter count.
class TColumnColl : public TSortedCollection {
    TARN_CLASS(TColumnColl, TSortedCollection)
public:
    explicit TColumnColl(TTarnBrowser* ABrowser);

    TSortKey KeyOf(void* Item) override;
    int Compare(TSortKey Key1, TSortKey Key2) override;

    TTarnBrowser* Browser;

    // The set for Obj's parameter list, brought up to date with Obj's parameters unless
    // Obj was the object asked last (Force asks again). Nil for nil, for an object whose
    // read-out gives no parameter or fails.
    TColumndefs* GetColumnSet(uint32_t NodeIndex, TTarnObject* Obj, bool Force);
    // Column Column of that set; nil out of range.
    TColumnDef* GetColumnDef(uint32_t NodeIndex, TTarnObject* Obj, bool Force, int32_t Column);
    // The object asked last and its set; both nil until a set was answered.
    TTarnObject* LastObject() const { return FLastObject; }
    TColumndefs* LastSet() const { return FLastSet; }
    // The next question asks the object again (its set may hold another object's fields).
    void Forget();
    TColumndefs* Set(int32_t Index) { return static_cast<TColumndefs*>(At(Index)); }

private:
    TColumndefs* FindOrCreate(const TColumnSetKey& Key, const TLParamDef& Arr, const TParamsOpt& Opt);

    TTarnObject* FLastObject = nullptr;
    TColumndefs* FLastSet = nullptr;
};

// The header's columns: every row's cells come from its own column set.
class TMyColumns : public TDataTreeColumns {
    TARN_CLASS(TMyColumns, TDataTreeColumns)
public:
    using TDataTreeColumns::TDataTreeColumns;

    TTarnBrowser* Browser = nullptr;

    TColumnIndex GetColumnAndBounds(PDataNode Node, TPoint P, int& Left, int& Right, bool Relative = true) override;
    // The focused row has the header's own columns; every other row its set's.
    void GetColumnBounds(PDataNode Node, TColumnIndex Column, int& Left, int& Right) override;

private:
    bool OwnLayout(PDataNode Node) const;
};

class TMyHeader : public TDTHeader {
    TARN_CLASS(TMyHeader, TDTHeader)
public:
    using TDTHeader::TDTHeader;

    TDataTreeColumnsClass GetColumnsClass() override;
    TMyColumns* MyColumns() const;
};

class TMyColumn : public TDataTreeColumn {
    TARN_CLASS(TMyColumn, TDataTreeColumn)
public:
    using TDataTreeColumn::TDataTreeColumn;
};
