/*
 * Tests how a face controller picks, for a control, the state object that matches the flags the
 * control reports through its state interfaces. It also tests how the controller answers typed
 * lookups (bevel, caption, switches, colour) from that state's settings, or else from the control
 * itself. The fixture builds states by kind name, lists pool setting names on each and then
 * resolves those names to objects. Further cases cover the lines dropped when a pool setting is
 * removed or missing at load time, deep assignment, streaming of the pool and the client list.
 */
#include "Components/xc/XcFaceController.h"

#include <gtest/gtest.h>

#include "Components/xc/XcBackground.h"
#include "Components/xc/XcBevel.h"
#include "Components/xc/XcCustomScrollBox.h"
#include "Components/xc/XcFXCaption.h"
#include "platform/Graphics.h"
#include "platform/core/StringList.h"

namespace {

// A control as the controller sees it: the flags its state interfaces answer.
class TFakeFaceClient : public TComponent,
                        public TXcUncountedInterfaces,
                        public IXcFaceClient,
                        public IXcEditState,
                        public IXcPressedState {
public:
    // The fake client has no owner; the fixture holds it as a member and it lives as long as the
    // test.
    TFakeFaceClient() : TComponent(nullptr) {}
    int32_t QueryInterface(const TGUID& IID, void** Obj) override
    {
        // Only these three interfaces are answered, so the controller can read the face, edit and
        // pressed flags from one object.
        return QueryInterfaces<IXcFaceClient, IXcEditState, IXcPressedState>(this, IID, Obj);
    }

    bool GetFocusedState() override { return Focused; }
    bool GetHotState() override { return Hot; }
    bool GetTransparentState() override { return Transparent; }
    // Theme and Ctl3D are always true and the colour is always clYellow, so a yellow answer proves
    // that the controller fell back to the control.
    bool GetThemeState() override { return true; }
    bool GetCtlXPState() override { return CtlXP; }
    bool GetCtl3DState() override { return true; }
    bool GetEnabledState() override { return Enabled; }
    TColor GetColorState() override { return clYellow; }
    bool GetModifiedState() override { return false; }
    bool GetReadOnlyState() override { return ReadOnly; }
    bool GetErrorState() override { return Error; }
    bool GetPressedState() override { return false; }

    // The defaults describe an enabled, unfocused, non-hot control with CtlXP set; tests flip
    // single fields to select a state.
    bool Focused = false, Hot = false, Transparent = false, CtlXP = true, Enabled = true;
    bool ReadOnly = false, Error = false;
};

// A component that answers no state interface.
class TMuteClient : public TComponent, public TXcUncountedInterfaces {
public:
    TMuteClient() : TComponent(nullptr) {}
    // QueryInterfaces with no types answers no interface, so every state query on this component
    // must take the controller's fallback path.
    int32_t QueryInterface(const TGUID& IID, void** Obj) override { return QueryInterfaces<>(this, IID, Obj); }
};

// A controller read from a form: loading until Loaded runs.
class TLoadedController : public TXcFaceController {
public:
    using TXcFaceController::TXcFaceController;
    // BeginLoading is not public, so this wrapper lets a test put the controller into the loading
    // phase that Loaded ends.
    void StartLoading() { BeginLoading(); }
};

class XcFaceControllerTest : public ::testing::Test {
protected:
    // The state gets its kind from the name and one settings line per pool name. ResolveSettings
    // then links those lines to pool objects, so the pool settings must be added before the state.
    TXcCFCStateObject* AddState(const char* Name, std::initializer_list<const char*> Settings)
    {
        TXcCFCStateObject* State = Controller.States()->AddState();
        State->SetKind(StateKeyOf(Name));
        for (const char* Setting : Settings)
            State->Settings()->Add(Setting);
        State->ResolveSettings();
        return State;
    }

