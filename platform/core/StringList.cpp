/*
 * Implements lists of strings that each carry an object pointer, in three layers. TStrings builds
 * search, name=value lookup, delimited and line-broken text, stream and file transfer and copying
 * on the primitives Get, GetCount, Insert, Delete and Clear. Multi-step edits are wrapped in
 * BeginUpdate/EndUpdate, so a TStringList announces the whole edit once. TItemStrings keeps items
 * in a vector with bounds checks for subclasses to extend. TStringList keeps its own vector and
 * announces each edit through Changing before it and Changed after it; it can stay sorted by
 * binary search under a duplicates policy, and can own and free its items' objects.
 */
#include "platform/core/StringList.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/core/Streams.h"
#include "platform/core/SysUtils.h"

namespace {
// Written after every string by Text, the last included, so SetText reads "a\r\nb\r\n" back as two
// lines, not three.
constexpr char LineBreak[] = "\r\n";

// Counts every control character as well as the space as blank, both for quoting and for splitting
// delimited text.
bool IsBlank(char C)
{
    return static_cast<uint8_t>(C) <= ' ';
}

std::string Quoted(const std::string& S, char Quote)
{
    // Wraps S in Quote and doubles each Quote inside: with '"', ab"c becomes "ab""c".
    std::string Result(1, Quote);
    for (char C : S) {
        if (C == Quote)
            Result.push_back(Quote);
        Result.push_back(C);
    }
    Result.push_back(Quote);
    return Result;
}

// Reads the quoted string that starts at P (a doubled quote stands for one); without a
// closing quote the rest of the text. P ends after the closing quote.
std::string ExtractQuoted(const std::string& Text, size_t& P, char Quote)
{
    std::string Result;
    ++P;
    while (P < Text.size()) {
        if (Text[P] != Quote) {
            Result.push_back(Text[P++]);
            continue;
        }
        if (P + 1 < Text.size() && Text[P + 1] == Quote) {
            Result.push_back(Quote);
            P += 2;
            continue;
        }
        // A lone quote closes the string; P is left on the character after it, which Split then
        // tests for blanks and the delimiter.
        ++P;
        break;
    }
    return Result;
}

// Calls BeginUpdate on construction and EndUpdate on destruction, so an update ends even when a
// step inside it throws, and the update count stays balanced.
class TUpdateScope {
public:
    explicit TUpdateScope(TStrings& List) : FList(List) { FList.BeginUpdate(); }
    ~TUpdateScope() { FList.EndUpdate(); }
    TUpdateScope(const TUpdateScope&) = delete;
    TUpdateScope& operator=(const TUpdateScope&) = delete;

private:
    TStrings& FList;
};
}

// ---- TStrings ----

TObject* TStrings::GetObject(int) const
{
    // The base list keeps no objects: every slot reads as null and PutObject ignores writes.
    return nullptr;
}

void TStrings::Put(int Index, const std::string& S)
{
    // Reads the object before Delete removes the item holding it, then reinserts both at the same
    // index; the update scope makes the delete and the insert one announced change.
    TObject* Object = GetObject(Index);
    TUpdateScope Update(*this);
    Delete(Index);
    InsertObject(Index, S, Object);
}

void TStrings::PutObject(int, TObject*) {}

void TStrings::InsertObject(int Index, const std::string& S, TObject* AObject)
{
    // The string is inserted first, so the slot at Index exists when PutObject stores the object.
    TUpdateScope Update(*this);
    Insert(Index, S);
    PutObject(Index, AObject);
}

void TStrings::Exchange(int Index1, int Index2)
{
    TUpdateScope Update(*this);
    // Copies the first item's string and object before Put overwrites them; PutObject then sets
    // each object explicitly.
    const std::string S = Get(Index1);
    TObject* Object = GetObject(Index1);
    Put(Index1, Get(Index2));
    PutObject(Index1, GetObject(Index2));
    Put(Index2, S);
    PutObject(Index2, Object);
}

void TStrings::Move(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex)
        return;
    TUpdateScope Update(*this);
    // String and object are saved before Delete, and NewIndex then indexes the shortened list:
    // moving 0 to 2 in a, b, c gives b, c, a.
    const std::string S = Get(CurIndex);
    TObject* Object = GetObject(CurIndex);
    Delete(CurIndex);
    InsertObject(NewIndex, S, Object);
}

int TStrings::Add(const std::string& S)
{
    return AddObject(S, nullptr);
}

int TStrings::AddObject(const std::string& S, TObject* AObject)
{
    const int Index = GetCount();
    InsertObject(Index, S, AObject);
    return Index;
}

