/*
 * Maps names to values through hash buckets, in three stages: SetMaxDataCount allocates, Regist
 * fills a flat array, and Build links its entries into chains. Lookups fail until Build has run,
 * and only entries registered by then are found. The chains point into the array, so it must stay
 * in place.
 */
#include "colli/CStrHashTbl.h"

#include <cstring>

#include "colli/Hash.h"

#include "library/wii_memory.h"

namespace colli {

CStrHashTbl::CStrHashTbl()
    : m_built(0), m_max(0), m_count(0), m_bucketCount(0), m_entries(nullptr), m_buckets(nullptr) {}

CStrHashTbl::~CStrHashTbl() {
    if (m_entries) klvMemFree(m_entries);
    if (m_buckets) klvMemFree(m_buckets);
}

// Called once on a fresh table: the entry count is not reset.
void CStrHashTbl::SetMaxDataCount(long n) {
    if (m_built) return;
    m_max = static_cast<s32>(n);
    // Aims at about four entries per bucket: 100 names get 25 buckets, while 10 names get the
    // minimum of 4. The minimum also keeps the modulo from dividing by zero.
    m_bucketCount = static_cast<s32>(n / 4);
    if (m_bucketCount < 4) m_bucketCount = 4;
    if (m_entries) klvMemFree(m_entries);
    if (m_buckets) klvMemFree(m_buckets);
    m_entries = static_cast<Entry*>(klvMemGet(static_cast<u32>(n > 0 ? n : 0) * sizeof(Entry), 32, 0));
    m_buckets = static_cast<Entry**>(klvMemGet(static_cast<u32>(m_bucketCount) * sizeof(Entry*), 32, 0));
}

bool CStrHashTbl::Regist(const char* name, long value) {
    if (!name || m_count >= m_max || !m_entries) return false;
    u32 h = Hash_MakeString(name);
    // There are no chains before Build, so duplicates are sought through the whole array; the
    // first value registered for a name stays.
    for (s32 i = 0; i < m_count; ++i)
        if (m_entries[i].hash == h && std::strcmp(m_entries[i].name, name) == 0) return false;
    m_entries[m_count] = {h, name, static_cast<s32>(value), nullptr};
    ++m_count;
    return true;
}

void CStrHashTbl::Build() {
    if (m_built || !m_buckets) return;
    for (s32 i = 0; i < m_bucketCount; ++i) m_buckets[i] = nullptr;
    for (s32 i = 0; i < m_count; ++i) {
        Entry* e = &m_entries[i];
        e->next = nullptr;
        // Walks to the end of the chain, so entries in a bucket keep the order of registration.
        Entry** link = &m_buckets[e->hash % static_cast<u32>(m_bucketCount)];
        while (*link) link = &(*link)->next;
        *link = e;
    }
    m_built = 1;
}

// Leaves value untouched when the name is not found. The hash is compared first to spare most
// string comparisons.
bool CStrHashTbl::SerchData(const char* name, long* value) const {
    if (!m_built || !name) return false;
    u32 h = Hash_MakeString(name);
    for (const Entry* e = m_buckets[h % static_cast<u32>(m_bucketCount)]; e; e = e->next) {
        if (e->hash == h && std::strcmp(e->name, name) == 0) {
            *value = e->value;
            return true;
        }
    }
    return false;
}

} // namespace colli
