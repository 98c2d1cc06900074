#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <type_traits>

// Bytes that grow at the end, for a text of many lines kept in one block.
// Once the block reaches 64 KiB it is mapped from the system and grows by
// remapping: its pages move without being copied, and room not yet written
// takes no memory beyond the (huge) page being written. A doubling string
// that grows past 16 MB holds its old 16 MB and a copy of them at once, and
// the heap keeps each block it grew out of. A mapped block goes back to the
// system as soon as it is freed.
class TGrowingBytes {
public:
    TGrowingBytes() = default;
    ~TGrowingBytes() { Release(); }
    TGrowingBytes(const TGrowingBytes& other);
    // A copy that runs out of memory leaves the block as it was.
    TGrowingBytes& operator=(const TGrowingBytes& other);
    TGrowingBytes(TGrowingBytes&& other) noexcept;
    TGrowingBytes& operator=(TGrowingBytes&& other) noexcept;

    const char* Data() const { return FData; }
    char* Data() { return FData; }
    std::size_t Size() const { return FSize; }
    std::string_view View() const { return {FData, FSize}; }

    // bytes may lie in this block itself.
    void Append(std::string_view bytes) {
        if (FSize + bytes.size() > FCapacity) {
            AppendGrowing(bytes);
            return;
        }
        if (!bytes.empty()) std::memcpy(FData + FSize, bytes.data(), bytes.size());
        FSize += bytes.size();
    }
    // Puts bytes in place of the count bytes at pos; what follows moves.
    // bytes may lie in this block itself.
    void Replace(std::size_t pos, std::size_t count, std::string_view bytes);
    void Reserve(std::size_t capacity) {
        if (capacity > FCapacity) Grow(capacity);
    }
    // Empties the block and gives its memory back.
    void Clear();
    // For a block that is done growing: gives back a huge page its bytes
    // fill only a little of, which would otherwise stay resident as long as
    // the block does. The bytes keep their place when nothing has to move
    // (and stay as they are when the system refuses).
    void ShrinkToFit();
    // Whether p points at one of the bytes written.
    bool Holds(const char* p) const { return FData != nullptr && p >= FData && p < FData + FSize; }

private:
    void AppendGrowing(std::string_view bytes);
    void Grow(std::size_t needed);
    void Release();

    char* FData = nullptr;
    std::size_t FSize = 0;
    std::size_t FCapacity = 0;
    bool FMapped = false;
};

// A growing array of plain values, kept as TGrowingBytes keeps bytes.
template <typename T>
class TGrowingArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    std::size_t Size() const { return FBytes.Size() / sizeof(T); }
    bool Empty() const { return FBytes.Size() == 0; }
    T* Data() { return reinterpret_cast<T*>(FBytes.Data()); }
    const T* Data() const { return reinterpret_cast<const T*>(FBytes.Data()); }
    T& operator[](std::size_t index) { return Data()[index]; }
    const T& operator[](std::size_t index) const { return Data()[index]; }
    T& Back() { return Data()[Size() - 1]; }

    void PushBack(T value) { FBytes.Append(BytesOf(&value, 1)); }
    // Room for count values in all, so that adding up to that many cannot fail.
    void Reserve(std::size_t count) { FBytes.Reserve(count * sizeof(T)); }
    // Puts count values in front of the value at index.
    void Insert(std::size_t index, const T* values, std::size_t count) {
        FBytes.Replace(index * sizeof(T), 0, BytesOf(values, count));
    }
    void Erase(std::size_t index, std::size_t count) { FBytes.Replace(index * sizeof(T), count * sizeof(T), {}); }
    void Clear() { FBytes.Clear(); }
    void ShrinkToFit() { FBytes.ShrinkToFit(); }

private:
    static std::string_view BytesOf(const T* values, std::size_t count) {
        return {reinterpret_cast<const char*>(values), count * sizeof(T)};
    }

    TGrowingBytes FBytes;
};
