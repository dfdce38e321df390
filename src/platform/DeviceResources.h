// The device's objects, backed by ordinary memory: surfaces, 2D, cube and volume
// textures, vertex and index buffers, vertex declarations and shaders. Every lock
// returns readable memory (write-only buffers included), so that code reading back
// what it wrote sees its own bytes.
#pragma once

#include "platform/D3D9Types.h"
#include "platform/Unknown.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace Platform {

// What a device knows of its live objects: their ids and how many sit in the default
// pool (a reset is refused while any does). Objects keep it alive past the device.
struct DeviceObjectLedger {
    uint64_t nextId = 1;
    uint32_t liveDefaultPool = 0;
    uint32_t liveObjects = 0;
    // Every live object by id, for an executor replaying a recorded stream, and a count
    // of the objects made and gone, so that it can keep what it found while nothing changed.
    std::unordered_map<uint64_t, class DeviceObject*> objects;
    uint64_t generation = 0;
};

class DeviceObject : public Unknown {
public:
    uint64_t Id() const { return id_; }
    D3DPOOL Pool() const { return pool_; }

protected:
    DeviceObject(std::shared_ptr<DeviceObjectLedger> ledger, D3DPOOL pool);
    ~DeviceObject() override;

private:
    std::shared_ptr<DeviceObjectLedger> ledger_;
    uint64_t id_ = 0;
    D3DPOOL pool_;
};

// Bytes that can be locked once at a time. DISCARD (dynamic objects only) gives
// zeroed bytes, NOOVERWRITE (dynamic buffers only) keeps them, READONLY gives a copy
// whose changes are dropped at unlock; a second lock, an unlock without a lock, a range
// past the end and contradictory flags are D3DERR_INVALIDCALL.
class LockableBytes {
public:
    explicit LockableBytes(size_t size) : bytes_(size) {}

    HRESULT Lock(size_t offset, size_t size, uint32_t flags, bool dynamic, bool buffer, uint8_t** out);
    HRESULT Unlock();
    bool Locked() const { return locked_; }
    // Counts the unlocks that may have changed the bytes.
    uint64_t Version() const { return version_; }
    std::vector<uint8_t>& Bytes() { return bytes_; }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    std::vector<uint8_t> readCopy_;
    uint64_t version_ = 0;
    bool readOnlyLock_ = false;
    bool locked_ = false;
};

struct D3DSURFACE_DESC {
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    D3DRESOURCETYPE Type = D3DRTYPE_SURFACE;
    uint32_t Usage = 0;
    D3DPOOL Pool = D3DPOOL_MANAGED;
    uint32_t Width = 0;
    uint32_t Height = 0;
};

class IDirect3DSurface9 : public DeviceObject {
public:
    IDirect3DSurface9(std::shared_ptr<DeviceObjectLedger> ledger, const D3DSURFACE_DESC& desc, bool dynamic);

    HRESULT GetDesc(D3DSURFACE_DESC* desc) const;
    const D3DSURFACE_DESC& Desc() const { return desc_; }
    // rect null: the whole surface. A DXT rectangle must sit on block edges.
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags);
    HRESULT UnlockRect();
    uint32_t Pitch() const { return pitch_; }
    std::vector<uint8_t>& Bytes() { return memory_.Bytes(); }
    const std::vector<uint8_t>& Bytes() const { return memory_.Bytes(); }
    uint64_t Version() const { return memory_.Version(); }
    // The texture a level or face belongs to (id 0: a surface of its own).
    void SetContainer(uint64_t id, uint32_t level, uint32_t face)
    {
        containerId_ = id;
        containerLevel_ = level;
        containerFace_ = face;
    }
    uint64_t ContainerId() const { return containerId_; }
    uint32_t ContainerLevel() const { return containerLevel_; }
    uint32_t ContainerFace() const { return containerFace_; }

private:
    uint64_t containerId_ = 0;
    uint32_t containerLevel_ = 0;
    uint32_t containerFace_ = 0;
    D3DSURFACE_DESC desc_;
    uint32_t pitch_ = 0;
    bool dynamic_ = false;
    LockableBytes memory_;
};

class IDirect3DBaseTexture9 : public DeviceObject {
public:
    virtual D3DRESOURCETYPE GetType() const = 0;
    uint32_t GetLevelCount() const { return levels_; }
    D3DFORMAT Format() const { return format_; }

protected:
    IDirect3DBaseTexture9(std::shared_ptr<DeviceObjectLedger> ledger, D3DPOOL pool, D3DFORMAT format, uint32_t levels)
        : DeviceObject(std::move(ledger), pool), format_(format), levels_(levels) {}

private:
    D3DFORMAT format_;
    uint32_t levels_;
};

// Number of levels of a full chain down to 1 x 1 (x 1).
uint32_t FullMipCount(uint32_t width, uint32_t height, uint32_t depth = 1);

class IDirect3DTexture9 : public IDirect3DBaseTexture9 {
public:
    IDirect3DTexture9(std::shared_ptr<DeviceObjectLedger> ledger, uint32_t width, uint32_t height, uint32_t levels,
                      uint32_t usage, D3DFORMAT format, D3DPOOL pool);
    D3DRESOURCETYPE GetType() const override { return D3DRTYPE_TEXTURE; }
    HRESULT GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) const;
    // Adds a reference to the level's surface.
    HRESULT GetSurfaceLevel(uint32_t level, IDirect3DSurface9** surface);
    HRESULT LockRect(uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags);
    HRESULT UnlockRect(uint32_t level);
    IDirect3DSurface9& Level(uint32_t level) { return *levels_[level]; }
    const IDirect3DSurface9& Level(uint32_t level) const { return *levels_[level]; }
    uint32_t Usage() const { return levels_.front()->Desc().Usage; }

