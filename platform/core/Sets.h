// TSet<E>: a set over an enumeration with up to 64 values, the toolkit's `set of`.
#pragma once

#include <cstdint>
#include <initializer_list>

template <class E>
class TSet {
public:
    constexpr TSet() = default;
    // Repeated values are harmless: each only sets its bit again.
    constexpr TSet(std::initializer_list<E> Values)
    {
        for (E V : Values)
            FBits |= Bit(V);
    }
    // Takes any bits as they are, including ones no enumerator names.
    static constexpr TSet FromBits(uint64_t Bits)
    {
        TSet S;
        S.FBits = Bits;
        return S;
    }

    constexpr uint64_t Bits() const { return FBits; }
    constexpr bool Contains(E V) const { return (FBits & Bit(V)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }
    // An empty Other is contained in every set, yet shares nothing with it, so ContainsAny answers
    // false for it.
    constexpr bool ContainsAll(TSet Other) const { return (FBits & Other.FBits) == Other.FBits; }
    constexpr bool ContainsAny(TSet Other) const { return (FBits & Other.FBits) != 0; }

    // Include and Exclude return the set so calls can chain.
    constexpr TSet& Include(E V)
    {
        FBits |= Bit(V);
        return *this;
    }
    constexpr TSet& Exclude(E V)
    {
        FBits &= ~Bit(V);
        return *this;
    }
    constexpr TSet& Include(TSet Other)
    {
        FBits |= Other.FBits;
        return *this;
    }
    constexpr TSet& Exclude(TSet Other)
    {
        FBits &= ~Other.FBits;
        return *this;
    }

    // + is union, - difference and * intersection, each on the bit masks.
    friend constexpr TSet operator+(TSet A, TSet B) { return FromBits(A.FBits | B.FBits); }
    friend constexpr TSet operator-(TSet A, TSet B) { return FromBits(A.FBits & ~B.FBits); }
    friend constexpr TSet operator*(TSet A, TSet B) { return FromBits(A.FBits & B.FBits); }
    friend constexpr bool operator==(TSet A, TSet B) = default;

private:
    // V's value must lie in 0..63; a shift by 64 or more is undefined for a 64-bit value.
    static constexpr uint64_t Bit(E V) { return uint64_t(1) << static_cast<unsigned>(V); }
    uint64_t FBits = 0;
};