void TStrings::AddStrings(const TStrings* Strings)
{
    TUpdateScope Update(*this);
    const int N = Strings->GetCount(); // read once: the list may be added to itself
    for (int I = 0; I < N; ++I)
        AddObject(Strings->Get(I), Strings->GetObject(I));
}

int TStrings::IndexOf(const std::string& S) const
{
    // Linear search for the first string that CompareStrings calls equal, so the base version
    // ignores case.
    for (int I = 0, N = GetCount(); I < N; ++I)
        if (CompareStrings(Get(I), S) == 0)
            return I;
    return -1;
}

int TStrings::IndexOfName(const std::string& Name) const
{
    for (int I = 0, N = GetCount(); I < N; ++I) {
        const std::string S = Get(I);
        // Splits at the first separator, so a line without one never matches, and an empty Name
        // matches a line that starts with the separator.
        const size_t Sep = S.find(FNameValueSeparator);
        if (Sep != std::string::npos && CompareStrings(S.substr(0, Sep), Name) == 0)
            return I;
    }
    return -1;
}

int TStrings::IndexOfObject(const TObject* AObject) const
{
    for (int I = 0, N = GetCount(); I < N; ++I)
        if (GetObject(I) == AObject)
            return I;
    return -1;
}

std::string TStrings::Names(int Index) const
{
    // With the default '=' separator, "a=b=c" gives the name a here and the value b=c from
    // ValueFromIndex.
    const std::string S = Get(Index);
    const size_t Sep = S.find(FNameValueSeparator);
    return Sep == std::string::npos ? std::string() : S.substr(0, Sep);
}

std::string TStrings::Values(const std::string& Name) const
{
    // An absent name and a line with an empty value both give an empty string.
    const int Index = IndexOfName(Name);
    return Index < 0 ? std::string() : ValueFromIndex(Index);
}

void TStrings::SetValue(const std::string& Name, const std::string& Value)
{
    const int Index = IndexOfName(Name);
    // An empty Value deletes the first matching line and does nothing when there is none.
    if (Value.empty()) {
        if (Index >= 0)
            Delete(Index);
        return;
    }
    const std::string Line = Name + FNameValueSeparator + Value;
    // A new line is added whole, so a sorted list puts it in its place.
    if (Index < 0)
        Add(Line);
    else
        Put(Index, Line);
}

std::string TStrings::ValueFromIndex(int Index) const
{
    const std::string S = Get(Index);
    const size_t Sep = S.find(FNameValueSeparator);
    return Sep == std::string::npos ? std::string() : S.substr(Sep + 1);
}

std::string TStrings::DelimitedText() const
{
    return JoinedText(FDelimiter, FQuoteChar);
}

void TStrings::SetDelimitedText(const std::string& Value)
{
    Split(Value, FDelimiter, FQuoteChar);
}

std::string TStrings::CommaText() const
{
    return JoinedText(',', '"');
}

void TStrings::SetCommaText(const std::string& Value)
{
    Split(Value, ',', '"');
}

std::string TStrings::JoinedText(char Delimiter, char Quote) const
{
    // An empty list gives an empty string.
    const int N = GetCount();
    // A single empty string must not read back as an empty list.
    if (N == 1 && Get(0).empty())
        return std::string(2, Quote);
    std::string Result;
    for (int I = 0; I < N; ++I) {
        const std::string S = Get(I);
        bool NeedsQuotes = false;
        for (char C : S)
            if (IsBlank(C) || C == Quote || C == Delimiter) {
                NeedsQuotes = true;
                break;
            }
        if (I > 0)
            Result.push_back(Delimiter);
        Result += NeedsQuotes ? Quoted(S, Quote) : S;
    }
    return Result;
}

void TStrings::Split(const std::string& Value, char Delimiter, char Quote)
{
    // Clearing and refilling form one update, announced once on a TStringList.
    TUpdateScope Update(*this);
    Clear();
    const size_t N = Value.size();
    size_t P = 0;
    auto SkipBlanks = [&] {
        while (P < N && IsBlank(Value[P]))
            ++P;
    };
    SkipBlanks();
    // Each pass reads one quoted or bare string and then at most one delimiter. So "a,,b" gives a,
    // an empty string and b, and "a b" gives a and b, since blanks also end a bare string.
    while (P < N) {
        if (Value[P] == Quote) {
            Add(ExtractQuoted(Value, P, Quote));
        } else {
            const size_t Start = P;
            // A bare string ends at a blank, a control character or the delimiter; a quote inside
            // it is kept as an ordinary character.
            while (P < N && !IsBlank(Value[P]) && Value[P] != Delimiter)
                ++P;
            Add(Value.substr(Start, P - Start));
        }
        SkipBlanks();
        // Blanks between a string and its delimiter are skipped first, so "a , b" gives a and b.
        if (P < N && Value[P] == Delimiter) {
            // A delimiter that ends the text ends it with an empty string.
            if (P + 1 == N)
                Add(std::string());
            ++P;
            SkipBlanks();
        }
    }
}