private:
    std::vector<ComPtr<IDirect3DSurface9>> levels_;
};

class IDirect3DCubeTexture9 : public IDirect3DBaseTexture9 {
public:
    IDirect3DCubeTexture9(std::shared_ptr<DeviceObjectLedger> ledger, uint32_t edge, uint32_t levels, uint32_t usage,
                          D3DFORMAT format, D3DPOOL pool);
    D3DRESOURCETYPE GetType() const override { return D3DRTYPE_CUBETEXTURE; }
    HRESULT GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) const;
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, uint32_t level, IDirect3DSurface9** surface);
    HRESULT LockRect(D3DCUBEMAP_FACES face, uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags);
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, uint32_t level);
    IDirect3DSurface9& Face(uint32_t face, uint32_t level) { return *faces_[face * GetLevelCount() + level]; }
    const IDirect3DSurface9& Face(uint32_t face, uint32_t level) const { return *faces_[face * GetLevelCount() + level]; }
    uint32_t Usage() const { return faces_.front()->Desc().Usage; }

private:
    std::vector<ComPtr<IDirect3DSurface9>> faces_;  // face-major
};

struct D3DVOLUME_DESC {
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    uint32_t Usage = 0;
    D3DPOOL Pool = D3DPOOL_MANAGED;
    uint32_t Width = 0, Height = 0, Depth = 0;
};

class IDirect3DVolumeTexture9 : public IDirect3DBaseTexture9 {
public:
    IDirect3DVolumeTexture9(std::shared_ptr<DeviceObjectLedger> ledger, uint32_t width, uint32_t height, uint32_t depth,
                            uint32_t levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool);
    D3DRESOURCETYPE GetType() const override { return D3DRTYPE_VOLUMETEXTURE; }
    HRESULT GetLevelDesc(uint32_t level, D3DVOLUME_DESC* desc) const;
    HRESULT LockBox(uint32_t level, D3DLOCKED_BOX* locked, uint32_t flags);
    HRESULT UnlockBox(uint32_t level);
    // A level's contents as a device uploads them: its bytes, pitches and version.
    const D3DVOLUME_DESC& LevelDesc(uint32_t level) const { return levels_[level].desc; }
    const std::vector<uint8_t>& LevelBytes(uint32_t level) const { return levels_[level].memory.Bytes(); }
    uint32_t RowPitch(uint32_t level) const { return levels_[level].rowPitch; }
    uint32_t SlicePitch(uint32_t level) const { return levels_[level].slicePitch; }
    uint64_t LevelVersion(uint32_t level) const { return levels_[level].memory.Version(); }
    uint32_t Usage() const { return levels_.front().desc.Usage; }

private:
    struct Level {
        D3DVOLUME_DESC desc;
        uint32_t rowPitch = 0;
        uint32_t slicePitch = 0;
        LockableBytes memory{0};
    };
    std::vector<Level> levels_;
    bool dynamic_ = false;
};

struct D3DBUFFER_DESC {
    D3DFORMAT Format = D3DFMT_UNKNOWN;  // index buffers: D3DFMT_INDEX16 or D3DFMT_INDEX32
    D3DRESOURCETYPE Type = D3DRTYPE_VERTEXBUFFER;
    uint32_t Usage = 0;
    D3DPOOL Pool = D3DPOOL_MANAGED;
    uint32_t Size = 0;
};

// Vertex and index buffers share everything but their type.
class BufferObject : public DeviceObject {
public:
    HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
    HRESULT Unlock();
    HRESULT GetDesc(D3DBUFFER_DESC* desc) const;
    const D3DBUFFER_DESC& Desc() const { return desc_; }
    const std::vector<uint8_t>& Bytes() const { return memory_.Bytes(); }
    uint64_t Version() const { return memory_.Version(); }

protected:
    BufferObject(std::shared_ptr<DeviceObjectLedger> ledger, const D3DBUFFER_DESC& desc);

private:
    D3DBUFFER_DESC desc_;
    LockableBytes memory_;
};

class IDirect3DVertexBuffer9 : public BufferObject {
public:
    using BufferObject::BufferObject;
    friend class Device;
};
class IDirect3DIndexBuffer9 : public BufferObject {
public:
    using BufferObject::BufferObject;
    friend class Device;
};

class IDirect3DVertexDeclaration9 : public DeviceObject {
public:
    IDirect3DVertexDeclaration9(std::shared_ptr<DeviceObjectLedger> ledger, std::vector<D3DVERTEXELEMENT9> elements)
        : DeviceObject(std::move(ledger), D3DPOOL_MANAGED), elements_(std::move(elements)) {}
    // Without the end marker.
    const std::vector<D3DVERTEXELEMENT9>& Elements() const { return elements_; }

private:
    std::vector<D3DVERTEXELEMENT9> elements_;
};

// A shader keeps the code it was made from.
class ShaderObject : public DeviceObject {
public:
    ShaderObject(std::shared_ptr<DeviceObjectLedger> ledger, std::vector<uint8_t> code)
        : DeviceObject(std::move(ledger), D3DPOOL_MANAGED), code_(std::move(code)) {}
    const std::vector<uint8_t>& Code() const { return code_; }

private:
    std::vector<uint8_t> code_;
};
class IDirect3DVertexShader9 : public ShaderObject {
public:
    using ShaderObject::ShaderObject;
};
class IDirect3DPixelShader9 : public ShaderObject {
public:
    using ShaderObject::ShaderObject;
};

}  // namespace Platform
