// A drag list that tells when it is freed, for tests of who frees a drag's objects.
#pragma once

#include "tarnobject/TarnHooks.h"

class TWatchedList : public TSDdragCollection {
    TARN_CLASS(TWatchedList, TSDdragCollection)
public:
    using TSDdragCollection::TSDdragCollection;
    ~TWatchedList() override
    {
        if (Freed)
            *Freed = true;
    }
    bool* Freed = nullptr;
};
