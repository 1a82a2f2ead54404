// Scope guards the frame's sources share: the tree's update bracket and the frame's busy
// counter, each held for one step and released also when the step fails.
#pragma once

#include "platform/core/CounterGuard.h"

// Takes any tree with BeginUpdate and EndUpdate, so that this header needs no tree's header.
template <class TTree>
class TUpdateBracket {
public:
    explicit TUpdateBracket(TTree* Tree) : FTree(Tree) { FTree->BeginUpdate(); }
    ~TUpdateBracket() { FTree->EndUpdate(); }
    TUpdateBracket(const TUpdateBracket&) = delete;
    TUpdateBracket& operator=(const TUpdateBracket&) = delete;

private:
    TTree* FTree;
};

// The frame's busy counter.
using TBusy = TCounterGuard;
