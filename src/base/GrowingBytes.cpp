#include "base/GrowingBytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace {

// Smaller blocks come from the heap, which serves them better than the
// system's page mapping would; a block the heap gets back when the bytes
// move to a mapping is small enough not to matter.
constexpr std::size_t MapFrom = std::size_t{64} << 10;

// A block as big as a huge page is mapped in whole huge pages and asks the
// system for them: writing it then costs a fault and a run of zeros per
// 2 MiB instead of per 4 KiB, which otherwise takes most of the time of a
// big text read anew for each message. Its length in whole huge pages also
// gets a mapping that starts on a huge page's boundary, where remapping
// keeps them whole. The price is at most a huge page of room not yet
// written, while the block lives or until its owner, done growing it,
// has it give back a last huge page it barely fills (ShrinkToFit): many
// blocks each a little past a huge page then cost no more than their bytes.
constexpr std::size_t HugePage = std::size_t{2} << 20;

// A block done growing gives its last huge page back when the room its
// bytes left unwritten there is more than this share of the block: the
// room then kept costs at most about 6% over what the bytes take.
constexpr std::size_t ShrinkFromRoomShare = 16;

std::size_t RoundedUp(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }

std::size_t RoundedToPages(std::size_t bytes) {
    static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return RoundedUp(bytes, page);
}

}  // namespace

TGrowingBytes::TGrowingBytes(const TGrowingBytes& other) { Append(other.View()); }

TGrowingBytes& TGrowingBytes::operator=(const TGrowingBytes& other) {
    // The copy is made before anything of this block goes.
    if (&other != this) *this = TGrowingBytes(other);
    return *this;
}

TGrowingBytes::TGrowingBytes(TGrowingBytes&& other) noexcept
    : FData(std::exchange(other.FData, nullptr)),
      FSize(std::exchange(other.FSize, 0)),
      FCapacity(std::exchange(other.FCapacity, 0)),
      FMapped(std::exchange(other.FMapped, false)) {}

TGrowingBytes& TGrowingBytes::operator=(TGrowingBytes&& other) noexcept {
    if (&other != this) {
        Release();
        FData = std::exchange(other.FData, nullptr);
        FSize = std::exchange(other.FSize, 0);
        FCapacity = std::exchange(other.FCapacity, 0);
        FMapped = std::exchange(other.FMapped, false);
    }
    return *this;
}

void TGrowingBytes::AppendGrowing(std::string_view bytes) {
    // Growing may move the block: bytes of its own are found again by offset.
    const bool own = Holds(bytes.data());
    const std::size_t offset = own ? static_cast<std::size_t>(bytes.data() - FData) : 0;
    Grow(FSize + bytes.size());
    if (own) bytes = std::string_view(FData + offset, bytes.size());
    std::memcpy(FData + FSize, bytes.data(), bytes.size());
    FSize += bytes.size();
}

void TGrowingBytes::Replace(std::size_t pos, std::size_t count, std::string_view bytes) {
    if (Holds(bytes.data())) {
        const std::string own(bytes);
        Replace(pos, count, own);
        return;
    }
    const std::size_t tail = FSize - pos - count;
    if (bytes.size() > count && FSize + (bytes.size() - count) > FCapacity) Grow(FSize + bytes.size() - count);
    if (tail > 0) std::memmove(FData + pos + bytes.size(), FData + pos + count, tail);
    if (!bytes.empty()) std::memcpy(FData + pos, bytes.data(), bytes.size());
    FSize = pos + bytes.size() + tail;
}

void TGrowingBytes::Clear() {
    Release();
    FData = nullptr;
    FSize = FCapacity = 0;
    FMapped = false;
}

void TGrowingBytes::ShrinkToFit() {
    if (!FMapped) return;
    const auto start = reinterpret_cast<std::uintptr_t>(FData);
    const std::uintptr_t lastHuge = (start + FSize) / HugePage * HugePage;
    const std::size_t tail = start + FSize - lastHuge;
    // Only a huge page wholly inside the block can be one; its unwritten
    // room is kept when it is small beside the block, since the bytes in
    // it are written anew in small pages, one fault each.
    if (FSize == 0 || lastHuge < start || lastHuge + HugePage > start + FCapacity) return;
    if (tail == 0 || HugePage - tail <= FSize / ShrinkFromRoomShare) return;
    std::unique_ptr<char[]> kept(new (std::nothrow) char[tail]);
    if (kept == nullptr) return;
    std::memcpy(kept.get(), FData + (lastHuge - start), tail);
    // The whole huge page goes at once; the block then ends before the
    // huge page's end, so the bytes written back take small pages.
    const std::size_t fitted = RoundedToPages(FSize);
    if (::madvise(reinterpret_cast<void*>(lastHuge), HugePage, MADV_DONTNEED) != 0) return;
    // A block the system would not cut keeps its capacity: the bytes then
    // go back into a huge page, as before.
    if (::mremap(FData, FCapacity, fitted, 0) != MAP_FAILED) FCapacity = fitted;
    // Asking for the small pages in one call costs about half of taking a
    // fault for each; a system that cannot leaves them to the faults.
    ::madvise(reinterpret_cast<void*>(lastHuge), RoundedToPages(tail), MADV_POPULATE_WRITE);
    std::memcpy(FData + (lastHuge - start), kept.get(), tail);
}

void TGrowingBytes::Grow(std::size_t needed) {
    std::size_t capacity = std::max(needed, 2 * FCapacity);
    if (capacity < MapFrom) {
        void* data = std::realloc(FData, capacity);
        if (data == nullptr) throw std::bad_alloc();
        FData = static_cast<char*>(data);
        FCapacity = capacity;
        return;
    }
    capacity = capacity >= HugePage ? RoundedUp(capacity, HugePage) : RoundedToPages(capacity);
    void* data = nullptr;
    if (FMapped) {
        data = ::mremap(FData, FCapacity, capacity, MREMAP_MAYMOVE);
    } else {
        data = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    }
    if (data == MAP_FAILED) throw std::bad_alloc();
    if (capacity >= HugePage) ::madvise(data, capacity, MADV_HUGEPAGE);
    if (!FMapped) {
        if (FSize > 0) std::memcpy(data, FData, FSize);
        std::free(FData);
        FMapped = true;
    }
    FData = static_cast<char*>(data);
    FCapacity = capacity;
}

void TGrowingBytes::Release() {
    if (FMapped)
        ::munmap(FData, FCapacity);
    else
        std::free(FData);
}
