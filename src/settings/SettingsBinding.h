#pragma once

#include <cmath>
#include <functional>

namespace quenmar {

// A control's two-way link to one setting: `get` reads the store at that
// moment, `set` writes it at once. Controls keep no copy of the value.
template <class T>
struct SettingsBinding {
    std::function<T()> get;
    std::function<void(T)> set;
};

// A real-number face over an integer setting, for a slider: a write stores
// the integer part, dropping the fraction toward zero.
inline SettingsBinding<double> settingsDoubleBinding(SettingsBinding<int> binding)
{
    return {[get = binding.get] { return static_cast<double>(get()); },
            [set = binding.set](double value) { set(static_cast<int>(std::trunc(value))); }};
}

}  // namespace quenmar
