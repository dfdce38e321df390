// The device's memory-backed objects.
#include "platform/DeviceResources.h"

#include <algorithm>
#include <cstring>

namespace Platform {

// Registers the object in a ledger that can be shared with others: it takes the next id and enters
// itself in the live map and the counters. The destructor reverses this through the same ledger_
// and pool_, so neither may change during the object's life.
DeviceObject::DeviceObject(std::shared_ptr<DeviceObjectLedger> ledger, D3DPOOL pool)
    : ledger_(std::move(ledger)), pool_(pool)
{
    // A null ledger is replaced by a private one, so the code below and the destructor can use
    // ledger_ unchecked. Ids are unique only within one ledger.
    if (!ledger_) ledger_ = std::make_shared<DeviceObjectLedger>();
    id_ = ledger_->nextId++;
    // The map holds a bare pointer and no reference, so an entry is valid only until the
    // destructor erases it.
    ledger_->objects.emplace(id_, this);
    ++ledger_->generation;
    ++ledger_->liveObjects;
    if (pool_ == D3DPOOL_DEFAULT) ++ledger_->liveDefaultPool;
}

DeviceObject::~DeviceObject()
{
    ledger_->objects.erase(id_);
    // Counts up here as well: making one object and destroying another leaves liveObjects as it
    // was but moves generation on by two.
    ++ledger_->generation;
    --ledger_->liveObjects;
    if (pool_ == D3DPOOL_DEFAULT) --ledger_->liveDefaultPool;
}

// Every refusal comes before the first change of state, so a failed lock leaves the bytes, the
// lock flag and *out as they were.
HRESULT LockableBytes::Lock(size_t offset, size_t size, uint32_t flags, bool dynamic, bool buffer, uint8_t** out)
{
    if (out == nullptr || locked_) return D3DERR_INVALIDCALL;
    const bool readOnly = (flags & D3DLOCK_READONLY) != 0;
    const bool discard = (flags & D3DLOCK_DISCARD) != 0;
    const bool noOverwrite = (flags & D3DLOCK_NOOVERWRITE) != 0;
    if (readOnly && (discard || noOverwrite)) return D3DERR_INVALIDCALL;
    if (discard && noOverwrite) return D3DERR_INVALIDCALL;
    if ((discard || noOverwrite) && !dynamic) return D3DERR_INVALIDCALL;
    if (noOverwrite && !buffer) return D3DERR_INVALIDCALL;
    // Comparing with the remaining size avoids an overflow in offset + size, and the first test
    // keeps the subtraction from wrapping. With 100 bytes, offset 60 and size 41 is refused
    // because only 40 remain, while offset 100 with size 0 passes.
    if (offset > bytes_.size() || size > bytes_.size() - offset) return D3DERR_INVALIDCALL;
    // Clears the whole storage, not just the requested range.
    if (discard) std::fill(bytes_.begin(), bytes_.end(), uint8_t{0});
    if (readOnly) {
        // Copies everything rather than the range, so the same offset applies to the copy as to
        // the real bytes.
        readCopy_.assign(bytes_.begin(), bytes_.end());
        *out = readCopy_.data() + offset;
        readOnlyLock_ = true;
    } else {
        readOnlyLock_ = false;
        *out = bytes_.data() + offset;
    }
    locked_ = true;
    return S_OK;
}

HRESULT LockableBytes::Unlock()
{
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    readCopy_.clear();
    // Unlock receives no flags, so the kind of lock is remembered from Lock. A writable lock
    // raises the version even if the caller wrote nothing.
    if (!readOnlyLock_) ++version_;
    return S_OK;
}

IDirect3DSurface9::IDirect3DSurface9(std::shared_ptr<DeviceObjectLedger> ledger, const D3DSURFACE_DESC& desc,
                                     bool dynamic)
    : DeviceObject(std::move(ledger), desc.Pool),
      desc_(desc),
      pitch_(RowPitchOf(desc.Format, desc.Width)),
      dynamic_(dynamic),
      memory_(size_t(RowPitchOf(desc.Format, desc.Width)) * BlockRowsOf(desc.Format, desc.Height))
{
}

HRESULT IDirect3DSurface9::GetDesc(D3DSURFACE_DESC* desc) const
{
    if (desc == nullptr) return D3DERR_INVALIDCALL;
    *desc = desc_;
    return S_OK;
}

HRESULT IDirect3DSurface9::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags)
{
    if (locked == nullptr) return D3DERR_INVALIDCALL;
    size_t offset = 0;
    if (rect != nullptr) {
        const uint32_t block = LayoutOf(desc_.Format).blockSize;
        // The sign tests run first, so the casts and remainders see no negative values, and a zero
        // block size is caught before it could be a divisor.
        if (rect->left < 0 || rect->top < 0 || rect->right <= rect->left || rect->bottom <= rect->top ||
            uint32_t(rect->right) > desc_.Width || uint32_t(rect->bottom) > desc_.Height || block == 0 ||
            rect->left % block != 0 || rect->top % block != 0)
            return D3DERR_INVALIDCALL;
        // Counts in blocks, not pixels: with a block size of 4, top 8 and left 4 give two pitches
        // plus one block.
        offset = size_t(uint32_t(rect->top) / block) * pitch_ +
                 size_t(uint32_t(rect->left) / block) * LayoutOf(desc_.Format).bytesPerBlock;
    }
    uint8_t* bits = nullptr;
    // The locked range runs from the rectangle's first block to the end of the surface, since the
    // caller steps through rows by the pitch. The min keeps the size from wrapping when the offset
    // is past the end, which Lock then refuses.
    const HRESULT result =
        memory_.Lock(offset, memory_.Bytes().size() - std::min(offset, memory_.Bytes().size()), flags, dynamic_, false,
                     &bits);
    if (Failed(result)) return result;
    locked->Pitch = static_cast<int32_t>(pitch_);
    locked->pBits = bits;
    return S_OK;
}

