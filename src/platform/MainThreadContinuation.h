#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include <type_traits>
#include <utility>

namespace quenmar {

// Qt hands a future's result to a continuation's context object through a
// guard that is null once that object is gone, and a debug build stops the
// process there. Continuations of objects that may be deleted while their
// task runs therefore post to one main-thread object that lives as long as
// the process, even past the application object (work still on its way at
// the end), and the work runs only while the object still exists:
//
//     future.then(mainThreadContext(), whileAlive(this, [this](int value) { … }));
//
// When the object is gone the continuation yields a default value (a
// cancelled future where the work answers a future), so a chain behind it
// finishes instead of waiting for ever.
QObject* mainThreadContext();

namespace detail {

template <class Method>
struct CallShape;
template <class Class, class Result, class... Arguments>
struct CallShape<Result (Class::*)(Arguments...) const> {
    using result = Result;
    template <class Guard, class Function>
    static auto wrap(Guard guard, Function function)
    {
        return [guard, function = std::move(function)](Arguments... arguments) mutable -> Result {
            if (!guard) {
                if constexpr (std::is_void_v<Result>)
                    return;
                else
                    return Result{};
            }
            return function(std::forward<Arguments>(arguments)...);
        };
    }
};
template <class Class, class Result, class... Arguments>
struct CallShape<Result (Class::*)(Arguments...)> : CallShape<Result (Class::*)(Arguments...) const> {};

}  // namespace detail

// `function` (a lambda, not generic) made into one that runs only while
// `guard` lives; it takes the same arguments, so Qt still sees their types.
template <class Function>
auto whileAlive(const QObject* guard, Function function)
{
    return detail::CallShape<decltype(&Function::operator())>::wrap(QPointer<const QObject>(guard),
                                                                     std::move(function));
}

}  // namespace quenmar
