// The reference-counted base of every device object (textures, buffers, surfaces,
// fonts, lines, D3DX buffers) and the owning pointer that holds one.
#pragma once

#include <cstdint>
#include <utility>

namespace Platform {

// Created with one reference; the last Release deletes the object.
class Unknown {
public:
    Unknown() = default;
    Unknown(const Unknown&) = delete;
    Unknown& operator=(const Unknown&) = delete;

    uint32_t AddRef() { return ++references_; }
    uint32_t Release()
    {
        const uint32_t left = --references_;
        if (left == 0) delete this;
        return left;
    }
    uint32_t References() const { return references_; }

protected:
    virtual ~Unknown() = default;

private:
    uint32_t references_ = 1;
};

// Holds one reference. Assigning another object releases the held one first, only
// when the two differ.
template <class T> class ComPtr {
public:
    ComPtr() = default;
    // Takes over the reference the caller holds.
    explicit ComPtr(T* object) : object_(object) {}
    ComPtr(const ComPtr& other) : object_(other.object_)
    {
        if (object_) object_->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ~ComPtr() { Reset(); }

    ComPtr& operator=(const ComPtr& other)
    {
        if (other.object_ != object_) {
            if (other.object_) other.object_->AddRef();
            Reset();
            object_ = other.object_;
        }
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept
    {
        if (this != &other) {
            if (other.object_ == object_) {
                other.Reset();
            } else {
                Reset();
                object_ = std::exchange(other.object_, nullptr);
            }
        }
        return *this;
    }

    void Reset()
    {
        if (object_) std::exchange(object_, nullptr)->Release();
    }
    // Releases the held object and gives the address a creation call writes to.
    T** Receive()
    {
        Reset();
        return &object_;
    }
    T* Detach() { return std::exchange(object_, nullptr); }

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

}  // namespace Platform