HRESULT IDirect3DSurface9::UnlockRect()
{
    return memory_.Unlock();
}

// Halves the largest dimension until it reaches 1, so 256 x 64 gives 9 levels. The 1u makes
// all-zero dimensions count as one level.
uint32_t FullMipCount(uint32_t width, uint32_t height, uint32_t depth)
{
    uint32_t largest = std::max({width, height, depth, 1u});
    uint32_t levels = 1;
    while (largest > 1) {
        largest >>= 1;
        ++levels;
    }
    return levels;
}

namespace {

// Zero asks for the full chain, and larger requests are cut to it: for 256 x 64, 0 and 12 both
// give 9, while 3 stays 3.
uint32_t LevelCount(uint32_t requested, uint32_t width, uint32_t height, uint32_t depth = 1)
{
    const uint32_t full = FullMipCount(width, height, depth);
    return requested == 0 ? full : std::min(requested, full);
}

// Each level is a ledger object with its own id, so a texture of 9 levels adds 10 live objects.
ComPtr<IDirect3DSurface9> MakeLevel(const std::shared_ptr<DeviceObjectLedger>& ledger, D3DRESOURCETYPE type,
                                    uint32_t width, uint32_t height, uint32_t usage, D3DFORMAT format)
{
    D3DSURFACE_DESC desc;
    desc.Format = format;
    desc.Type = type;
    desc.Usage = usage;
    // Levels belong to their texture: only the texture counts against the pool.
    desc.Pool = D3DPOOL_MANAGED;
    // The shorter side reaches zero before the longer one: level 8 of 256 x 64 shifts 64 down to
    // 0, which becomes 1.
    desc.Width = std::max(width, 1u);
    desc.Height = std::max(height, 1u);
    return ComPtr<IDirect3DSurface9>(new IDirect3DSurface9(ledger, desc, (usage & D3DUSAGE_DYNAMIC) != 0));
}

}  // namespace

