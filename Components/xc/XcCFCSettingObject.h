// The face controller's settings: a colour object, the transparency and visual-style
// switches, and the pool of named settings objects one controller holds.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Components/xc/core/XcObject.h"
#include "platform/core/Colors.h"
#include "platform/core/Component.h"

class TStream;
class TStringList;

class TXcColorObject : public TXcObject {
    TARN_CLASS(TXcColorObject, TXcObject)
public:
    void Assign(TPersistent* Source) override;
    // The colour's name ("clBtnFace", "$00123456").
    std::string GetSummaryText() const override;

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);

private:
    TColor FColor = clBtnFace;
};

class TXcCtlSettings : public TXcObject {
    TARN_CLASS(TXcCtlSettings, TXcObject)
public:
    void Assign(TPersistent* Source) override;
    // "Transp.: False, CtlXP: True".
    std::string GetSummaryText() const override;

    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    bool CtlXP() const { return FCtlXP; }
    void SetCtlXP(bool Value);

private:
    bool FTransparent = false;
    bool FCtlXP = true;
};

// The eight classes a pool can hold, by name; nil for any other name.
TClass FindSettingClass(const std::string& Name);
// A new object of one of the eight classes exactly (not a descendant); nil otherwise.
TObject* CreateSettingObject(TClass Class);
// Registers the eight classes by name, in the order of the pool's table, so that a text
// can name them (the library's start-up does it).
void RegisterSettingClasses();

// Each line of Items is a name and the settings object of that name, owned here.
class TXcCFCSettingObjects : public TComponent {
    TARN_CLASS(TXcCFCSettingObjects, TComponent)
public:
    explicit TXcCFCSettingObjects(TComponent* AOwner);
    ~TXcCFCSettingObjects() override;

    // Copies every line of another pool with a new object of the same class.
    void Assign(TPersistent* Source) override;

    TStringList* Items() const { return FItems.get(); }
    // Appends Object under Name (blank: the class name with the first free number);
    // -1 for nil.
    int AddSetting(TObject* Object, const std::string& Name);
    // Frees the object and deletes its line; -1 when it is not here.
    int RemoveSetting(TObject* Object);
    void ClearSettings();
    std::string UniqueSettingName(const std::string& ClassName) const;
    TObject* FindSettingObject(const std::string& Name) const;

    // The form-stream property "Settings": per line a record of class name, line name and
    // the object's stored properties. Reading adds the lines; a record of a class the
    // pool cannot hold is skipped.
    void WriteSettings(TStream* Stream) const;
    void ReadSettings(TStream* Stream);

    // Told the name of a line about to be removed, so that references to it can go.
    std::function<void(const std::string& Name)> OnSettingRemoving;

private:
    std::unique_ptr<TStringList, TObjectDeleter> FItems;
};
