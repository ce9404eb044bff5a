#pragma once
// A method pointer that may be unset: calling an unset event does nothing.
// Events with var parameters take references; an event whose handler answers a value
// gives the default value when unset.
#include <functional>
#include <utility>

namespace rtl {

template <typename... Args> class TEvent {
public:
    using Handler = std::function<void(Args...)>;

    TEvent() = default;
    TEvent(Handler h) : handler_(std::move(h)) {} // NOLINT: implicit on purpose, like an assignment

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