// The ledger is copied to the base, not moved, because the body still needs it for the levels.
IDirect3DTexture9::IDirect3DTexture9(std::shared_ptr<DeviceObjectLedger> ledger, uint32_t width, uint32_t height,
                                     uint32_t levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool)
    : IDirect3DBaseTexture9(ledger, pool, format, LevelCount(levels, width, height))
{
    for (uint32_t level = 0; level < GetLevelCount(); ++level) {
        levels_.push_back(MakeLevel(ledger, D3DRTYPE_TEXTURE, width >> level, height >> level, usage, format));
        // The link is an id, not a reference, so a level does not keep its texture alive.
        levels_.back()->SetContainer(Id(), level, 0);
    }
}

HRESULT IDirect3DTexture9::GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) const
{
    if (level >= levels_.size() || desc == nullptr) return D3DERR_INVALIDCALL;
    *desc = levels_[level]->Desc();
    // The stored description says managed for the ledger's sake, so the texture's real pool is put
    // in here.
    desc->Pool = Pool();
    return S_OK;
}

HRESULT IDirect3DTexture9::GetSurfaceLevel(uint32_t level, IDirect3DSurface9** surface)
{
    if (level >= levels_.size() || surface == nullptr) return D3DERR_INVALIDCALL;
    // This reference belongs to the caller, who must release it.
    levels_[level]->AddRef();
    *surface = levels_[level].Get();
    return S_OK;
}

HRESULT IDirect3DTexture9::LockRect(uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags)
{
    if (level >= levels_.size()) return D3DERR_INVALIDCALL;
    // The lock state is per surface, so different levels can be locked at the same time.
    return levels_[level]->LockRect(locked, rect, flags);
}

HRESULT IDirect3DTexture9::UnlockRect(uint32_t level)
{
    if (level >= levels_.size()) return D3DERR_INVALIDCALL;
    return levels_[level]->UnlockRect();
}

IDirect3DCubeTexture9::IDirect3DCubeTexture9(std::shared_ptr<DeviceObjectLedger> ledger, uint32_t edge,
                                             uint32_t levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool)
    : IDirect3DBaseTexture9(ledger, pool, format, LevelCount(levels, edge, edge))
{
    // The nesting must match the index in Face(): with 4 levels, face 2 level 1 is entry 2 * 4 + 1
    // = 9.
    for (uint32_t face = 0; face < 6; ++face)
        for (uint32_t level = 0; level < GetLevelCount(); ++level) {
            faces_.push_back(MakeLevel(ledger, D3DRTYPE_CUBETEXTURE, edge >> level, edge >> level, usage, format));
            faces_.back()->SetContainer(Id(), level, face);
        }
}

HRESULT IDirect3DCubeTexture9::GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) const
{
    // The first GetLevelCount() entries are face 0, which can answer for the other faces because
    // all are made with the same sizes and format.
    if (level >= GetLevelCount() || desc == nullptr) return D3DERR_INVALIDCALL;
    *desc = faces_[level]->Desc();
    desc->Pool = Pool();
    return S_OK;
}

HRESULT IDirect3DCubeTexture9::GetCubeMapSurface(D3DCUBEMAP_FACES face, uint32_t level, IDirect3DSurface9** surface)
{
    // Face() indexes without a check, so both numbers must be tested before it is called.
    if (face > 5 || level >= GetLevelCount() || surface == nullptr) return D3DERR_INVALIDCALL;
    IDirect3DSurface9& found = Face(face, level);
    found.AddRef();
    *surface = &found;
    return S_OK;
}

HRESULT IDirect3DCubeTexture9::LockRect(D3DCUBEMAP_FACES face, uint32_t level, D3DLOCKED_RECT* locked,
                                        const RECT* rect, uint32_t flags)
{
    if (face > 5 || level >= GetLevelCount()) return D3DERR_INVALIDCALL;
    return Face(face, level).LockRect(locked, rect, flags);
}

HRESULT IDirect3DCubeTexture9::UnlockRect(D3DCUBEMAP_FACES face, uint32_t level)
{
    if (face > 5 || level >= GetLevelCount()) return D3DERR_INVALIDCALL;
    return Face(face, level).UnlockRect();
}

