#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace pf::archiving {

// A growing list kept in blocks, each twice the size of the one before, so that growing never
// copies what it holds, nor touches fresh memory twice; large archives hold millions of fields.
// Items stay where they are once added, so another thread may read those it has been told of
// (through a lock) while more are added; size() is the adding thread's alone.
template <class T>
class Blocks {
public:
    Blocks() = default;
    ~Blocks() { clear(); }
    Blocks(const Blocks&) = delete;
    Blocks& operator=(const Blocks&) = delete;

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T& operator[](size_t i)
    {
        const Place place = placeOf(i);
        return m_blocks[place.block][place.offset];
    }
    const T& operator[](size_t i) const
    {
        const Place place = placeOf(i);
        return m_blocks[place.block][place.offset];
    }
    template <class... Arguments>
    T& emplace_back(Arguments&&... arguments)
    {
        const Place place = placeOf(m_size);
        if (place.offset == 0 && !m_blocks[place.block]) // kept when an item failed to be made
            m_blocks[place.block] = allocate(place.block);
        T* item = new (m_blocks[place.block] + place.offset) T(std::forward<Arguments>(arguments)...);
        ++m_size;
        return *item;
    }
    void push_back(T item) { emplace_back(std::move(item)); }
    void clear()
    {
        if constexpr (!std::is_trivially_destructible_v<T>) {
            for (size_t i = 0; i < m_size; ++i)
                (*this)[i].~T();
        }
        for (T*& block : m_blocks) {
            std::free(block);
            block = nullptr;
        }
        m_size = 0;
    }

private:
    static constexpr size_t kFirstShift = 8; // the first block holds 256 items
    struct Place {
        size_t block;
        size_t offset;
    };
    static Place placeOf(size_t i)
    {
        const size_t shifted = i + (size_t(1) << kFirstShift);
        const size_t top = size_t(63 - __builtin_clzll(quint64(shifted)));
        return {top - kFirstShift, shifted - (size_t(1) << top)};
    }
    static size_t blockSize(size_t block) { return size_t(1) << (kFirstShift + block); }
    static T* allocate(size_t block)
    {
        void* memory = std::malloc(sizeof(T) * blockSize(block));
        if (!memory)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }

    T* m_blocks[48] = {};
    size_t m_size = 0;
};

// Copies of small runs of bytes, one after the other in large chunks, so that each costs no
// allocation of its own. They stay where they are until cleared.
class ByteArena {
public:
    ByteArena() = default;
    ~ByteArena() { clear(); }
    ByteArena(const ByteArena&) = delete;
    ByteArena& operator=(const ByteArena&) = delete;

    const char* copy(const char* bytes, size_t size)
    {
        if (size > m_left) {
            const size_t chunk = std::max(size, m_nextChunk);
            m_nextChunk = std::min(2 * m_nextChunk, size_t(64) * 1024 * 1024);
            char* fresh = static_cast<char*>(std::malloc(chunk));
            if (!fresh)
                throw std::bad_alloc();
            m_chunks.push_back(fresh);
            m_at = fresh;
            m_left = chunk;
        }
        char* copied = m_at;
        if (size > 0)
            std::memcpy(copied, bytes, size);
        m_at += size;
        m_left -= size;
        return copied;
    }
    void clear()
    {
        for (char* chunk : m_chunks)
            std::free(chunk);
        m_chunks.clear();
        m_at = nullptr;
        m_left = 0;
        m_nextChunk = kFirstChunk;
    }

private:
    static constexpr size_t kFirstChunk = 16 * 1024;
    std::vector<char*> m_chunks;
    char* m_at = nullptr;
    size_t m_left = 0;
    size_t m_nextChunk = kFirstChunk;
};

} // namespace pf::archiving
