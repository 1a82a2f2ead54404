// Events: a public std::function member named On..., fired through Fire(), which does
// nothing while the event is unassigned, or through FireQuery() when its handler answers
// whether something may happen. TryFire() serves an event whose handler replaces a default
// behaviour; FireOr() and FireOrElse() an event whose handler returns the answer.
//
// The handler of an event that reports what happened (a click, a key, a choice, a change, a
// close) may free the object that fires it, or its form: the object watches its life across
// the call (TComponent::LifeWatch, TLifeFlag) and touches nothing of itself once it is gone.
// So may a drawing event's handler (OnPaint, OnDrawItem, the data tree's row, cell and
// header paint events): callers write paints that find their data gone and close the
// window. The platform's paint and print paths end the paint on the saved window once the
// object is gone, a canvas lent with its owner (TCanvasOnDC(Canvas, DC, Owner)) is let go
// only while the owner lives, an object that runs a drawing handler in its own work (a
// skinned form's window image, a caption, a tree's rows) stops after it in the same way,
// and a paint or print into a picture walks the children from a watched copy. So, too, a
// graphic child's OnPaint run inside the paint of its skinned container (a form, a panel, a
// group box, a frame, a tool or cool bar, a tab or page control and its pages, a scroll
// box): the children are walked from a watched copy and the container's paint ends once it
// is gone. A skinned form's OnPaint runs as well when a skinned child (or a subclassed
// window) asks the form for the background it shows and the form's window image is stale:
// a handler that frees the form, or the asking child, ends the child's paint there; so does
// one that frees only the form's skin provider, whose going frees the children's skin state.
// Not so the data string tree's OnPaintText: it must not free the tree, since it is asked
// while measuring too (see DoPaintText).
// An event that asks (a query, a measuring event, a request for text or data) is answered
// in the middle of the object's own work; its handler must not free the object.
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

// Fires the event when a handler is set and tells whether one was, so that the caller
// does its default work only when nobody took the event over.
template <class Event, class... Args>
bool TryFire(const Event& Handler, Args&&... args)
{
    if (!Handler)
        return false;
    Handler(std::forward<Args>(args)...);
    return true;
}

// Fires an event whose handler returns the answer; Default answers while none is set.
template <class Event, class T, class... Args>
auto FireOr(const Event& Handler, T&& Default, Args&&... args) -> decltype(Handler(std::forward<Args>(args)...))
{
    if (!Handler)
        return std::forward<T>(Default);
    return Handler(std::forward<Args>(args)...);
}

// As FireOr, for a default that costs something or has effects: MakeDefault() runs only
// while no handler is set.
template <class Event, class MakeDefault, class... Args>
auto FireOrElse(const Event& Handler, MakeDefault&& Otherwise, Args&&... args)
    -> decltype(Handler(std::forward<Args>(args)...))
{
    if (!Handler)
        return std::forward<MakeDefault>(Otherwise)();
    return Handler(std::forward<Args>(args)...);
}
