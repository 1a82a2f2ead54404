// TStrings, the toolkit's list of strings each with an object beside it; TItemStrings,
// the plain item store under the item lists of controls; and TStringList, the one that
// keeps its own items (optionally sorted).
#pragma once

// <windows.h> maps GetObject to GetObjectA; the string list's member keeps one name in
// every unit, with or without that header.
#ifdef GetObject
#undef GetObject
#endif

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Events.h"

// The base of every list of strings (string lists, the items of list controls). A
// concrete list provides Get, GetCount, Insert, Delete and Clear; everything else is
// built on them. A bad index raises EStringListError "List index out of bounds (<i>)".
class TStream;

// A number kept in a list's object slot, as the lists of enumerated values keep each name's
// value.
inline TObject* ValueAsObject(intptr_t Value)
{
    return reinterpret_cast<TObject*>(Value);
}

inline intptr_t ObjectAsValue(const TObject* Slot)
{
    return reinterpret_cast<intptr_t>(Slot);
}

class TStrings : public TPersistent {
    TARN_CLASS(TStrings, TPersistent)
public:
    virtual std::string Get(int Index) const = 0;
    virtual int GetCount() const = 0;
    virtual TObject* GetObject(int Index) const;
    virtual void Put(int Index, const std::string& S);
    virtual void PutObject(int Index, TObject* AObject);
    virtual void Insert(int Index, const std::string& S) = 0;
    virtual void InsertObject(int Index, const std::string& S, TObject* AObject);
    virtual void Delete(int Index) = 0;
    virtual void Clear() = 0;
    virtual void Exchange(int Index1, int Index2);
    virtual void Move(int CurIndex, int NewIndex);
    // Answers the index the string went to.
    virtual int Add(const std::string& S);
    virtual int AddObject(const std::string& S, TObject* AObject);
    virtual void AddStrings(const TStrings* Strings);
    // -1 when not found; names and strings are compared as CompareStrings does.
    virtual int IndexOf(const std::string& S) const;
    int IndexOfName(const std::string& Name) const;
    int IndexOfObject(const TObject* AObject) const;

    int Count() const { return GetCount(); }
    std::string Strings(int Index) const { return Get(Index); }
    TObject* Objects(int Index) const { return GetObject(Index); }

    // "name=value" lines: Names(i) is the text before the separator (empty when there is
    // none), ValueFromIndex(i) the text after it (empty when there is none). SetValue
    // with an empty value deletes the line.
    std::string Names(int Index) const;
    std::string Values(const std::string& Name) const;
    void SetValue(const std::string& Name, const std::string& Value);
    std::string ValueFromIndex(int Index) const;
    char NameValueSeparator() const { return FNameValueSeparator; }
    void SetNameValueSeparator(char Value) { FNameValueSeparator = Value; }

    // The strings separated by Delimiter; a string that holds a blank, a control
    // character, the delimiter or the quote character is quoted (quotes inside doubled).
    // Reading splits at delimiters and at blanks outside quotes.
    std::string DelimitedText() const;
    void SetDelimitedText(const std::string& Value);
    char Delimiter() const { return FDelimiter; }
    void SetDelimiter(char Value) { FDelimiter = Value; }
    char QuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(char Value) { FQuoteChar = Value; }
    // DelimitedText with ',' and '"'.
    std::string CommaText() const;
    void SetCommaText(const std::string& Value);

    // Each string followed by CR LF; reading splits at CR LF, CR or LF.
    virtual std::string Text() const;
    virtual void SetText(const std::string& Value);

    // Text read from the stream's position to its end, or from a whole file; written as
    // Text at the stream's position, or as a new file.
    virtual void LoadFromStream(TStream* Stream);
    virtual void SaveToStream(TStream* Stream) const;
    void LoadFromFile(const std::string& FileName);
    void SaveToFile(const std::string& FileName) const;

    // Copies the strings, objects and separators of another TStrings.
    void Assign(TPersistent* Source) override;