std::string TStrings::Text() const
{
    std::string Result;
    for (int I = 0, N = GetCount(); I < N; ++I) {
        Result += Get(I);
        Result += LineBreak;
    }
    return Result;
}

void TStrings::SetText(const std::string& Value)
{
    // Lines end at CR LF, a lone CR or a lone LF. A final break adds no empty line, while LF
    // followed by CR counts as two breaks, with an empty line between them.
    TUpdateScope Update(*this);
    Clear();
    const size_t N = Value.size();
    size_t P = 0;
    while (P < N) {
        const size_t Start = P;
        while (P < N && Value[P] != '\r' && Value[P] != '\n')
            ++P;
        Add(Value.substr(Start, P - Start));
        if (P < N && Value[P] == '\r')
            ++P;
        if (P < N && Value[P] == '\n')
            ++P;
    }
}

void TStrings::LoadFromStream(TStream* Stream)
{
    // A stream positioned past its end reads as no text, since the remaining size is clamped at
    // zero.
    const int64_t Size = std::max<int64_t>(Stream->Size() - Stream->Position(), 0);
    std::string Buffer(static_cast<size_t>(Size), '\0');
    // A single transfer moves at most 2 GB.
    for (int64_t Done = 0; Done < Size;) {
        const auto Part = static_cast<int32_t>(std::min<int64_t>(Size - Done, std::numeric_limits<int32_t>::max()));
        Stream->ReadBuffer(Buffer.data() + Done, Part);
        Done += Part;
    }
    // SetText runs only after the loop, so a ReadBuffer that throws leaves the list as it was.
    SetText(Buffer);
}

void TStrings::SaveToStream(TStream* Stream) const
{
    // Every string, the last included, is followed by CR LF; an empty list writes nothing.
    const std::string Buffer = Text();
    const auto Size = static_cast<int64_t>(Buffer.size());
    for (int64_t Done = 0; Done < Size;) {
        const auto Part = static_cast<int32_t>(std::min<int64_t>(Size - Done, std::numeric_limits<int32_t>::max()));
        Stream->WriteBuffer(Buffer.data() + Done, Part);
        Done += Part;
    }
}

void TStrings::LoadFromFile(const std::string& FileName)
{
    TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&Stream);
}

void TStrings::SaveToFile(const std::string& FileName) const
{
    TFileStream Stream(FileName, fmCreate);
    SaveToStream(&Stream);
}

void TStrings::Assign(TPersistent* Source)
{
    // A source that is not a TStrings goes to the inherited Assign. Assigning a list to itself
    // returns early, since Clear would otherwise empty the source before AddStrings copies it.
    auto* Other = dynamic_cast<TStrings*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    if (Other == this)
        return;
    TUpdateScope Update(*this);
    Clear();
    // Only the separators are copied; a destination's own Sorted and Duplicates settings still
    // place each string that AddStrings adds.
    FNameValueSeparator = Other->FNameValueSeparator;
    FDelimiter = Other->FDelimiter;
    FQuoteChar = Other->FQuoteChar;
    AddStrings(Other);
}

void TStrings::BeginUpdate()
{
    // Only the outermost BeginUpdate calls SetUpdateState, and it does so before the count rises,
    // so TStringList's Changing still sees zero and fires.
    if (FUpdateCount == 0)
        SetUpdateState(true);
    ++FUpdateCount;
}

void TStrings::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored.
    if (FUpdateCount == 0)
        return;
    // The count falls before SetUpdateState(false), so the Changed it calls on a TStringList fires
    // rather than being suppressed.
    --FUpdateCount;
    if (FUpdateCount == 0)
        SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

int TStrings::CompareStrings(const std::string& A, const std::string& B) const
{
    // AnsiCompareText ignores case; TStringList switches to AnsiCompareStr when CaseSensitive is
    // set.
    return AnsiCompareText(A, B);
}

void TStrings::IndexError(int Index) const
{
    throw EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
}

// ---- TItemStrings ----

std::string TItemStrings::Get(int Index) const
{
    CheckIndex(Index);
    return FItems[static_cast<size_t>(Index)].S;
}

