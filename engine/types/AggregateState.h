// The state of a SQLite aggregate function, kept in sqlite3_aggregate_context().
#pragma once

#include <sqlite3.h>

#include <cstring>
#include <type_traits>

namespace quillmere::engine::types {

// SQLite's aggregate memory is only 8-byte aligned, while __int128 and long double
// want 16: the state is copied in and out of it rather than used in place. Zero
// bytes are the empty state (SQLite zeroes the memory on first use).
template <class T>
class AggregateState {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    AggregateState(sqlite3_context* ctx, bool create)
        : p_(sqlite3_aggregate_context(ctx, create ? static_cast<int>(sizeof(T)) : 0)) {
        if (p_) std::memcpy(&v_, p_, sizeof v_);
    }
    ~AggregateState() {
        if (p_) std::memcpy(p_, &v_, sizeof v_);
    }
    AggregateState(const AggregateState&) = delete;
    AggregateState& operator=(const AggregateState&) = delete;
    explicit operator bool() const { return p_ != nullptr; }
    T* operator->() { return &v_; }
    T& operator*() { return v_; }

private:
    void* p_;
    T v_{};
};

}  // namespace quillmere::engine::types
