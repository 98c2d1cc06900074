#include "base/GrowingBytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <utility>

namespace {

// Smaller blocks come from the heap, which serves them better than the
// system's page mapping would; a block the heap gets back when the bytes
// move to a mapping is small enough not to matter.
constexpr std::size_t MapFrom = std::size_t{64} << 10;
constexpr std::size_t MaxSpare = std::size_t{64} << 20;

std::size_t RoundedToPages(std::size_t bytes) {
    static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

// The biggest mapping given back since a block last took one, kept for the
// next block that outgrows the heap: reading one big message after another
// then writes into pages it already has instead of fresh ones, each of which
// costs a fault and a page of zeros. Its pages are marked free, so the
// system takes them back whenever it needs them (a writer then simply gets
// zeroed pages). A mapping above 64 MiB is not kept: a spare holds no more
// than the C library's heap may keep of its own freed memory.
class TSpareMapping {
public:
    // A mapping of at least capacity bytes and its size, or nullptr.
    std::pair<char*, std::size_t> Take(std::size_t capacity) {
        const std::lock_guard lock(FLock);
        if (FData == nullptr || FCapacity < capacity) return {nullptr, 0};
        return {std::exchange(FData, nullptr), std::exchange(FCapacity, 0)};
    }

    void GiveBack(char* data, std::size_t capacity) {
        if (capacity > MaxSpare) {
            ::munmap(data, capacity);
            return;
        }
        ::madvise(data, capacity, MADV_FREE);
        const std::lock_guard lock(FLock);
        if (capacity > FCapacity) {
            std::swap(data, FData);
            std::swap(capacity, FCapacity);
        }
        if (data != nullptr) ::munmap(data, capacity);
    }

private:
    std::mutex FLock;
    char* FData = nullptr;
    std::size_t FCapacity = 0;
};

// Never destroyed: blocks may be given back while the program ends.
TSpareMapping& Spare() {
    static auto* spare = new TSpareMapping;
    return *spare;
}

}  // namespace

TGrowingBytes::TGrowingBytes(const TGrowingBytes& other) { Append(other.View()); }

TGrowingBytes& TGrowingBytes::operator=(const TGrowingBytes& other) {
    if (&other != this) {
        FSize = 0;
        Append(other.View());
    }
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

void TGrowingBytes::Grow(std::size_t needed) {
    std::size_t capacity = std::max(needed, 2 * FCapacity);
    if (capacity < MapFrom) {
        void* data = std::realloc(FData, capacity);
        if (data == nullptr) throw std::bad_alloc();
        FData = static_cast<char*>(data);
        FCapacity = capacity;
        return;
    }
    capacity = RoundedToPages(capacity);
    void* data = nullptr;
    if (FMapped) {
        data = ::mremap(FData, FCapacity, capacity, MREMAP_MAYMOVE);
    } else if (const auto [spare, spareCapacity] = Spare().Take(capacity); spare != nullptr) {
        data = spare;
        capacity = spareCapacity;
    } else {
        data = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    }
    if (data == MAP_FAILED) throw std::bad_alloc();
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
        Spare().GiveBack(FData, FCapacity);
    else
        std::free(FData);
}
