#pragma once
// A method pointer that may be unset: calling an unset event does nothing.
// Events with var parameters take references; an event whose handler answers a value
// gives the default value when unset.
#include <functional>
#include <type_traits>
#include <utility>

namespace rtl {

template <typename... Args> class TEvent {
public:
    using Handler = std::function<void(Args...)>;

    TEvent() = default;
    // Implicit on purpose: `ev = [](...) {...};` reads like assigning a handler.
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, TEvent> &&
                                                      std::is_invocable_v<F&, Args...>>>
    TEvent(F&& f) : handler_(std::forward<F>(f)) {} // NOLINT

    // Binds a member function of obj (code plus object).
    template <typename T, typename R, typename... P> void Bind(T* obj, R (T::*method)(P...)) {
        object_ = obj;
        handler_ = [obj, method](Args... a) { (obj->*method)(std::forward<Args>(a)...); };
    }
    void Set(Handler h, const void* object = nullptr) {
        handler_ = std::move(h);
        object_ = object;
    }
    void Clear() {
        handler_ = nullptr;
        object_ = nullptr;
    }
    bool Assigned() const noexcept { return static_cast<bool>(handler_); }
    explicit operator bool() const noexcept { return Assigned(); }
    // The object the handler was bound to (nullptr for a free handler).
    const void* Object() const noexcept { return object_; }

    void operator()(Args... a) const {
        if (handler_) handler_(std::forward<Args>(a)...);
    }

private:
    Handler handler_;
    const void* object_ = nullptr;
};

} // namespace rtl