// Levels are plain memory here, not surfaces, so they get no ids and the ledger can be moved into
// the base.
IDirect3DVolumeTexture9::IDirect3DVolumeTexture9(std::shared_ptr<DeviceObjectLedger> ledger, uint32_t width,
                                                 uint32_t height, uint32_t depth, uint32_t levels, uint32_t usage,
                                                 D3DFORMAT format, D3DPOOL pool)
    : IDirect3DBaseTexture9(std::move(ledger), pool, format, LevelCount(levels, width, height, depth)),
      levels_(GetLevelCount()),
      dynamic_((usage & D3DUSAGE_DYNAMIC) != 0)
{
    for (uint32_t level = 0; level < GetLevelCount(); ++level) {
        Level& l = levels_[level];
        // Depth shrinks along with the other sides: level 3 of 16 x 8 x 4 is 2 x 1 x 1.
        l.desc = {format, usage, pool, std::max(width >> level, 1u), std::max(height >> level, 1u),
                  std::max(depth >> level, 1u)};
        l.rowPitch = RowPitchOf(format, l.desc.Width);
        l.slicePitch = l.rowPitch * BlockRowsOf(format, l.desc.Height);
        // Replaces the empty initial storage with Depth slices laid back to back, widened to
        // size_t before multiplying.
        l.memory = LockableBytes(size_t(l.slicePitch) * l.desc.Depth);
    }
}

HRESULT IDirect3DVolumeTexture9::GetLevelDesc(uint32_t level, D3DVOLUME_DESC* desc) const
{
    if (level >= levels_.size() || desc == nullptr) return D3DERR_INVALIDCALL;
    *desc = levels_[level].desc;
    return S_OK;
}

HRESULT IDirect3DVolumeTexture9::LockBox(uint32_t level, D3DLOCKED_BOX* locked, uint32_t flags)
{
    if (level >= levels_.size() || locked == nullptr) return D3DERR_INVALIDCALL;
    Level& l = levels_[level];
    uint8_t* bits = nullptr;
    // Always locks the whole level. The false marks it as no buffer, so NOOVERWRITE is refused.
    const HRESULT result = l.memory.Lock(0, l.memory.Bytes().size(), flags, dynamic_, false, &bits);
    if (Failed(result)) return result;
    locked->RowPitch = static_cast<int32_t>(l.rowPitch);
    locked->SlicePitch = static_cast<int32_t>(l.slicePitch);
    locked->pBits = bits;
    return S_OK;
}

HRESULT IDirect3DVolumeTexture9::UnlockBox(uint32_t level)
{
    if (level >= levels_.size()) return D3DERR_INVALIDCALL;
    return levels_[level].memory.Unlock();
}

BufferObject::BufferObject(std::shared_ptr<DeviceObjectLedger> ledger, const D3DBUFFER_DESC& desc)
    : DeviceObject(std::move(ledger), desc.Pool), desc_(desc), memory_(desc.Size)
{
}

// In a buffer of 100 bytes, offset 40 with size 0 locks 60. With offset 120 the length stays 0
// instead of wrapping, and the range check in LockableBytes::Lock refuses it.
HRESULT BufferObject::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags)
{
    if (data == nullptr) return D3DERR_INVALIDCALL;
    // Size 0 locks everything from the offset on.
    const uint32_t length = size == 0 && offset <= desc_.Size ? desc_.Size - offset : size;
    uint8_t* bytes = nullptr;
    const HRESULT result = memory_.Lock(offset, length, flags, (desc_.Usage & D3DUSAGE_DYNAMIC) != 0, true, &bytes);
    if (Failed(result)) return result;
    *data = bytes;
    return S_OK;
}

HRESULT BufferObject::Unlock()
{
    return memory_.Unlock();
}

HRESULT BufferObject::GetDesc(D3DBUFFER_DESC* desc) const
{
    if (desc == nullptr) return D3DERR_INVALIDCALL;
    *desc = desc_;
    return S_OK;
}

}  // namespace Platform
