#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;
    // Move up to count bytes; return how many moved.
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
    virtual std::int64_t Size();
    virtual void SetSize(std::int64_t newSize) = 0;

    std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SeekTo(std::int64_t position) { Seek(position, TSeekOrigin::soBeginning); }

    // Exact transfers: fewer bytes than asked raise EReadError / EWriteError.
    void ReadBuffer(void* buffer, std::size_t count);
    void WriteBuffer(const void* buffer, std::size_t count);
    void WriteBytes(std::string_view bytes) { WriteBuffer(bytes.data(), bytes.size()); }
    // Copies count bytes from the source's position; count 0 copies the
    // whole source from its start. Returns the bytes copied.
    std::int64_t CopyBytesFrom(TStream& source, std::int64_t count);
    // A hint that about this many bytes will be written from the position
    // on. A stream held in memory takes the room at once instead of growing
    // by copying (which holds the old and the new block together); other
    // streams ignore it.
    virtual void ReserveForWriting(std::int64_t) {}

protected:
    // The new position of a stream held in memory: past the end is allowed,
    // as with a file; before the start stops at 0.
    static std::size_t SeekPosition(std::int64_t offset, TSeekOrigin origin, std::size_t position, std::size_t size);
    // Reads from bytes held in memory at position and moves it past what was read.
    static std::size_t ReadHeld(std::string_view bytes, std::size_t& position, void* buffer, std::size_t count);
};

// A stream held in memory.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string initial) : FData(std::move(initial)) {}

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(FData.size()); }
    void SetSize(std::int64_t newSize) override;
    void ReserveForWriting(std::int64_t bytes) override;

    const std::string& Data() const { return FData; }
    // Hands the bytes over and leaves the stream empty.
    std::string TakeData();
    void Clear();
    void LoadFromFile(const std::string& path);
    // Replaces the file as WriteFileReplacing does.
    void SaveToFile(const std::string& path) const;

private:
    std::string FData;
    std::size_t FPosition = 0;
};

class TStringStream : public TMemoryStream {
public:
    explicit TStringStream(std::string initial = {}) : TMemoryStream(std::move(initial)) {}
    const std::string& DataString() const { return Data(); }
};

enum TFileMode : unsigned {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmCreate = 0xFF00,
};

// A buffered file stream. Opening fails with EFOpenError, creating with
// EFCreateError, both naming the path and the system's reason.
class TFileStream : public TStream {
public:
    TFileStream(const std::string& path, unsigned mode);
    // Takes over a handle opened elsewhere (a file made with a unique name,
    // a file checked before it is read) and closes it when freed; name is
    // the file the stream reports as its own.
    TFileStream(int handle, std::string name);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override;
    void SetSize(std::int64_t newSize) override;
    // Writes out what the buffer holds; raises EWriteError on failure.
    void Flush();
    const std::string& FileName() const { return FFileName; }
    int Handle() const { return FHandle; }
    // The system's error number of the last write that failed; 0 when none
    // has.
    int LastError() const { return FLastError; }

private:
    void DropReadAhead();

    std::string FFileName;
    int FHandle = -1;
    std::vector<char> FBuffer;
    std::size_t FBufferPos = 0;  // next byte to hand out (reading)
    std::size_t FBufferLen = 0;  // bytes read ahead, or bytes waiting (writing)
    bool FWriting = false;
    int FLastError = 0;
};