    // Changes between the two calls are announced once, at the end.
    void BeginUpdate();
    void EndUpdate();

protected:
    virtual void SetUpdateState(bool Updating);
    int UpdateCount() const { return FUpdateCount; }
    // Case-insensitive, in the reader's order (AnsiCompareText).
    virtual int CompareStrings(const std::string& A, const std::string& B) const;
    [[noreturn]] void IndexError(int Index) const;

private:
    std::string JoinedText(char Delimiter, char Quote) const;
    void Split(const std::string& Value, char Delimiter, char Quote);

    int FUpdateCount = 0;
    char FNameValueSeparator = '=';
    char FDelimiter = ',';
    char FQuoteChar = '"';
};

// Strings kept as a plain list of items, a text and an object each: the base of the item
// lists of controls, which add Put, InsertObject, Delete and Clear to show each change in
// their window too.
class TItemStrings : public TStrings {
public:
    std::string Get(int Index) const override;
    int GetCount() const override { return static_cast<int>(FItems.size()); }
    TObject* GetObject(int Index) const override;
    void PutObject(int Index, TObject* AObject) override;
    void Insert(int Index, const std::string& S) override { InsertObject(Index, S, nullptr); }

protected:
    struct TItem {
        std::string S;
        TObject* Object;
    };

    void CheckIndex(int Index) const;
    // Index may be Count, for an item after the last.
    void InsertItem(int Index, const std::string& S, TObject* AObject);
    void DeleteItem(int Index);

    std::vector<TItem> FItems;
};

enum TDuplicates : uint8_t { dupIgnore, dupAccept, dupError };

class TStringList;
// Negative, 0 or positive as the item at Index1 sorts before, with or after Index2.
using TStringListSortCompare = std::function<int(TStringList* List, int Index1, int Index2)>;

class TStringList : public TStrings {
    TARN_CLASS(TStringList, TStrings)
public:
    TStringList() = default;
    ~TStringList() override;

    std::string Get(int Index) const override;
    int GetCount() const override { return static_cast<int>(FList.size()); }
    TObject* GetObject(int Index) const override;
    // Put, Insert and Move raise EStringListError "Operation not allowed on sorted list"
    // on a sorted list.
    void Put(int Index, const std::string& S) override;
    void PutObject(int Index, TObject* AObject) override;
    void Insert(int Index, const std::string& S) override;
    void InsertObject(int Index, const std::string& S, TObject* AObject) override;
    void Delete(int Index) override;
    void Clear() override;
    void Exchange(int Index1, int Index2) override;
    void Move(int CurIndex, int NewIndex) override;
    // On a sorted list the string goes to its place; an equal string already there is
    // kept alone (dupIgnore, answering its index), joined (dupAccept, before it) or
    // refused (dupError: EStringListError "String list does not allow duplicates").
    int AddObject(const std::string& S, TObject* AObject) override;
    int IndexOf(const std::string& S) const override;

    // Binary search of a sorted list: true when found; Index is where S is or would go
    // (with dupAccept the first of equal strings).
    virtual bool Find(const std::string& S, int& Index) const;
    virtual void Sort();
    void CustomSort(const TStringListSortCompare& Compare);

    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value);
    // An owning list frees the objects of the items it deletes, and all of them with itself.
    bool OwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    virtual void Changed();
    virtual void Changing();
    void SetUpdateState(bool Updating) override;
    int CompareStrings(const std::string& A, const std::string& B) const override;

private:
    struct TItem {
        std::string S;
        TObject* Object;
    };

    void CheckIndex(int Index) const;
    void CheckUnsorted() const;
    void InsertItem(int Index, const std::string& S, TObject* AObject);
    void QuickSort(int L, int R, const TStringListSortCompare& Compare);

    std::vector<TItem> FList;
    bool FSorted = false;
    TDuplicates FDuplicates = dupIgnore;
    bool FCaseSensitive = false;
    bool FOwnsObjects = false;
};
