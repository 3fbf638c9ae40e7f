// Private to the platform layer: objects reached by handle (panels, menu bars
// and their entries, timers, launched programs). Handles are small positive
// numbers handed out in rising order and never given twice, so a stale handle
// finds nothing rather than another object. Not locked: each table is touched
// on the GUI thread only, or under its owner's mutex.
#pragma once

#include <map>
#include <utility>

namespace uiplatform {

template <class T> class HandleTable {
public:
    // A handle not handed out before, for an object that must know its own
    // handle before it is stored.
    int reserve() { return next_++; }

    // Stores an object under a handle from reserve().
    T& put(int handle, T object) {
        return items_.insert_or_assign(handle, std::move(object)).first->second;
    }

    // Stores an object under a new handle and returns the handle.
    int add(T object) {
        const int handle = reserve();
        put(handle, std::move(object));
        return handle;
    }

    T* find(int handle) {
        auto it = items_.find(handle);
        return it == items_.end() ? nullptr : &it->second;
    }

    // False when the handle held nothing.
    bool erase(int handle) { return items_.erase(handle) == 1; }

    // Empties the table and hands over what it held; the handles given so far
    // stay used.
    std::map<int, T> takeAll() { return std::exchange(items_, {}); }

    // In handle order, as (handle, object) pairs.
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }

private:
    std::map<int, T> items_;
    int next_ = 1;
};

} // namespace uiplatform