    TLoadedController Controller{nullptr};
    TFakeFaceClient Client;
};

// Disabled wins over focus and hot, Error comes next and ReadOnly after it. When two states share
// a kind, the first one added is returned. With no flag set and no Normal state, the result is
// null.
TEST_F(XcFaceControllerTest, TheStateOfTheControlPicksTheFirstStateObjectOfIt)
{
    TXcCFCStateObject* Disabled = AddState("Disabled", {});
    TXcCFCStateObject* Error = AddState("Error", {});
    TXcCFCStateObject* ReadOnly = AddState("ReadOnly", {});
    AddState("ReadOnly", {});

    Client.Enabled = false;
    Client.Focused = Client.Hot = true;
    EXPECT_EQ(Controller.GetStateObject(&Client), Disabled);
    Client.Enabled = true;
    Client.Error = true;
    EXPECT_EQ(Controller.GetStateObject(&Client), Error);
    Client.Error = Client.Focused = false;
    Client.ReadOnly = true;
    EXPECT_EQ(Controller.GetStateObject(&Client), ReadOnly);
    Client.ReadOnly = false;
    EXPECT_EQ(Controller.GetStateObject(&Client), nullptr);
}

// Before Hot is set, no state matches: object lookups return null, while Transparent, CtlXP and
// colour come from the client (false, true, yellow). Once Hot is set, each configured setting is
// found by its type. Fill and back effect were never added and stay null, and theme and Ctl3D
// still come from the client.
TEST_F(XcFaceControllerTest, TypedAnswersComeFromTheStateOrFromTheControl)
{
    auto* Bevel = New<TXcScrollBoxBevel>();
    auto* Caption = New<TXcFxCaption>();
    auto* Switches = New<TXcCtlSettings>();
    Switches->SetTransparent(true);
    Switches->SetCtlXP(false);
    auto* Color = New<TXcColorObject>();
    Color->SetColor(clNavy);
    Controller.Pool()->AddSetting(Bevel, "Frame");
    Controller.Pool()->AddSetting(Caption, "Caption");
    Controller.Pool()->AddSetting(Switches, "Switches");
    Controller.Pool()->AddSetting(Color, "Color");
    AddState("Hot", {"Frame", "Caption", "Switches", "Color"});

    EXPECT_EQ(Controller.GetBevel(&Client), nullptr);
    EXPECT_EQ(Controller.GetFont(&Client), nullptr);
    EXPECT_FALSE(Controller.GetTransparent(&Client));
    EXPECT_TRUE(Controller.GetCtlXP(&Client));
    EXPECT_EQ(Controller.GetColor(&Client), clYellow);

    Client.Hot = true;
    EXPECT_EQ(Controller.GetBevel(&Client), Bevel);
    EXPECT_EQ(Controller.GetCaption3D(&Client), Caption);
    EXPECT_EQ(Controller.GetFill(&Client), nullptr);
    EXPECT_EQ(Controller.GetBackFX(&Client), nullptr);
    EXPECT_TRUE(Controller.GetTransparent(&Client));
    EXPECT_FALSE(Controller.GetCtlXP(&Client));
    EXPECT_EQ(Controller.GetColor(&Client), clNavy);
    EXPECT_TRUE(Controller.GetThemeState(&Client));
    EXPECT_TRUE(Controller.GetCtl3D(&Client));
}

// A component without the interfaces, or a null control, falls to the Normal state. With that
// state's lines cleared, every flag answers false and the colour falls back to clBackground,
// because there is no client colour to read.
TEST_F(XcFaceControllerTest, AControlWithoutTheInterfacesIsNormalAndAnswersFalse)
{
    Controller.Pool()->AddSetting(New<TXcBevel>(), "Frame");
    TXcCFCStateObject* Normal = AddState("Normal", {"Frame"});
    TMuteClient Mute;
    EXPECT_EQ(Controller.GetStateObject(&Mute), Normal);
    EXPECT_EQ(Controller.GetStateObject(nullptr), Normal);
    Normal->Settings()->Clear();
    EXPECT_FALSE(Controller.GetTransparent(&Mute));
    EXPECT_FALSE(Controller.GetCtlXP(&Mute));
    EXPECT_FALSE(Controller.GetThemeState(&Mute));
    EXPECT_FALSE(Controller.GetCtl3D(&Mute));
    EXPECT_EQ(Controller.GetColor(&Mute), clBackground);
}

// RemoveSetting deletes every state line that names the removed object. Hot keeps only Color,
// Normal ends empty, and no state yields a bevel any more.
TEST_F(XcFaceControllerTest, RemovingAPoolSettingClearsTheLinesNamingIt)
{
    auto* Bevel = New<TXcBevel>();
    Controller.Pool()->AddSetting(Bevel, "Frame");
    Controller.Pool()->AddSetting(New<TXcColorObject>(), "Color");
    TXcCFCStateObject* Hot = AddState("Hot", {"Frame", "Color"});
    TXcCFCStateObject* Normal = AddState("Normal", {"Frame"});
    Controller.Pool()->RemoveSetting(Bevel);
    ASSERT_EQ(Hot->Settings()->Count(), 1);
    EXPECT_EQ(Hot->Settings()->Strings(0), "Color");
    EXPECT_EQ(Normal->Settings()->Count(), 0);
    EXPECT_EQ(Controller.GetBevel(&Client), nullptr);
}

// Lines added during loading are not resolved here. Loaded drops the line naming a setting the
// pool lacks and keeps Color, whose fresh object answers clBtnFace for the client's Normal state.
TEST_F(XcFaceControllerTest, LoadedDropsLinesNamingMissingSettings)
{
    Controller.StartLoading();
    Controller.Pool()->AddSetting(New<TXcColorObject>(), "Color");
    TXcCFCStateObject* Normal = Controller.States()->AddState();
    Normal->SetKind(StateKeyOf("Normal"));
    Normal->Settings()->Add("Missing");
    Normal->Settings()->Add("Color");
    Controller.Loaded();
    ASSERT_EQ(Normal->Settings()->Count(), 1);
    EXPECT_EQ(Controller.GetColor(&Client), clBtnFace);
}

// Assign clones the pool: the copied state's line points at a new object, the one the copy's pool
// finds under the same name. That object still answers teal, and the copied pool is owned by the
// copy.
TEST_F(XcFaceControllerTest, AssignCopiesPoolAndStatesIntoItsOwnObjects)
{
    auto* Color = New<TXcColorObject>();
    Color->SetColor(clTeal);
    Controller.Pool()->AddSetting(Color, "Color");
    AddState("Normal", {"Color"});

    TXcFaceController Copy(nullptr);
    Copy.Assign(&Controller);
    ASSERT_EQ(Copy.States()->Count(), 1);
    TObject* Setting = Copy.States()->State(0)->Settings()->Objects(0);
    EXPECT_NE(Setting, Color);
    EXPECT_EQ(Setting, Copy.Pool()->FindSettingObject("Color"));
    EXPECT_EQ(Copy.GetColor(&Client), clTeal);
    EXPECT_EQ(Copy.Pool()->Owner(), &Copy);
}

// StoresSettings is false for an empty pool. A setting added with an empty name comes back from
// the write/read round trip as "TXcCtlSettings0", its class name plus index.
TEST_F(XcFaceControllerTest, SettingsAreStoredOnlyWhenThePoolHasLinesAndRoundTrip)
{
    EXPECT_FALSE(Controller.StoresSettings());
    Controller.Pool()->AddSetting(New<TXcCtlSettings>(), "");
    EXPECT_TRUE(Controller.StoresSettings());
    TMemoryStream Stream;
    Controller.WriteSettings(&Stream);
    Stream.SetPosition(0);
    TXcFaceController Read(nullptr);
    Read.ReadSettings(&Stream);
    ASSERT_EQ(Read.Pool()->Items()->Count(), 1);
    EXPECT_EQ(Read.Pool()->Items()->Strings(0), "TXcCtlSettings0");
}

// A second RemoveClient of the same client changes nothing; the list keeps only B.
TEST_F(XcFaceControllerTest, ClientsAreListedOnceAddedAndGoneWhenRemoved)
{
    TMuteClient A, B;
    Controller.AddClient(&A);
    Controller.AddClient(&B);
    Controller.RemoveClient(&A);
    Controller.RemoveClient(&A);
    ASSERT_EQ(Controller.Clients().size(), 1u);
    EXPECT_EQ(Controller.Clients()[0], &B);
}

}  // namespace
