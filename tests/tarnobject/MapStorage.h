// A settings store for tests: every value kept as text in a map under its path, truth
// values as "True" and "False".
#pragma once

#include <map>
#include <string>

#include "tarnobject/core/UxAppStorage.h"

// Keeps each value only in its Values map, under the full path, so a test can set up or inspect
// the stored text directly.
class TMapStorage : public TAppStorage {
    TARN_CLASS(TMapStorage, TAppStorage)
public:
    TMapStorage() : TAppStorage(nullptr) {}
    std::map<std::string, std::string> Values;

protected:
    bool DoValueStored(const std::string& Path) override { return Values.count(Path) != 0; }
    void DoDeleteValue(const std::string& Path) override { Values.erase(Path); }
    int32_t DoReadInteger(const std::string& Path, int32_t Default) override
    {
        // std::stoi throws std::invalid_argument if the stored text does not start with a number,
        // such as a value written as the string "abc"; a missing path gives Default.
        return Values.count(Path) ? std::stoi(Values[Path]) : Default;
    }
    void DoWriteInteger(const std::string& Path, int32_t Value) override { Values[Path] = std::to_string(Value); }
    std::string DoReadString(const std::string& Path, const std::string& Default) override
    {
        return Values.count(Path) ? Values[Path] : Default;
    }
    void DoWriteString(const std::string& Path, const std::string& Value) override { Values[Path] = Value; }
    bool DoReadBoolean(const std::string& Path, bool Default) override
    {
        // Only the exact text "True" reads as true, so "true" or "1" read as false.
        return Values.count(Path) ? Values[Path] == "True" : Default;
    }
    void DoWriteBoolean(const std::string& Path, bool Value) override { Values[Path] = Value ? "True" : "False"; }
};
