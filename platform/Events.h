// Events: a public std::function member named On..., fired through Fire(), which does
// nothing while the event is unassigned.
#pragma once

#include <functional>
#include <utility>

class TObject;

using TNotifyEvent = std::function<void(TObject* Sender)>;

template <class Event, class... Args>
void Fire(const Event& Handler, Args&&... args)
{
    if (Handler)
        Handler(std::forward<Args>(args)...);
}
