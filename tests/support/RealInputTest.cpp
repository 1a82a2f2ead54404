// The steps that give real input: input the system refuses fails the test that gave it, and
// what the system took as pressed is let go again, so no later step meets a key held down.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/RealInput.h"

namespace {

// Takes of each batch handed over as many inputs as its script says (all once the script
// ends), and keeps every batch; nothing reaches the system.
class TScriptedQueue : public TInputQueue {
public:
    explicit TScriptedQueue(std::vector<UINT> Takes) : FTakes(std::move(Takes)) { SetInputQueue(this); }
    ~TScriptedQueue() override { SetInputQueue(nullptr); }
    UINT Take(std::vector<INPUT>& Inputs) override
    {
        const size_t Batch = Batches.size();
        Batches.push_back(Inputs);
        const auto All = static_cast<UINT>(Inputs.size());
        if (Batch >= FTakes.size() || FTakes[Batch] >= All)
            return All;
        SetLastError(ERROR_ACCESS_DENIED);
        return FTakes[Batch];
    }
    std::vector<std::vector<INPUT>> Batches;

private:
    std::vector<UINT> FTakes;
};

std::string Named(const INPUT& In)
{
    if (In.type == INPUT_KEYBOARD)
        return "key " + std::to_string(In.ki.wVk) + (In.ki.dwFlags & KEYEVENTF_KEYUP ? " up" : " down");
    return "mouse " + std::to_string(In.mi.dwFlags);
}

std::vector<std::string> Named(const std::vector<INPUT>& Batch)
{
    std::vector<std::string> Names;
    for (const INPUT& In : Batch)
        Names.push_back(Named(In));
    return Names;
}

}  // namespace

TEST(RealInput, InputTheSystemRefusesFailsTheTestAndWhatItTookIsLetGo)
{
    // The pointer already rests where the click goes: the move is taken at once.
    const auto ClickWhereThePointerIs = [] {
        POINT At{};
        GetCursorPos(&At);
        ClickAt(GetDesktopWindow(), At);
    };
    const struct {
        const char* Name;
        std::function<void()> Step;
        std::vector<UINT> Takes;
        const char* Told;
        std::vector<std::string> LetGo;
    } Cases[] = {
        {"a key with a modifier, none taken", [] { PressKey(VK_F5, {VK_SHIFT}); }, {0}, "took 0 of 4", {}},
        {"a key with a modifier, taken in part",
         [] { PressKey(VK_F5, {VK_SHIFT}); },
         {2},
         "took 2 of 4",
         {"key 116 up", "key 16 up"}},
        {"a click whose release is refused", ClickWhereThePointerIs, {1, 1}, "took 1 of 2", {"mouse 4"}},
        {"a wheel notch with Ctrl, taken up to the notch",
         [] {
             POINT At{};
             GetCursorPos(&At);
             WheelAt(GetDesktopWindow(), At, 1, {VK_CONTROL});
         },
         {1, 2},
         "took 2 of 3",
         {"key 17 up"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TScriptedQueue Queue(C.Takes);
        EXPECT_NONFATAL_FAILURE(C.Step(), C.Told);
        const size_t Given = C.Takes.size();
        ASSERT_GE(Queue.Batches.size(), Given);
        const std::vector<std::string> After =
            Queue.Batches.size() > Given ? Named(Queue.Batches[Given]) : std::vector<std::string>{};
        EXPECT_EQ(After, C.LetGo);
        EXPECT_EQ(Queue.Batches.size(), Given + (C.LetGo.empty() ? 0 : 1));
    }
}
