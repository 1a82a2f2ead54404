// The three senders a control's skin-command table runs over: its own skin manager (the
// default one, which the control follows), another manager, and none. Neither manager
// holds a section, so the control stays on its plain path throughout.
#pragma once

#include <cstdint>
#include <vector>

#include "Components/skins/engine/kSkinManager.h"

struct TSkinCommandSender {
    const char* Name;
    bool Own;
    intptr_t Param;
};

class TSkinCommandSenders {
public:
    // Made before the controls, so that the first manager is the default one they follow.
    TSkinCommandSenders() : FOwn(New<TkSkinManager>(nullptr)), FOther(New<TkSkinManager>(nullptr)) {}
    ~TSkinCommandSenders()
    {
        FOther->Free();
        FOwn->Free();
    }
    TSkinCommandSenders(const TSkinCommandSenders&) = delete;
    TSkinCommandSenders& operator=(const TSkinCommandSenders&) = delete;

    std::vector<TSkinCommandSender> All() const
    {
        return {{"own manager", true, reinterpret_cast<intptr_t>(FOwn)},
                {"another manager", false, reinterpret_cast<intptr_t>(FOther)},
                {"nil", false, 0}};
    }

private:
    TkSkinManager* FOwn;
    TkSkinManager* FOther;
};
