// Events: a public std::function member named On..., fired through Fire(), which does
// nothing while the event is unassigned, or through FireQuery() when its handler answers
// whether something may happen.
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

// Fires a query event, whose handler may clear the bool handed to it last; true when no
// handler is set or the handler left the answer true.
template <class Event, class... Args>
bool FireQuery(const Event& Handler, Args&&... args)
{
    bool Allowed = true;
    if (Handler)
        Handler(std::forward<Args>(args)..., Allowed);
    return Allowed;
}
