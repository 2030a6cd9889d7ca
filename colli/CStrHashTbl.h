// A run-time table of caller-owned names, to tell quickly whether a name was registered.
#pragma once
#include "platform/types.h"

namespace colli {

class CStrHashTbl {
public:
    struct Entry {
        u32 hash;
        const char* name; // the caller's string, not copied
        s32 value;
        Entry* next;
    };

    CStrHashTbl();
    ~CStrHashTbl();
    CStrHashTbl(const CStrHashTbl&) = delete;
    CStrHashTbl& operator=(const CStrHashTbl&) = delete;

    void SetMaxDataCount(long n);
    bool Regist(const char* name, long value);
    void Build();
    bool SerchData(const char* name, long* value) const;

    long GetBucketCount() const { return m_bucketCount; }
    long GetDataCount() const { return m_count; }

private:
    u8 m_built;
    s32 m_max;
    s32 m_count;
    s32 m_bucketCount;
    Entry* m_entries;
    Entry** m_buckets;
};

} // namespace colli