TObject* TItemStrings::GetObject(int Index) const
{
    CheckIndex(Index);
    return FItems[static_cast<size_t>(Index)].Object;
}

void TItemStrings::PutObject(int Index, TObject* AObject)
{
    CheckIndex(Index);
    FItems[static_cast<size_t>(Index)].Object = AObject;
}

void TItemStrings::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= GetCount())
        IndexError(Index);
}

void TItemStrings::InsertItem(int Index, const std::string& S, TObject* AObject)
{
    // Count itself is accepted here, unlike CheckIndex, so an item can go after the last.
    if (Index < 0 || Index > GetCount())
        IndexError(Index);
    FItems.insert(FItems.begin() + Index, TItem{S, AObject});
}

void TItemStrings::DeleteItem(int Index)
{
    CheckIndex(Index);
    FItems.erase(FItems.begin() + Index);
}

// ---- TStringList ----

TStringList::~TStringList()
{
    OnChange = nullptr;
    OnChanging = nullptr;
    // An owning list frees every item's object here; a list that does not own its objects frees
    // none.
    if (FOwnsObjects)
        for (TItem& Item : FList)
            FreeAndNil(Item.Object);
}

void TStringList::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= GetCount())
        IndexError(Index);
}

void TStringList::CheckUnsorted() const
{
    // Put, InsertObject and Move call this before anything else, so a sorted list rejects them
    // unchanged.
    if (FSorted)
        throw EStringListError("Operation not allowed on sorted list");
}

std::string TStringList::Get(int Index) const
{
    CheckIndex(Index);
    return FList[static_cast<size_t>(Index)].S;
}

TObject* TStringList::GetObject(int Index) const
{
    CheckIndex(Index);
    return FList[static_cast<size_t>(Index)].Object;
}

void TStringList::Put(int Index, const std::string& S)
{
    CheckUnsorted();
    CheckIndex(Index);
    // Changing fires before the string changes and Changed after it; both stay silent inside
    // BeginUpdate/EndUpdate.
    Changing();
    FList[static_cast<size_t>(Index)].S = S;
    Changed();
}

void TStringList::PutObject(int Index, TObject* AObject)
{
    // Objects may be replaced on a sorted list, since the order depends only on the strings.
    CheckIndex(Index);
    Changing();
    FList[static_cast<size_t>(Index)].Object = AObject;
    Changed();
}

void TStringList::Insert(int Index, const std::string& S)
{
    InsertObject(Index, S, nullptr);
}

void TStringList::InsertObject(int Index, const std::string& S, TObject* AObject)
{
    CheckUnsorted();
    if (Index < 0 || Index > GetCount())
        IndexError(Index);
    InsertItem(Index, S, AObject);
}

void TStringList::InsertItem(int Index, const std::string& S, TObject* AObject)
{
    // Performs no checks of its own. InsertObject validates first, and AddObject reaches here on a
    // sorted list without CheckUnsorted.
    Changing();
    FList.insert(FList.begin() + Index, TItem{S, AObject});
    Changed();
}

void TStringList::Delete(int Index)
{
    CheckIndex(Index);
    Changing();
    TObject* Object = FList[static_cast<size_t>(Index)].Object;
    FList.erase(FList.begin() + Index);
    // Freed once the item is gone, so the object's destructor sees a consistent list.
    if (FOwnsObjects)
        FreeObject(Object);
    Changed();
}

void TStringList::Clear()
{
    if (FList.empty())
        return;
    Changing();
    std::vector<TItem> Old;
    // Swapping leaves FList empty before any object is freed, so anything a freed object's
    // destructor does sees an empty list.
    Old.swap(FList);
    if (FOwnsObjects)
        for (TItem& Item : Old)
            FreeAndNil(Item.Object);
    Changed();
}

void TStringList::Exchange(int Index1, int Index2)
{
    CheckIndex(Index1);
    CheckIndex(Index2);
    Changing();
    std::swap(FList[static_cast<size_t>(Index1)], FList[static_cast<size_t>(Index2)]);
    Changed();
}

void TStringList::Move(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex)
        return;
    // Checked before anything moves: no item may be lost half-way.
    CheckUnsorted();
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    Changing();
    TItem Item = std::move(FList[static_cast<size_t>(CurIndex)]);
    FList.erase(FList.begin() + CurIndex);
    FList.insert(FList.begin() + NewIndex, std::move(Item));
    Changed();
}

