// Tells a caller whether an object it called into still lives once the call returns: a menu
// item's click or an event handler may free the object whose method made the call. The
// object holds a TLifeFlag; the caller takes a watch before the call and asks it after:
//
//   const TLifeFlag::TWatch Alive = FLife.Watch();
//   Item->Click();              // may free this
//   if (Alive()) EndDrop();     // this is touched only while it lives
#pragma once

#include <memory>
#include <utility>

class TLifeFlag {
public:
    class TWatch {
    public:
        bool operator()() const { return *FAlive; }

    private:
        friend class TLifeFlag;
        explicit TWatch(std::shared_ptr<const bool> Alive) : FAlive(std::move(Alive)) {}
        std::shared_ptr<const bool> FAlive;
    };

    TLifeFlag() = default;
    ~TLifeFlag() { *FAlive = false; }
    TLifeFlag(const TLifeFlag&) = delete;
    TLifeFlag& operator=(const TLifeFlag&) = delete;

    TWatch Watch() const { return TWatch(FAlive); }

private:
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// Gives a member another value for a scope in which its object may be freed, and puts the
// old value back at the end only while the object lives:
//
//   const TRestoreWhileAlive Releasing(FReleasing, true, LifeWatch());
//   inherited::Dispatch(Message);   // may free this
template <class T>
class TRestoreWhileAlive {
public:
    TRestoreWhileAlive(T& Value, T During, TLifeFlag::TWatch Alive)
        : FValue(Value), FOld(Value), FAlive(std::move(Alive))
    {
        FValue = During;
    }
    ~TRestoreWhileAlive()
    {
        if (FAlive())
            FValue = FOld;
    }
    TRestoreWhileAlive(const TRestoreWhileAlive&) = delete;
    TRestoreWhileAlive& operator=(const TRestoreWhileAlive&) = delete;

private:
    T& FValue;
    T FOld;
    TLifeFlag::TWatch FAlive;
};

// Undoes a step at the end of a scope in which its object may be freed, however the scope
// ends, only while the object lives:
//
//   Canvas->Lock();
//   const TUndoWhileAlive Locked(LifeWatch(), [Canvas] { Canvas->Unlock(); });
//   PaintRows();   // may free this, the canvas with it
template <class TUndo>
class TUndoWhileAlive {
public:
    TUndoWhileAlive(TLifeFlag::TWatch Alive, TUndo Undo) : FAlive(std::move(Alive)), FUndo(std::move(Undo)) {}
    ~TUndoWhileAlive()
    {
        if (FAlive())
            FUndo();
    }
    TUndoWhileAlive(const TUndoWhileAlive&) = delete;
    TUndoWhileAlive& operator=(const TUndoWhileAlive&) = delete;

private:
    TLifeFlag::TWatch FAlive;
    TUndo FUndo;
};
