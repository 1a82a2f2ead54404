// Scope guards the frame's sources share: the tree's update bracket and the frame's busy
// counter, each held for one step and released also when the step fails.
#pragma once

#include "Components/DataTreeview/BaseDataTree.h"
#include "platform/CounterGuard.h"

class TUpdateBracket {
public:
    explicit TUpdateBracket(TBaseDataTree* Tree) : FTree(Tree) { FTree->BeginUpdate(); }
    ~TUpdateBracket() { FTree->EndUpdate(); }
    TUpdateBracket(const TUpdateBracket&) = delete;
    TUpdateBracket& operator=(const TUpdateBracket&) = delete;

private:
    TBaseDataTree* FTree;
};

// The frame's busy counter.
using TBusy = TCounterGuard;