int TStringList::AddObject(const std::string& S, TObject* AObject)
{
    // Unsorted lists append at Count; on a sorted list Find replaces Index with the string's
    // place.
    int Index = GetCount();
    if (FSorted && Find(S, Index)) {
        if (FDuplicates == dupIgnore)
            return Index;
        if (FDuplicates == dupError)
            throw EStringListError("String list does not allow duplicates");
    }
    // Reached on an unsorted list, for a new string, or for a duplicate under dupAccept, which
    // goes before the equal strings already there.
    InsertItem(Index, S, AObject);
    return Index;
}

int TStringList::IndexOf(const std::string& S) const
{
    if (!FSorted)
        return TStrings::IndexOf(S);
    int Index;
    return Find(S, Index) ? Index : -1;
}

bool TStringList::Find(const std::string& S, int& Index) const
{
    bool Found = false;
    // Binary search over 0..Count-1 with the CompareStrings the sort used. Finding b in a, b, b, c
    // under dupAccept keeps narrowing left after each match and ends with L at 1. Finding bb in a,
    // c ends with L at 1, between them.
    int L = 0;
    int H = GetCount() - 1;
    while (L <= H) {
        const int I = (L + H) / 2;
        const int C = CompareStrings(FList[static_cast<size_t>(I)].S, S);
        if (C < 0) {
            L = I + 1;
        } else {
            H = I - 1;
            if (C == 0) {
                Found = true;
                // Without dupAccept a match stops the search: L takes the match's index, which
                // already exceeds H.
                if (FDuplicates != dupAccept)
                    L = I;
            }
        }
    }
    Index = L;
    return Found;
}

void TStringList::Sort()
{
    CustomSort([](TStringList* List, int Index1, int Index2) {
        return List->CompareStrings(List->FList[static_cast<size_t>(Index1)].S,
                                    List->FList[static_cast<size_t>(Index2)].S);
    });
}

void TStringList::CustomSort(const TStringListSortCompare& Compare)
{
    // A sorted list is in order already.
    if (FSorted || GetCount() < 2)
        return;
    // Changing and Changed bracket the whole sort, so listeners see it as one change.
    Changing();
    QuickSort(0, GetCount() - 1, Compare);
    Changed();
}

void TStringList::QuickSort(int L, int R, const TStringListSortCompare& Compare)
{
    // Partitions around the item at P, following it as it is exchanged, since Compare
    // reads items by their current index. The scans stay inside L..R even when Compare
    // is inconsistent; the smaller part recurses, the larger one loops.
    while (L < R) {
        int I = L;
        int J = R;
        int P = L + (R - L) / 2;
        while (I <= J) {
            while (I < R && Compare(this, I, P) < 0)
                ++I;
            while (J > L && Compare(this, J, P) > 0)
                --J;
            if (I <= J) {
                if (I != J)
                    std::swap(FList[static_cast<size_t>(I)], FList[static_cast<size_t>(J)]);
                if (P == I)
                    P = J;
                else if (P == J)
                    P = I;
                ++I;
                --J;
            }
        }
        // Recursing into the smaller side keeps the recursion depth near log2 of the count.
        if (J - L < R - I) {
            QuickSort(L, J, Compare);
            L = I;
        } else {
            QuickSort(I, R, Compare);
            R = J;
        }
    }
}

void TStringList::SetSorted(bool Value)
{
    if (FSorted == Value)
        return;
    // Sort runs while FSorted is still false, since CustomSort returns at once for a sorted list;
    // turning Sorted off leaves the order as it is.
    if (Value)
        Sort();
    FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value)
{
    if (FCaseSensitive == Value)
        return;
    FCaseSensitive = Value;
    if (FSorted) {
        // FSorted is cleared briefly so that Sort re-sorts under the new comparison instead of
        // returning at once.
        FSorted = false;
        Sort();
        FSorted = true;
    }
}

void TStringList::Changed()
{
    if (UpdateCount() == 0)
        Fire(OnChange, this);
}

void TStringList::Changing()
{
    if (UpdateCount() == 0)
        Fire(OnChanging, this);
}

void TStringList::SetUpdateState(bool Updating)
{
    // Beginning an update announces Changing and ending it announces Changed, so a batch is
    // announced once, as a whole.
    if (Updating)
        Changing();
    else
        Changed();
}

int TStringList::CompareStrings(const std::string& A, const std::string& B) const
{
    // Both use the same collation, and case counts only when strings otherwise tie: with
    // CaseSensitive, "a" sorts before "A" and "A" before "b".
    return FCaseSensitive ? AnsiCompareStr(A, B) : AnsiCompareText(A, B);
}
