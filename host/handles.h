/*
 * Owns Win32 handles so that each is closed once, when its owner goes away. ScopedHandle takes a
 * traits type that gives the handle type, the value that means no handle, and the call that closes
 * it. Owners can be moved but not copied, and a moved-from owner holds the invalid value.
 * SelectedObject restores a DC's earlier selection when it leaves scope.
 */
#pragma once
// Scoped owners for the few Win32 handle kinds the program keeps open.
#include <windows.h>

#include <utility>

template <typename Traits>
class ScopedHandle {
public:
    using Handle = typename Traits::Handle;
    ScopedHandle() = default;
    explicit ScopedHandle(Handle handle) : handle_(handle) {}
    ~ScopedHandle() { Reset(); }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ScopedHandle(ScopedHandle&& other) noexcept : handle_(std::exchange(other.handle_, Traits::Invalid())) {}
    ScopedHandle& operator=(ScopedHandle&& other) noexcept {
        // Without this check, a self-move would close the handle in Reset and then take back the
        // invalid value.
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, Traits::Invalid());
        }
        return *this;
    }

    Handle Get() const { return handle_; }
    bool Valid() const { return handle_ != Traits::Invalid(); }
    void Reset() {
        // An owner holding the invalid value closes nothing.
        if (Valid()) Traits::Close(handle_);
        handle_ = Traits::Invalid();
    }

private:
    Handle handle_ = Traits::Invalid();
};

struct FileHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { CloseHandle(h); }
};

struct KernelHandleTraits {
    using Handle = HANDLE;
    // Kernel objects such as events report failure as null, not INVALID_HANDLE_VALUE.
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { CloseHandle(h); }
};

struct FindHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    // Search handles must be closed with FindClose; CloseHandle does not close them.
    static void Close(Handle h) { FindClose(h); }
};

struct GdiObjectTraits {
    using Handle = HGDIOBJ;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { DeleteObject(h); }
};

using FileHandle = ScopedHandle<FileHandleTraits>;
// Process snapshots fail with INVALID_HANDLE_VALUE, as files do.
using SnapshotHandle = ScopedHandle<FileHandleTraits>;
using KernelHandle = ScopedHandle<KernelHandleTraits>;
using FindHandle = ScopedHandle<FindHandleTraits>;
using GdiObject = ScopedHandle<GdiObjectTraits>;

// Selects an object into a DC and puts the previous one back on scope exit.
class SelectedObject {
public:
    // The object this replaces is recorded here, so the destructor can select it back.
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    ~SelectedObject() { SelectObject(dc_, previous_); }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};
