#pragma once

#include "platform/foundation/memory/PageWarmer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace pf::archiving {

// A growing list kept in blocks, each twice the size of the one before, so that growing never
// copies what it holds, nor touches fresh memory twice; large archives hold millions of fields.
// Blocks are plain pages, filled once from the start and faulted in ahead on other threads:
// huge pages gain a list read in order little, and where the system hands its free memory back
// to a host (a virtual machine's balloon does, in huge-page units) a fresh huge page is nearly
// always one handed back, several times as slow to touch first. Items stay where they are once
// added, so another thread may read those it has been told of (through a lock) while more are
// added; size() is the adding thread's alone.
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
        if (place.offset == 0) {
            enter(place.block);
        } else {
            m_warmers[m_current].reached(place.offset * sizeof(T));
            if (place.offset == blockSize(place.block) / 2)
                setAside(place.block + 1);
        }
        T* item = new (m_blocks[place.block] + place.offset) T(std::forward<Arguments>(arguments)...);
        ++m_size;
        return *item;
    }
    void push_back(T item) { emplace_back(std::move(item)); }
    void clear()
    {
        m_warmers[0].wait();
        m_warmers[1].wait();
        m_current = 0;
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
    void enter(size_t block)
    {
        if (m_blocks[block]) {
            m_current ^= 1; // set aside, and warming, on the other warmer
            return;
        }
        m_blocks[block] = allocate(block);
        m_warmers[m_current].begin(reinterpret_cast<char*>(m_blocks[block]), sizeof(T) * blockSize(block));
    }
    // A large block is asked for, and its start faulted in, once the one before is half full:
    // the adding thread would otherwise meet its first pages fresh.
    void setAside(size_t block)
    {
        const size_t bytes = sizeof(T) * blockSize(block);
        if (bytes < memory::PageWarmer::kSmallest || block >= std::size(m_blocks) || m_blocks[block])
            return;
        m_blocks[block] = allocate(block);
        m_warmers[m_current ^ 1].begin(reinterpret_cast<char*>(m_blocks[block]), bytes);
    }

    T* m_blocks[48] = {};
    size_t m_size = 0;
    // The current block's, and the next one's once it is set aside.
    memory::PageWarmer m_warmers[2];
    int m_current = 0;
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
            char* fresh = static_cast<char*>(std::malloc(chunk)); // plain pages, as Blocks' are
            if (!fresh)
                throw std::bad_alloc();
            m_chunks.push_back(fresh);
            m_at = fresh;
            m_left = chunk;
            m_warmer.begin(m_at, chunk);
        }
        char* copied = m_at;
        if (size > 0)
            std::memcpy(copied, bytes, size);
        m_at += size;
        m_left -= size;
        if (size > 0) // there is a chunk
            m_warmer.reached(size_t(m_at - m_chunks.back()));
        return copied;
    }
    void clear()
    {
        m_warmer.wait();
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
    memory::PageWarmer m_warmer; // for the last chunk
};

} // namespace pf::archiving
